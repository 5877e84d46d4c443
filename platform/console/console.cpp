// The console's lifetime and its frames, the same on every host (host.h):
// a program starts on its parent's console or on a new one, runs frame by
// frame, and ends by handing the console back.
//
// Time is counted in frames of 1/70 s. On the virtual clock a frame passes
// when waitFrame() is called; on the real clock waitFrame() sleeps until the
// next 1/70 s boundary measured from the start of the run (shared, so a
// child continues its parent's timeline).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/console/console_runtime.h"
#include "platform/console/host.h"
#include "platform/console_state.h"
#include "platform/files.h"
#include "platform/platform.h"

namespace kx {
namespace {

struct Runtime {
  ConsoleState* state = nullptr;
  bool shared = false;    // the run's console (not a test's private one)
  bool topLevel = true;
  bool window = false;
  bool script = false;
  bool ending = false;    // endRun() under way: no second "final"
  bool left = false;      // the console went back to the host
  int status = 0;         // the status endRun() ends with
  std::string tail;
};
Runtime g;

// How far ahead of the timeline a key lets a program run (two frames: the
// game's pass).
constexpr int64_t kKeyLeadNs = 2 * rt::kFrameNs;

std::string programName(char** argv) {
  std::string name = argv && argv[0] ? argv[0] : "kxbowls";
  size_t slash = name.rfind('/');
  return slash == std::string::npos ? name : name.substr(slash + 1);
}

// Opens the window the run asked for, or says in one line why there is
// none and ends: the game never runs unseen.
void openWindow(char** argv) {
  std::string why;
  const int wanted = host::windowWanted(why);
  if (wanted == 0) return;
  if (wanted > 0 && rt::windowStart(why)) {
    g.window = true;
    if (g.topLevel) rt::audioStart();
    return;
  }
  std::fprintf(stderr, "%s: no window (%s); KX_VIDEO=none runs it without one.\n",
               programName(argv).c_str(), why.c_str());
  std::exit(1);
}

void leaveOnce() {
  if (g.left || !g.shared) return;
  g.left = true;
  host::leave();
}

// The top-level program's last picture, and its window and sound shut.
void finish() {
  if (g.ending) return;
  g.ending = true;
  if (!g.topLevel || !g.shared) return;
  if (host::finalSnapshotWanted()) snapshot("final");
  rt::replayFinish(g.status);
  rt::audioStop();
  rt::windowStop();
}

// A program that returns from main() still ends as endProgram().
void atExit() {
  finish();
  leaveOnce();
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
  host::prepare();
  g.tail = rt::commandTailOf(argc, argv);
  g.state = host::attachParent();
  g.topLevel = g.state == nullptr;
  if (g.topLevel && argc > 1 && argv[1] &&
      (std::strcmp(argv[1], "--replay") == 0 || std::strcmp(argv[1], "--verify") == 0))
    host::replayCommand(argc, argv);
  if (g.topLevel) {
    g.state = host::createState();
    rt::initState(*g.state, false);
    rt::clockFromEnvironment(*g.state);
  }
  g.shared = true;
  rt::seedRandomFromEnvironment();
  rt::replayBegin(g.topLevel, programName(argv));
  if (const char* log = std::getenv("KX_SOUNDLOG"); log && *log) rt::soundLogOpen(log);
  host::started(g.topLevel);
  if (g.topLevel || host::everyProgramOwnsScreen()) openWindow(argv);
  std::atexit(atExit);
  if (const char* keys = std::getenv("KX_KEYS"); keys && *keys) {
    g.script = true;
    const std::string text = rt::scriptLoad(keys);
    host::scriptLoaded(keys, text, g.topLevel);
  }
  if (g.window) rt::windowPresent(true);
}

void consoleStartHeadless() {
  ConsoleState* s = host::privateState();
  std::memset(static_cast<void*>(s), 0, sizeof(ConsoleState));
  g.state = s;
  g.shared = false;
  g.topLevel = true;
  g.window = false;
  g.script = false;
  rt::initState(*s, true);
  const char* seed = std::getenv("KX_SEED");
  rt::seedRandom(seed ? std::strtoull(seed, nullptr, 10) : 1);
  rt::scriptUse({});
}

void showPlainly(const std::string& text) {
  // On the page the player sees, white on black: a program often draws on
  // a hidden page, and its palette may hide any colour.
  if (!con().textMode) screen(visiblePage(), visiblePage());
  palette(0, 0);
  palette(15, 63);
  color(15);
  if (cursorCol() != 1) printLine();
  print(text);
}

const std::string& commandTail() { return g.tail; }
bool isTopLevel() { return g.topLevel; }

bool closeRequested() { return rt::loadShared(con().closeRequested) != 0; }

[[noreturn]] void endProgram(int status) {
  closeAllFiles();  // open saves land whole, as at any normal end
  rt::endRun(status);
}

[[noreturn]] void runtimeError(int number, const std::string& where) {
  std::string msg = rt::runtimeErrorText(number, where);
  std::fprintf(stderr, "%s\n", msg.c_str());
  std::fflush(stderr);
  if (g.state) showPlainly(msg);
  if (g.window) rt::windowPresent(true);
  rt::endRun(2);
}

// ------------------------------------------------------------------ frames

void waitFrame() {
  ConsoleState& s = con();
  const int64_t before = s.frames;
  // What the frame drew is shown now, not after the wait: a child's frame
  // by its parent, which watches this count.
  if (g.window) rt::windowPresent(false);
  __atomic_add_fetch(&s.framesDrawn, 1, __ATOMIC_RELEASE);
  host::frameDrawn();
  if (s.virtualClock) {
    s.frames = rt::replayNextFrame(s.frames);
    host::mayYield();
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
      if (rt::keyQueueEmpty() || deadline - now > kKeyLeadNs) host::sleepUntil(deadline, g.window, g.topLevel);
      s.frames = next;
    } else {  // late: catch up with the timeline instead of sleeping
      int64_t elapsed = (now - s.realStartNs) / rt::kFrameNs;
      s.frames = elapsed > next ? elapsed : next;
      host::mayYield();  // a hidden tab's late frames still let the browser breathe
    }
  }
  if (g.window || host::pumpsWithoutWindow()) rt::windowPump();
  if (g.topLevel || host::everyProgramOwnsScreen()) rt::soundDrain();
  host::frameEnded(g.topLevel);
  rt::replayFrameEnd(before, g.topLevel);
  if (g.script) rt::scriptStep();
}

void waitFrames(int n) {
  for (int i = 0; i < n; ++i) waitFrame();
}

int64_t frameCount() { return con().frames; }

namespace rt {

bool windowOpen() { return g.window; }
bool scripted() { return g.script || replaying(); }

[[noreturn]] void endRun(int status) {
  std::fflush(stdout);
  std::fflush(stderr);
  g.status = status;
  finish();
  leaveOnce();
  host::exitNow(status);
}

void initState(ConsoleState& s, bool virtualClock) {
  s.magic = kConsoleMagic;
  s.version = kConsoleVersion;
  std::memcpy(s.palette, kDefaultPalette, sizeof s.palette);
  s.textMode = 0;
  s.activePage = 0;
  s.visiblePage = 0;
  s.cursorRow = 1;
  s.cursorCol = 1;
  s.textFg = 15;
  s.keyHead = s.keyTail = 0;
  s.shift = 0;
  s.frames = 0;
  s.realStartNs = rt::monotonicNs();
  s.virtualClock = virtualClock ? 1 : 0;
  rt::resetClock(s);
  s.scriptLine = s.scriptKeyPos = s.scriptDone = 0;
  s.scriptUntil = 0;
  s.lastKeyFrame = -1;
  s.closeRequested = 0;
  s.abortStatus = 0;
  s.soundHead.store(0);
  s.soundTail.store(0);
  s.audioOpen = 0;
  s.pendShift = -1;
}

std::string commandTailOf(int argc, char** argv) {
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    tail += argv[i];
  }
  size_t first = tail.find_first_not_of(' ');
  tail.erase(0, first == std::string::npos ? tail.size() : first);
  return tail;
}

std::string runtimeErrorText(int number, const std::string& where) {
  return "Error " + std::to_string(number) + " at pgm-ctr:" + where;
}

}  // namespace rt
}  // namespace kx
