// The console's Linux host: the state in shared memory, a child's start on
// its parent's state, the signals that close a run, the folder's lock.
//
// The top-level program makes the console state: an unnamed 0600 file in
// $XDG_RUNTIME_DIR, or a memfd when that folder is missing, mapped shared.
// runChild() hands the descriptor to the child as KX_CONSOLE_FD, and the child
// maps the same pages: screen, text cells, keys, frame count and script
// progress carry over both ways. Only the top-level program opens the window
// and the sound device; children queue their sound events for it.
#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/console/console_runtime.h"
#include "platform/console/host.h"
#include "platform/console_state.h"
#include "platform/files.h"
#include "platform/platform.h"

namespace kx {
namespace {


struct Host {
  ConsoleState* state = nullptr;  // the state this host made or mapped
  bool topLevel = true;
  int fd = -1;            // the shared state's descriptor; -1 when private
  int frameFd = -1;       // a child's: tells its parent that a frame is drawn
  pid_t parentPid = 0;    // a child's parent at its start: another one means orphaned
};
Host g;

// Terminating signals seen (SIGTERM, SIGHUP, SIGINT). Each one closes the
// run as the window's close button does.
volatile sig_atomic_t gTerminateSignals = 0;

// The closes this program has seen: its window's and its signals, counting
// a close flag that was set elsewhere first (a key script, another program
// of the run) as one. child.cpp ends a running child at once on the second.
int gCloses = 0;

// The child this program waits for, so that the end limit can take it
// along; 0 when none runs.
volatile sig_atomic_t gChild = 0;

// How long a program may take over its own end once a terminating signal
// came: the game saves within a second, a companion leaves as with ESC at
// once. Past that the program is stuck and SIGALRM ends it for good.
constexpr unsigned kTopLevelEndLimitSec = 10;
constexpr unsigned kChildEndLimitSec = 3;

// Keeps the console's descriptor clear of the numbers a child is handed.
int moveHigh(int fd) {
  if (fd < 0) return fd;
  int high = fcntl(fd, F_DUPFD_CLOEXEC, 10);
  if (high < 0) return fd;
  close(fd);
  return high;
}

// The whole state really allocated, not a sparse file: on a full or small
// tmpfs a sparse file maps fine and then kills the program with SIGBUS at
// the first page it touches.
bool allocateState(int fd, std::string& why) {
  const off_t size = off_t(sizeof(ConsoleState));
  if (ftruncate(fd, size) != 0) {
    why = std::strerror(errno);
    return false;
  }
  int err = posix_fallocate(fd, 0, size);
  if (err != 0) {
    why = std::strerror(err);
    return false;
  }
  return true;
}

// An unnamed private file in $XDG_RUNTIME_DIR for the state: O_TMPFILE,
// else create + unlink. -1 (and why) when there is none or it has no room.
int stateFileInRuntimeDir(std::string& why) {
  const char* dir = std::getenv("XDG_RUNTIME_DIR");
  if (!dir || !*dir) return -1;
  int fd = open(dir, O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd < 0) {
    std::string path = std::string(dir) + "/kx-console-XXXXXX";
    std::vector<char> buf(path.begin(), path.end());
    buf.push_back('\0');
    fd = mkostemp(buf.data(), O_CLOEXEC);
    if (fd >= 0) unlink(buf.data());
  }
  if (fd < 0) {
    why = std::string(dir) + ": " + std::strerror(errno);
    return -1;
  }
  fchmod(fd, 0600);
  std::string reason;
  if (!allocateState(fd, reason)) {
    why = std::string(dir) + ": " + reason;
    close(fd);
    return -1;
  }
  return fd;
}

// The state's file, sized and allocated: in $XDG_RUNTIME_DIR, else a memfd.
// -1 with the reasons of both when neither has room.
int createStateFile(std::string& why) {
  int fd = stateFileInRuntimeDir(why);
  if (fd < 0) {
    fd = memfd_create("kx-console", MFD_CLOEXEC);
    std::string reason = fd < 0 ? std::strerror(errno) : "";
    if (fd >= 0) fchmod(fd, 0600);  // a memfd starts as 0777
    if (fd >= 0 && !allocateState(fd, reason)) {
      close(fd);
      fd = -1;
    }
    if (fd < 0) why += (why.empty() ? "" : "; ") + std::string("memory: ") + reason;
  }
  return moveHigh(fd);
}

ConsoleState* mapState(int fd) {
  void* p = mmap(nullptr, sizeof(ConsoleState), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  return p == MAP_FAILED ? nullptr : static_cast<ConsoleState*>(p);
}

// The socket through which a parent with a window hears of our frames.
void takeFrameSocket() {
  const char* v = std::getenv("KX_FRAME_FD");
  if (!v || !*v) return;
  char* end = nullptr;
  long fd = std::strtol(v, &end, 10);
  unsetenv("KX_FRAME_FD");
  int type = 0;
  socklen_t len = sizeof type;
  if (*end || fd < 0 || getsockopt(int(fd), SOL_SOCKET, SO_TYPE, &type, &len) != 0 || type != SOCK_DGRAM)
    return;
  fcntl(int(fd), F_SETFD, FD_CLOEXEC);
  g.frameFd = moveHigh(int(fd));
}

// Each program of the run reads the key script itself. One that comes from
// a pipe (a FIFO, a shell's <(...)) can be read only once, and a /dev/fd
// name means nothing in a child: the companions get what the game read,
// as a file in memory that the game keeps open for the run.
void keepScriptForChildren(const char* path, const std::string& text) {
  struct stat st {};
  if (stat(path, &st) == 0 && S_ISREG(st.st_mode)) return;
  int fd = memfd_create("kx-keys", MFD_CLOEXEC);
  size_t done = 0;
  while (fd >= 0 && done < text.size()) {
    ssize_t n = write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += size_t(n);
  }
  if (fd < 0 || done < text.size()) {
    std::fprintf(stderr, "the key script %s cannot be handed on: %s\n", path, std::strerror(errno));
    if (fd >= 0) close(fd);
    return;
  }
  fd = moveHigh(fd);
  setenv("KX_KEYS", ("/proc/" + std::to_string(getpid()) + "/fd/" + std::to_string(fd)).c_str(), 1);
}

// One more close, and the flag every program of the run polls set.
// Async-signal-safe: a signal handler calls it too.
void noteClose() {
  int none = 0;
  if (g.state && rt::loadShared(g.state->closeRequested) != 0)
    __atomic_compare_exchange_n(&gCloses, &none, 1, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
  __atomic_add_fetch(&gCloses, 1, __ATOMIC_SEQ_CST);
  if (g.state) rt::storeShared(g.state->closeRequested, 1);
}

// A terminating signal takes the road of the window's close. Only
// async-signal-safe work here.
void onTerminateSignal(int) {
  const int saved = errno;
  gTerminateSignals = gTerminateSignals + 1;
  noteClose();
  if (gTerminateSignals == 1) alarm(g.topLevel ? kTopLevelEndLimitSec : kChildEndLimitSec);
  errno = saved;
}

// The end limit has passed: a child still running is killed first, so that
// nothing of the run is left behind, then the signal ends us as it would.
void onEndLimit(int) {
  if (gChild > 0) kill(pid_t(gChild), SIGKILL);
  signal(SIGALRM, SIG_DFL);
  raise(SIGALRM);
}

void catchTerminateSignals() {
  struct sigaction sa {};
  sa.sa_handler = onTerminateSignal;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  for (int sig : {SIGTERM, SIGHUP, SIGINT}) {
    struct sigaction was {};
    // one ignored by whoever started us (nohup, a shell's background job) stays so
    if (sigaction(sig, nullptr, &was) == 0 && was.sa_handler == SIG_IGN) continue;
    sigaction(sig, &sa, nullptr);
  }
  // the end limit must end us, whatever we inherited
  struct sigaction limit {};
  limit.sa_handler = onEndLimit;
  sigemptyset(&limit.sa_mask);
  sigaction(SIGALRM, &limit, nullptr);
}

// A child ends with its parent: the parent's death signals it (the game
// sets this up before the companion starts as well; here it also covers a
// companion started through a script), and a parent gone between two frames
// is noticed by waitFrame().
void watchParent() {
  g.parentPid = getppid();
  prctl(PR_SET_PDEATHSIG, SIGTERM);
}

void noticeOrphan() {
  if (g.parentPid <= 0 || getppid() == g.parentPid) return;
  g.parentPid = 0;
  onTerminateSignal(SIGTERM);
}

}  // namespace

// --------------------------------------------------------------- the host

namespace host {

void prepare() {}

// The parent's console, when KX_CONSOLE_FD names a valid one.
ConsoleState* attachParent() {
  const char* v = std::getenv("KX_CONSOLE_FD");
  if (!v || !*v) return nullptr;
  char* end = nullptr;
  long fd = std::strtol(v, &end, 10);
  unsetenv("KX_CONSOLE_FD");  // our own children get it explicitly
  struct stat st {};
  if (*end || fd < 0 || fstat(int(fd), &st) != 0 || st.st_size != off_t(sizeof(ConsoleState))) {
    std::fprintf(stderr, "KX_CONSOLE_FD=%s is no console; starting a new one\n", v);
    return nullptr;
  }
  ConsoleState* s = mapState(int(fd));
  if (!s || s->magic != kConsoleMagic || s->version != kConsoleVersion) {
    if (s) munmap(s, sizeof(ConsoleState));
    std::fprintf(stderr, "KX_CONSOLE_FD=%s is no console; starting a new one\n", v);
    return nullptr;
  }
  fcntl(int(fd), F_SETFD, FD_CLOEXEC);
  g.fd = moveHigh(int(fd));
  g.state = s;
  takeFrameSocket();
  return s;
}

ConsoleState* createState() {
  std::string why;
  int fd = createStateFile(why);
  ConsoleState* s = fd >= 0 ? mapState(fd) : nullptr;
  if (fd >= 0 && !s) why = std::string("mapping: ") + std::strerror(errno);
  if (!s) {
    std::fprintf(stderr, "cannot create the console state (%zu bytes): %s\n",
                 sizeof(ConsoleState), why.c_str());
    std::exit(2);
  }
  g.fd = fd;
  g.state = s;
  return s;
}

// Private pages, so that a test's forked child does not share them.
ConsoleState* privateState() {
  static ConsoleState* priv = nullptr;
  if (!priv) {
    void* p = mmap(nullptr, sizeof(ConsoleState), PROT_READ | PROT_WRITE,
                   MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) {
      std::fprintf(stderr, "cannot create the console state\n");
      std::exit(2);
    }
    priv = static_cast<ConsoleState*>(p);
  }
  g.state = priv;
  g.fd = -1;
  return priv;
}

void started(bool topLevel) {
  g.topLevel = topLevel;
  catchTerminateSignals();
  if (!topLevel) watchParent();
}

void scriptLoaded(const char* path, const std::string& text, bool topLevel) {
  if (topLevel) keepScriptForChildren(path, text);
}

// A child draws into the shared pages; the top-level program shows them.
bool everyProgramOwnsScreen() { return false; }

// KX_VIDEO as set, else a window wherever there is a display. A run with
// neither a display nor a key script would be one nobody can see or drive.
int windowWanted(std::string& why) {
  const char* v = std::getenv("KX_VIDEO");
  if (v && *v) {
    if (std::strcmp(v, "window") == 0) return 1;
    if (std::strcmp(v, "none") != 0)
      std::fprintf(stderr, "KX_VIDEO \"%s\" is neither window nor none; running without a window\n", v);
    return 0;
  }
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  if ((x && *x) || (w && *w)) return 1;
  const char* keys = std::getenv("KX_KEYS");
  if (keys && *keys) return 0;
  why = "no display: neither DISPLAY nor WAYLAND_DISPLAY is set";
  return -1;
}

// Snapshots are files: only a run that asked for them gets one.
bool finalSnapshotWanted() { return std::getenv("KX_SNAPDIR") != nullptr; }

void frameDrawn() {
  if (g.frameFd >= 0) send(g.frameFd, "", 1, MSG_DONTWAIT | MSG_NOSIGNAL);  // full: it knows
}

// The window's events as they come; a child wakes for a key its parent
// pushed; the top-level program without a window sleeps plainly.
void sleepUntil(int64_t deadlineNs, bool window, bool topLevel) {
  if (window) rt::windowSleepUntil(deadlineNs);
  else if (!topLevel) rt::sleepUntilKey(deadlineNs);
  else rt::sleepUntilNs(deadlineNs);
}

void mayYield() {}

void frameEnded(bool topLevel) {
  if (!topLevel) noticeOrphan();
}

bool pumpsWithoutWindow() { return false; }

void leave() {}  // the state is shared: the parent sees it as it is

[[noreturn]] void exitNow(int status) { std::exit(status); }

}  // namespace host

// ------------------------------------------------------------ runtime glue

// The lock is a file of the player's own: a lock on the folder itself could
// be taken by any other user who may open the folder, and the player locked
// out. Made 0600 and never through a link; one that is not the player's
// plain file is refused, and `why` says so.
bool lockGameFolder(std::string& why) {
  static int held = -1;
  if (held >= 0) return true;
  int fd = open(kGameLockFile, O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
  struct stat st {};
  if (fd >= 0 && (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid())) {
    close(fd);
    fd = -1;
    errno = EPERM;
  }
  if (fd < 0) {
    why = std::string("The game's lock file ") + kGameLockFile + " is not yours: " + std::strerror(errno);
    return false;
  }
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    const int err = errno;
    close(fd);
    why = "The game is already running in this folder.";
    // Only another holder means another copy; a file that cannot be
    // locked at all (some network file systems) is played as before.
    return err != EWOULDBLOCK;
  }
  held = moveHigh(fd);  // the lock stays with the open file until we end
  return true;
}

bool sessionMayEndUnseen() { return false; }  // a close or a signal runs the exit

namespace rt {

void folderChanged() {}  // the rename and the folder's fsync have put it on the disk
void windowClosed() { noteClose(); }

int closeCount() {
  const int n = __atomic_load_n(&gCloses, __ATOMIC_SEQ_CST);
  if (n > 0) return n;
  return closeRequested() ? 1 : 0;
}

void childRunning(pid_t pid) { gChild = pid; }
int consoleFd() { return g.fd; }

}  // namespace rt
}  // namespace kx
