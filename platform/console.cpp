// The console's lifetime and its frames (the clocks and the random source
// are clock.cpp's).
//
// The top-level program makes the console state: an unnamed 0600 file in
// $XDG_RUNTIME_DIR, or a memfd when that folder is missing, mapped shared.
// runChild() hands the descriptor to the child as KX_CONSOLE_FD, and the child
// maps the same pages: screen, text cells, keys, frame count and script
// progress carry over both ways. Only the top-level program opens the window
// and the sound device; children queue their sound events for it.
//
// Time is counted in frames of 1/70 s. On the virtual clock a frame passes
// when waitFrame() is called; on the real clock waitFrame() sleeps until the
// next 1/70 s boundary measured from the start of the run (shared, so a
// child continues its parent's timeline).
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

#include "console_runtime.h"
#include "console_state.h"
#include "files.h"
#include "platform.h"

namespace kx {
namespace {


struct Runtime {
  ConsoleState* state = nullptr;
  bool shared = false;    // mapped from a descriptor (not a private test console)
  bool topLevel = true;
  bool window = false;
  bool script = false;
  bool ending = false;    // endRun() under way: no second "final"
  int fd = -1;
  int frameFd = -1;       // a child's: tells its parent that a frame is drawn
  pid_t parentPid = 0;    // a child's parent at its start: another one means orphaned
  std::string tail;
};
Runtime g;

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

// How far ahead of the timeline a key lets a program run (two frames: the
// game's pass).
constexpr int64_t kKeyLeadNs = 2 * rt::kFrameNs;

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

// The parent's console, when KX_CONSOLE_FD names a valid one.
bool attachParent() {
  const char* v = std::getenv("KX_CONSOLE_FD");
  if (!v || !*v) return false;
  char* end = nullptr;
  long fd = std::strtol(v, &end, 10);
  unsetenv("KX_CONSOLE_FD");  // our own children get it explicitly
  struct stat st {};
  if (*end || fd < 0 || fstat(int(fd), &st) != 0 || st.st_size != off_t(sizeof(ConsoleState))) {
    std::fprintf(stderr, "KX_CONSOLE_FD=%s is no console; starting a new one\n", v);
    return false;
  }
  ConsoleState* s = mapState(int(fd));
  if (!s || s->magic != kConsoleMagic || s->version != kConsoleVersion) {
    if (s) munmap(s, sizeof(ConsoleState));
    std::fprintf(stderr, "KX_CONSOLE_FD=%s is no console; starting a new one\n", v);
    return false;
  }
  fcntl(int(fd), F_SETFD, FD_CLOEXEC);
  g.fd = moveHigh(int(fd));
  g.state = s;
  takeFrameSocket();
  g.shared = true;
  g.topLevel = false;
  return true;
}

void createConsole() {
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
  g.shared = true;
  g.topLevel = true;
  rt::initState(*s, false);
  rt::clockFromEnvironment(*s);
}

enum class Video { Window, None, Nowhere };

// KX_VIDEO as set, else a window wherever there is a display. A run with
// neither a display nor a key script would be one nobody can see or drive.
Video videoWanted() {
  const char* v = std::getenv("KX_VIDEO");
  if (v && *v) {
    if (std::strcmp(v, "window") == 0) return Video::Window;
    if (std::strcmp(v, "none") != 0)
      std::fprintf(stderr, "KX_VIDEO \"%s\" is neither window nor none; running without a window\n", v);
    return Video::None;
  }
  const char* x = std::getenv("DISPLAY");
  const char* w = std::getenv("WAYLAND_DISPLAY");
  if ((x && *x) || (w && *w)) return Video::Window;
  const char* keys = std::getenv("KX_KEYS");
  return keys && *keys ? Video::None : Video::Nowhere;
}

std::string programName(char** argv) {
  std::string name = argv && argv[0] ? argv[0] : "kxbowls";
  size_t slash = name.rfind('/');
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

// Opens the window the run asked for, or says in one line why there is
// none and ends: the game never runs unseen.
void openWindow(char** argv) {
  Video video = videoWanted();
  if (video == Video::None) return;
  std::string why = "no display: neither DISPLAY nor WAYLAND_DISPLAY is set";
  if (video == Video::Window && rt::windowStart(why)) {
    g.window = true;
    rt::audioStart();
    return;
  }
  std::fprintf(stderr, "%s: no window (%s); KX_VIDEO=none runs it without one.\n",
               programName(argv).c_str(), why.c_str());
  std::exit(1);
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

// A top-level program that returns from main() still ends as endProgram().
void atExit() {
  if (!g.ending && g.topLevel && g.shared) {
    g.ending = true;
    if (std::getenv("KX_SNAPDIR")) snapshot("final");
    rt::audioStop();
    rt::windowStop();
  }
}

}  // namespace

// ------------------------------------------------------------------ lifetime

ConsoleState& con() {
  if (!g.state) consoleStartHeadless();
  return *g.state;
}

void attachConsole(ConsoleState* state) {
  g.state = state;
  g.shared = false;
  g.topLevel = true;
}

void consoleStart(int argc, char** argv) {
  g.tail = rt::commandTailOf(argc, argv);
  if (!attachParent()) createConsole();
  rt::seedRandomFromEnvironment();
  if (const char* log = std::getenv("KX_SOUNDLOG"); log && *log) rt::soundLogOpen(log);
  catchTerminateSignals();
  if (!g.topLevel) watchParent();
  if (g.topLevel) {
    openWindow(argv);
    std::atexit(atExit);
  }
  if (const char* keys = std::getenv("KX_KEYS"); keys && *keys) {
    g.script = true;
    const std::string text = rt::scriptLoad(keys);
    if (g.topLevel) keepScriptForChildren(keys, text);
  }
  if (g.window) rt::windowPresent(true);
}

void consoleStartHeadless() {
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
  std::memset(static_cast<void*>(priv), 0, sizeof(ConsoleState));
  g.state = priv;
  g.shared = false;
  g.topLevel = true;
  g.window = false;
  g.script = false;
  g.fd = -1;
  rt::initState(*priv, true);
  const char* seed = std::getenv("KX_SEED");
  rt::seedRandom(seed ? std::strtoull(seed, nullptr, 10) : 1);
  rt::scriptUse({});
}

const std::string& commandTail() { return g.tail; }
bool isTopLevel() { return g.topLevel; }

bool closeRequested() { return rt::loadShared(con().closeRequested) != 0; }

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

[[noreturn]] void endProgram(int status) {
  closeAllFiles();  // open saves land whole, as at any normal end
  rt::endRun(status);
}

[[noreturn]] void runtimeError(int number, const std::string& where) {
  std::string msg = rt::runtimeErrorText(number, where);
  std::fprintf(stderr, "%s\n", msg.c_str());
  std::fflush(stderr);
  if (g.state) rt::showRuntimeError(msg);
  rt::endRun(2);
}

// ------------------------------------------------------------------ frames

void waitFrame() {
  ConsoleState& s = con();
  // What the frame drew is shown now, not after the wait: a child's frame
  // by its parent, which watches this count.
  if (g.window) rt::windowPresent(false);
  __atomic_add_fetch(&s.framesDrawn, 1, __ATOMIC_RELEASE);
  if (g.frameFd >= 0) send(g.frameFd, "", 1, MSG_DONTWAIT | MSG_NOSIGNAL);  // full: it knows
  if (s.virtualClock) {
    s.frames += 1;
  } else {
    int64_t next = s.frames + 1;
    int64_t deadline = s.realStartNs + next * rt::kFrameNs;
    int64_t now = rt::monotonicNs();
    if (now < deadline) {
      // A key typed ends the wait: the program reads it at once, as a
      // program polling the BIOS would. It may run up to kKeyLeadNs ahead
      // of the timeline for it; the frames after it wait that much longer,
      // so a second still holds 70 frames, and a program that leaves a key
      // unread runs at its usual pace.
      if (!rt::keyQueueEmpty() && deadline - now <= kKeyLeadNs) {
        // read it first
      } else if (g.window) rt::windowSleepUntil(deadline);
      else if (!g.topLevel) rt::sleepUntilKey(deadline);
      else rt::sleepUntilNs(deadline);
      s.frames = next;
    } else {  // late: catch up with the timeline instead of sleeping
      int64_t elapsed = (now - s.realStartNs) / rt::kFrameNs;
      s.frames = elapsed > next ? elapsed : next;
    }
  }
  if (g.window) rt::windowPump();
  if (g.topLevel) rt::soundDrain();
  else noticeOrphan();
  if (g.script) rt::scriptStep();
}

// ------------------------------------------------------------ runtime glue

namespace rt {

bool windowOpen() { return g.window; }
void folderChanged() {}  // the rename and the folder's fsync have put it on the disk
void windowClosed() { noteClose(); }

int closeCount() {
  const int n = __atomic_load_n(&gCloses, __ATOMIC_SEQ_CST);
  if (n > 0) return n;
  return closeRequested() ? 1 : 0;
}

void childRunning(pid_t pid) { gChild = pid; }
bool scripted() { return g.script; }
int consoleFd() { return g.fd; }

[[noreturn]] void endRun(int status) {
  std::fflush(stdout);
  if (g.topLevel && g.shared && !g.ending) {
    g.ending = true;
    if (std::getenv("KX_SNAPDIR")) snapshot("final");
    audioStop();
    windowStop();
  }
  g.ending = true;
  std::exit(status);
}

}  // namespace rt
}  // namespace kx
