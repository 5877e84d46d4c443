#include "tests/support/process.h"

#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

extern char** environ;

namespace kxtest {

namespace {

// Orphans of a run (a companion whose game was killed) come back to the
// test, so that the whole group can be waited for and nothing of a run is
// left when the test looks at its files.
void becomeSubreaper() {
  static const bool done = prctl(PR_SET_CHILD_SUBREAPER, 1) == 0;
  (void)done;
}

// The test's environment without what would reach into the run from
// outside (KX_ settings, the display), then `env` on top.
std::vector<std::string> environmentOf(const std::map<std::string, std::string>& env) {
  std::vector<std::string> out;
  for (char** e = environ; *e; ++e) {
    const std::string kv = *e;
    const std::string key = kv.substr(0, kv.find('='));
    if (key.rfind("KX_", 0) == 0 || key == "DISPLAY" || key == "WAYLAND_DISPLAY" || env.count(key)) continue;
    out.push_back(kv);
  }
  for (const auto& [k, v] : env)
    if (!v.empty()) out.push_back(k + "=" + v);
  return out;
}

std::vector<char*> pointersTo(std::vector<std::string>& strings) {
  std::vector<char*> p;
  for (std::string& s : strings) p.push_back(s.data());
  p.push_back(nullptr);
  return p;
}

// What a program wrote to a captured descriptor, from the start.
std::string capturedText(int fd) {
  std::string text;
  struct stat st {};
  if (fd < 0 || fstat(fd, &st) != 0) return text;
  text.resize(size_t(st.st_size));
  size_t done = 0;
  while (done < text.size()) {
    const ssize_t n = pread(fd, text.data() + done, text.size() - done, off_t(done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += size_t(n);
  }
  text.resize(done);
  return text;
}

}  // namespace

double nowSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

bool waitUntil(const std::function<bool()>& done, double seconds) {
  const double deadline = nowSeconds() + seconds;
  while (!done()) {
    if (nowSeconds() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

int Outcome::status() const {
  if (timedOut) return -1;
  return signal ? 128 + signal : exitStatus;
}

std::string describe(const Outcome& o) {
  std::string s;
  if (o.timedOut) s = "timed out";
  else if (o.signal) s = "killed by signal " + std::to_string(o.signal);
  else s = "exit status " + std::to_string(o.exitStatus);
  s += " after " + std::to_string(o.seconds) + " s";
  if (!o.stderrText.empty()) s += ", stderr: " + o.stderrText.substr(0, 2000);
  return s;
}

Running::Running(const Command& c) : dir_(c.dir) {
  becomeSubreaper();
  std::vector<std::string> envs = environmentOf(c.env);
  std::vector<std::string> argStore{c.exe};
  argStore.insert(argStore.end(), c.args.begin(), c.args.end());
  std::vector<char*> envp = pointersTo(envs), argv = pointersTo(argStore);
  outFd_ = memfd_create("kxtest-stdout", MFD_CLOEXEC);
  errFd_ = memfd_create("kxtest-stderr", MFD_CLOEXEC);
  const int nullFd = open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (outFd_ < 0 || errFd_ < 0 || nullFd < 0) {
    ADD_FAILURE() << "cannot start " << c.exe << ": " << std::strerror(errno);
    if (nullFd >= 0) close(nullFd);
    return;
  }
  const pid_t parent = getpid();
  startSeconds_ = nowSeconds();
  pid_ = fork();
  if (pid_ == 0) {
    // Only async-signal-safe calls from here to exec.
    setpgid(0, 0);
    // Before the death signal: a change of user clears it.
    if (c.uid >= 0 && (setgroups(0, nullptr) != 0 || setgid(gid_t(c.uid)) != 0 || setuid(uid_t(c.uid)) != 0))
      _exit(124);
    // Ends with the test process however that ends; a run on the virtual
    // clock left alone would spin for ever.
    prctl(PR_SET_PDEATHSIG, SIGKILL);
    if (getppid() != parent) _exit(125);
    if (chdir(c.dir.c_str()) != 0) _exit(126);
    dup2(nullFd, 0);
    dup2(outFd_, 1);
    dup2(errFd_, 2);
    if (c.ignoreHangup) signal(SIGHUP, SIG_IGN);
    execve(c.exe.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  const int forkErr = errno;
  close(nullFd);
  if (pid_ < 0) {
    ADD_FAILURE() << "cannot start " << c.exe << ": " << std::strerror(forkErr);
    return;
  }
  setpgid(pid_, pid_);  // also here, so that a kill of the group cannot come before it
}

Running::~Running() {
  endGroup();
  if (outFd_ >= 0) close(outFd_);
  if (errFd_ >= 0) close(errFd_);
}

bool Running::reaped() {
  if (done_ || pid_ <= 0) return true;
  if (waitpid(pid_, &status_, WNOHANG) != pid_) return false;
  done_ = true;
  return true;
}

bool Running::waitForFile(const std::string& name, double seconds) const {
  return waitUntil([&] { return std::filesystem::exists(dir_ + "/" + name); }, seconds);
}

bool Running::waitForOutput(const std::string& text, double seconds) const {
  return waitUntil([&] { return stdoutSoFar().find(text) != std::string::npos; }, seconds);
}

bool Running::stillRunsAfter(double seconds) {
  waitUntil([&] { return reaped(); }, seconds);
  return !reaped();
}

Outcome Running::finish(double seconds) {
  Outcome o;
  if (pid_ <= 0) {
    o.stderrText = "(not started)";
    return o;
  }
  if (!waitUntil([&] { return reaped(); }, seconds)) {
    o.timedOut = true;
    kill(-pid_, SIGKILL);
    while (waitpid(pid_, &status_, 0) < 0 && errno == EINTR) {
    }
    done_ = true;
  }
  o.seconds = nowSeconds() - startSeconds_;
  if (!o.timedOut && WIFEXITED(status_)) o.exitStatus = WEXITSTATUS(status_);
  if (!o.timedOut && WIFSIGNALED(status_)) o.signal = WTERMSIG(status_);
  o.stdoutText = stdoutSoFar();
  o.stderrText = stderrSoFar();
  return o;
}

void Running::endGroup() {
  if (pid_ <= 0 || groupEnded_) return;
  groupEnded_ = true;
  kill(-pid_, SIGKILL);
  if (!done_) {
    while (waitpid(pid_, &status_, 0) < 0 && errno == EINTR) {
    }
    done_ = true;
  }
  // the rest of the group: orphans that came back to the test
  for (;;) {
    const pid_t r = waitpid(-pid_, nullptr, 0);
    if (r > 0 || (r < 0 && errno == EINTR)) continue;
    break;
  }
}

std::string Running::stdoutSoFar() const { return capturedText(outFd_); }
std::string Running::stderrSoFar() const { return capturedText(errFd_); }
std::vector<pid_t> Running::children() const { return childrenOf(pid_); }

Outcome run(const Command& c) {
  Running r(c);
  if (c.killAfterMicros >= 0) {
    std::this_thread::sleep_for(std::chrono::duration<double>(
        r.startedAt() + double(c.killAfterMicros) / 1e6 - nowSeconds()));
    if (r.pid() > 0) kill(-r.pid(), SIGKILL);
  }
  Outcome o = r.finish(c.timeLimitSeconds);
  // nothing of the run may still be at work on its files
  r.endGroup();
  o.stdoutText = r.stdoutSoFar();
  o.stderrText = r.stderrSoFar();
  return o;
}

std::vector<pid_t> childrenOf(pid_t pid) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
  std::vector<pid_t> pids;
  for (long p; f >> p;) pids.push_back(pid_t(p));
  return pids;
}

int awaitOrphan(pid_t pid, double seconds) {
  int status = 0;
  if (!waitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, seconds)) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace kxtest
