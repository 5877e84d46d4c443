// Child programs. "KXHELP.EXE / 592031" runs the program kxhelp from the
// folder of the running executable (never PATH, never a shell) with the tail
// "/ 592031" as its one argument, handing it the console as descriptor 3
// (KX_CONSOLE_FD=3). The parent waits; with a window it keeps showing the
// shared visible page as the child draws it, feeds window keys into the
// shared keyboard and mixes the child's sound events meanwhile.
//
// The child is forked by hand rather than spawned so that it can ask, before
// it runs, to be sent SIGTERM when its parent dies: a killed game leaves no
// companion behind. The parent waits on a pidfd, so it sees the child's end
// at once, and it watches for a close or a terminating signal of its own
// while the child runs: the child has a second to leave by itself (it shares
// the close flag, and leaves as with ESC), then gets SIGTERM, and SIGKILL
// two seconds after that, so that a stuck child never holds the game's
// exit and its save. A second close kills it at once.
//
// Once the run is closing no child is started, but for the one a program's
// own exit makes (the game's pack of its settings), which gets the same
// time from its start. The parent is the subreaper of what its children
// leave: whatever a child left running when it ended is killed then.
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/console/console_runtime.h"
#include "platform/console_state.h"
#include "platform/platform.h"

extern char** environ;

namespace kx {
namespace {

constexpr int kChildConsoleFd = 3;
// With a window, the child tells through this socket that it has drawn a
// frame, so that the parent shows it at once (KX_FRAME_FD=4).
constexpr int kChildFrameFd = 4;

std::string lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return s;
}

std::vector<std::string> childEnvironment(bool frameSocket) {
  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e)
    if (std::strncmp(*e, "KX_CONSOLE_FD=", 14) != 0 && std::strncmp(*e, "KX_FRAME_FD=", 12) != 0)
      env.emplace_back(*e);
  if (rt::consoleFd() >= 0) env.push_back("KX_CONSOLE_FD=" + std::to_string(kChildConsoleFd));
  if (frameSocket) env.push_back("KX_FRAME_FD=" + std::to_string(kChildFrameFd));
  return env;
}

int exitCode(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return 1;
}

// A copy of `fd` numbered 10 or more, so that it never lands on the
// child's console descriptor 3.
int highCopy(int fd) {
  int high = fcntl(fd, F_DUPFD_CLOEXEC, 10);
  close(fd);
  return high;
}

// Every descriptor from `first` on except `keep`.
void closeFrom(int first, int keep) {
  if (keep >= first) {
    if (keep > first && close_range(unsigned(first), unsigned(keep - 1), 0) != 0)
      for (int fd = first; fd < keep; ++fd) close(fd);
    first = keep + 1;
  }
  if (close_range(unsigned(first), ~0U, 0) != 0)
    for (int fd = first; fd < 1024; ++fd) close(fd);
}

// Forks and runs `path`; -1 with errno when it could not be started. An
// exec that fails comes back through a close-on-exec pipe.
pid_t startChild(const char* path, char* const* argv, char* const* envp, int frameEnd) {
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return -1;
  const int readEnd = highCopy(pipeFds[0]);
  const int writeEnd = highCopy(pipeFds[1]);
  if (readEnd < 0 || writeEnd < 0) {
    if (readEnd >= 0) close(readEnd);
    if (writeEnd >= 0) close(writeEnd);
    return -1;
  }
  const pid_t parent = getpid();
  const int console = rt::consoleFd();
  pid_t pid = fork();
  if (pid == 0) {
    // Only async-signal-safe calls from here to exec: the parent may have
    // other threads (the sound mixer).
    int err = 0;
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != parent) _exit(127);  // the parent died before we asked
    if (console >= 0 && dup2(console, kChildConsoleFd) < 0) err = errno;  // dup2 clears close-on-exec
    if (err == 0 && frameEnd >= 0 && dup2(frameEnd, kChildFrameFd) < 0) err = errno;
    if (err == 0) {
      int first = console >= 0 ? kChildConsoleFd + 1 : kChildConsoleFd;
      if (frameEnd >= 0) first = kChildFrameFd + 1;
      closeFrom(first, writeEnd);
      execve(path, argv, envp);
      err = errno;
    }
    while (write(writeEnd, &err, sizeof err) < 0 && errno == EINTR) {
    }
    _exit(127);
  }
  const int forkErr = errno;
  close(writeEnd);
  if (pid < 0) {
    close(readEnd);
    errno = forkErr;
    return -1;
  }
  int execErr = 0;
  ssize_t n = 0;
  while ((n = read(readEnd, &execErr, sizeof execErr)) < 0 && errno == EINTR) {
  }
  close(readEnd);
  if (n > 0) {
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
    errno = execErr;
    return -1;
  }
  return pid;
}

// Test hook KX_CHILD_GRACE_MS: the 2 s between SIGTERM and SIGKILL (and half
// of it before SIGTERM), shortened so that tests of stuck children stay
// fast, or lengthened so that a kill at once cannot pass for one on time.
int64_t killGraceNs() {
  constexpr int64_t kDefaultMs = 2000;
  constexpr int64_t kLongestMs = 60000;
  int64_t ms = kDefaultMs;
  if (const char* v = std::getenv("KX_CHILD_GRACE_MS"); v && *v) {
    char* end = nullptr;
    long long n = std::strtoll(v, &end, 10);
    if (*end == '\0' && n >= 0 && n <= kLongestMs) ms = n;
  }
  return ms * 1000000LL;
}

int pidfdOpen(pid_t pid) {
#ifdef SYS_pidfd_open
  return int(syscall(SYS_pidfd_open, pid, 0));
#else
  (void)pid;
  return -1;
#endif
}

// Sleeps until the child ends (its pidfd turns readable), window input
// comes (`eventFd`), a signal comes, or `ns` have passed. Without a pidfd it
// looks again every 2 ms.
void awaitChild(int pidfd, int eventFd, int frameFd, int64_t ns) {
  if (pidfd < 0) ns = std::min<int64_t>(ns, 2000000);
  ns = std::clamp<int64_t>(ns, 0, 1000000000LL);
  struct pollfd p[3];
  int n = 0;
  if (pidfd >= 0) p[n++] = pollfd{pidfd, POLLIN, 0};
  if (eventFd >= 0) p[n++] = pollfd{eventFd, POLLIN, 0};
  if (frameFd >= 0) p[n++] = pollfd{frameFd, POLLIN, 0};
  struct timespec ts {time_t(ns / 1000000000LL), long(ns % 1000000000LL)};
  ppoll(n ? p : nullptr, nfds_t(n), &ts, nullptr);
}

// The steps of ending a child that was asked to go.
struct ChildStop {
  int64_t askedNs = -1;  // when the close or the signal came; -1: not asked
  bool termSent = false;
  bool killSent = false;
};

// Moves the child one step further towards its end when the time for it
// has come; the time left to the next step, or a second when none is due.
int64_t pressChild(pid_t pid, ChildStop& stop, int64_t now, int64_t grace) {
  if (stop.askedNs < 0 || stop.killSent) return 1000000000LL;
  const int64_t termAt = stop.askedNs + grace / 2;
  const int64_t killAt = termAt + grace;
  if (!stop.termSent && now >= termAt) {
    kill(pid, SIGTERM);
    stop.termSent = true;
  }
  if (stop.termSent && now >= killAt) {
    kill(pid, SIGKILL);
    stop.killSent = true;
    return 1000000000LL;
  }
  return (stop.termSent ? killAt : termAt) - now;
}

// A close on top of the one the child was asked to go for: no more waiting.
void hurryChild(pid_t pid, ChildStop& stop) {
  if (stop.killSent) return;
  kill(pid, SIGKILL);
  stop.killSent = true;
}

// Takes the closes that came since the last look: the first asks the child
// to go, any further one kills it.
void takeCloses(pid_t pid, ChildStop& stop, int& seen, int64_t now) {
  const int closes = rt::closeCount();
  if (closes == seen) return;
  if (stop.askedNs >= 0 || closes - seen > 1) hurryChild(pid, stop);
  if (stop.askedNs < 0) stop.askedNs = now;
  seen = closes;
}

// Whether the child has ended, left unreaped: its pid stays ours until the
// end limit can no longer name it.
bool childEnded(pid_t pid) {
  siginfo_t info{};
  if (waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0) return errno != EINTR;
  return info.si_pid == pid;
}

// The parent and the process group of process `pid`, from /proc.
bool parentAndGroup(pid_t pid, pid_t& parent, pid_t& group) {
  char path[40];
  std::snprintf(path, sizeof path, "/proc/%d/stat", int(pid));
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char buf[512];
  const ssize_t n = read(fd, buf, sizeof buf - 1);
  close(fd);
  if (n <= 0) return false;
  buf[n] = '\0';
  const char* nameEnd = std::strrchr(buf, ')');  // the name may hold anything
  int ppid = 0, pgrp = 0;
  if (!nameEnd || std::sscanf(nameEnd + 1, " %*c %d %d", &ppid, &pgrp) != 2) return false;
  parent = pid_t(ppid);
  group = pid_t(pgrp);
  return true;
}

// Our children in our own process group: all a child can have left behind,
// which came back to us as its subreaper. A daemon that some library
// started has left the group and is not ours to end.
std::vector<pid_t> leftovers() {
  std::vector<pid_t> found;
  DIR* d = opendir("/proc");
  if (!d) return found;
  const pid_t self = getpid();
  const pid_t group = getpgrp();
  while (dirent* e = readdir(d)) {
    char* end = nullptr;
    const long pid = std::strtol(e->d_name, &end, 10);
    pid_t parent = 0, pgrp = 0;
    if (*end == '\0' && pid > 0 && parentAndGroup(pid_t(pid), parent, pgrp) && parent == self &&
        pgrp == group)
      found.push_back(pid_t(pid));
  }
  closedir(d);
  return found;
}

// Kills and reaps whatever the ended child left running, a generation at a
// time (the children of a killed one come back to us in turn).
void endLeftovers() {
  constexpr int kGenerations = 8;
  for (int round = 0; round < kGenerations; ++round) {
    siginfo_t info{};
    if (waitid(P_ALL, 0, &info, WEXITED | WNOHANG | WNOWAIT) != 0) return;  // no children at all
    const std::vector<pid_t> left = leftovers();
    if (left.empty()) return;
    for (pid_t p : left) kill(p, SIGKILL);
    for (pid_t p : left)
      while (waitpid(p, nullptr, 0) < 0 && errno == EINTR) {
      }
  }
}

// Waits for the child and reaps it. A parent with a window keeps the console
// alive: it takes window input as it comes (a key reaches the child at
// once), and shows each frame as soon as the child has drawn it, looking
// every 2 ms (and at 70 frames a second while the child draws without
// waiting). A close or a terminating signal that comes meanwhile makes sure
// the child ends, and a second one ends it at once.
// `closesBefore` is taken before the child starts, so that a close that
// comes while it is being started counts; `askedAtStart`: the run was
// already closing, and the child's time runs from its start.
int waitChild(pid_t pid, int closesBefore, bool askedAtStart, int frameFd) {
  constexpr int64_t kLookNs = 2000000;
  const int pidfd = pidfdOpen(pid);
  const int64_t grace = killGraceNs();
  const bool window = rt::windowOpen();
  const int eventFd = window ? rt::windowEventFd() : -1;
  ChildStop stop;
  int seen = closesBefore;
  if (askedAtStart) stop.askedNs = rt::monotonicNs();
  int64_t nextFrame = rt::monotonicNs() + rt::kFrameNs;
  uint32_t drawn = __atomic_load_n(&con().framesDrawn, __ATOMIC_ACQUIRE);
  for (;;) {
    if (childEnded(pid)) break;
    int64_t now = rt::monotonicNs();
    takeCloses(pid, stop, seen, now);
    int64_t sleepNs = pressChild(pid, stop, now, grace);
    if (window) {
      char drained[64];
      while (frameFd >= 0 && recv(frameFd, drained, sizeof drained, MSG_DONTWAIT) > 0) {
      }
      rt::windowPump();
      const uint32_t drawnNow = __atomic_load_n(&con().framesDrawn, __ATOMIC_ACQUIRE);
      if (drawnNow != drawn || now >= nextFrame) {
        rt::windowPresent(false);
        rt::soundDrain();
        drawn = drawnNow;
        nextFrame = std::max(nextFrame + rt::kFrameNs, now);
      }
      sleepNs = std::min(sleepNs, nextFrame - now);
      if (frameFd < 0) sleepNs = std::min(sleepNs, kLookNs);  // a grandchild's frames
    } else {
      sleepNs = std::min<int64_t>(sleepNs, 50000000LL);  // a close from the child's script
    }
    awaitChild(pidfd, eventFd, frameFd, sleepNs);
  }
  if (pidfd >= 0) close(pidfd);
  rt::childRunning(0);
  int status = 0;
  pid_t r = 0;
  while ((r = waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
  }
  endLeftovers();
  return r == pid ? exitCode(status) : 1;
}

}  // namespace

namespace rt {

std::string programFolder() {
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return ".";
  std::string path(buf, size_t(n));
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
}

std::string findProgram(const std::string& folder, const std::string& program) {
  if (program.empty() || program.find('/') != std::string::npos || program == "." || program == "..")
    return {};
  std::string want = lower(program);
  std::string bare = want;
  if (bare.size() > 4 && bare.compare(bare.size() - 4, 4, ".exe") == 0) bare.resize(bare.size() - 4);
  DIR* d = opendir(folder.c_str());
  if (!d) return {};
  std::vector<std::string> found[2];  // [0] without ".exe", [1] the name as written
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    std::string l = lower(name);
    int rank = l == bare ? 0 : (l == want ? 1 : -1);
    if (rank < 0) continue;
    std::string path = folder + "/" + name;
    struct stat st {};
    if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0)
      found[rank].push_back(name);
  }
  closedir(d);
  for (auto& names : found) {
    if (names.empty()) continue;
    std::sort(names.begin(), names.end());
    return names.front();
  }
  return {};
}

}  // namespace rt

namespace {

// Leftovers of a child come back to us rather than to init, to be ended.
void becomeSubreaper() {
  static bool done = false;
  if (done) return;
  done = true;
  // Without it (a kernel before 3.4) what a child leaves goes to init, as
  // it always did; the child itself is still waited for.
  prctl(PR_SET_CHILD_SUBREAPER, 1);
}

// Runs a child and waits for it; `atExit`: the program's own exit needs
// it, so that it runs even once the run is closing.
int runProgram(const std::string& commandLine, bool atExit) {
  if (closeRequested() && !atExit) return kChildNotStarted;
  becomeSubreaper();
  std::string program, tail;
  rt::splitCommandLine(commandLine, program, tail);
  std::string folder = rt::programFolder();
  std::string file = rt::findProgram(folder, program);
  if (file.empty()) runtimeError(53, program);
  std::string path = folder + "/" + file;

  // The socket the child's frames come through, when there is a window to
  // show them in.
  int frames[2] = {-1, -1};
  if (rt::windowOpen() && rt::consoleFd() >= 0 &&
      socketpair(AF_UNIX, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, frames) == 0) {
    frames[0] = highCopy(frames[0]);
    frames[1] = highCopy(frames[1]);
  }
  const bool frameSocket = frames[0] >= 0 && frames[1] >= 0;
  std::vector<std::string> env = childEnvironment(frameSocket);
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<char*> argv{path.data()};
  if (!tail.empty()) argv.push_back(tail.data());
  argv.push_back(nullptr);

  std::fflush(stdout);
  std::fflush(stderr);
  const int closesBefore = rt::closeCount();
  pid_t pid = startChild(path.c_str(), argv.data(), envp.data(), frameSocket ? frames[1] : -1);
  if (frames[1] >= 0) close(frames[1]);
  if (pid < 0) {
    if (frames[0] >= 0) close(frames[0]);
    runtimeError(53, program);
  }
  rt::childRunning(pid);

  int code = waitChild(pid, closesBefore, closesBefore > 0, frameSocket ? frames[0] : -1);
  if (frames[0] >= 0) close(frames[0]);
  int abort = con().abortStatus;
  if (abort != 0) rt::endRun(abort);  // a waitfor timeout or bad script ends the whole run
  return code;
}

}  // namespace

int runChild(const std::string& commandLine) { return runProgram(commandLine, false); }

int runExitChild(const std::string& commandLine) { return runProgram(commandLine, true); }

}  // namespace kx
