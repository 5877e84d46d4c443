// The console in the browser. The state lives in this module's memory; a
// child module gets a copy from the page and hands it back at its end, so
// pages, palette, text cells, keys and frames carry over as on Linux.
//
// Frames: on the real clock a frame sleeps (the program is suspended and
// the browser runs) until its time or a key; on the virtual clock none
// sleeps, but the program gives the browser a turn every few milliseconds
// so the page stays alive.
#include <emscripten.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/console_runtime.h"
#include "platform/console_state.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "platform/web/web.h"

namespace kx {
namespace {

struct Runtime {
  ConsoleState* state = nullptr;
  bool topLevel = true;
  bool window = false;
  bool script = false;
  bool ending = false;  // endRun() under way: no second "final"
  bool left = false;    // the console went back to the page
  std::string tail;
};
Runtime g;
ConsoleState gConsole;

constexpr int64_t kKeyLeadNs = 2 * rt::kFrameNs;

void leaveConsole() {
  if (g.left) return;
  g.left = true;
  kxweb_leave(&gConsole, sizeof gConsole);
}

void atExit() {
  if (!g.ending && g.topLevel) {
    g.ending = true;
    snapshot("final");
  }
  leaveConsole();
}

bool takeParentConsole() {
  if (!kxweb_take_state(&gConsole, sizeof gConsole)) return false;
  if (gConsole.magic == kConsoleMagic && gConsole.version == kConsoleVersion) return true;
  std::fprintf(stderr, "the parent's console does not fit; starting a new one\n");
  return false;
}

void openCanvas() {
  const char* v = std::getenv("KX_VIDEO");
  if (v && std::strcmp(v, "none") == 0) return;
  std::string why;
  if (!rt::windowStart(why)) return;
  g.window = true;
  if (g.topLevel) rt::audioStart();
}

// Sleeps until the frame's deadline, or until a key comes (the frame's
// pump takes it).
void sleepUntil(int64_t deadlineNs) {
  int64_t now = rt::monotonicNs();
  if (now < deadlineNs) kxweb_wait(double(deadlineNs - now) / 1e6);
}

}  // namespace

// ------------------------------------------------------------------ lifetime

ConsoleState& con() {
  if (!g.state) consoleStartHeadless();
  return *g.state;
}

void attachConsole(ConsoleState* state) {
  g.state = state;
  g.topLevel = true;
}

void consoleStart(int argc, char** argv) {
  // The browser's file system starts with every permission masked off: new
  // files would be unreadable. A user's usual mask instead.
  umask(022);
  g.tail = rt::commandTailOf(argc, argv);
  g.state = &gConsole;
  g.topLevel = !takeParentConsole();
  if (g.topLevel) {
    std::memset(static_cast<void*>(&gConsole), 0, sizeof gConsole);
    rt::initState(gConsole, false);
    rt::clockFromEnvironment(gConsole);
  }
  rt::seedRandomFromEnvironment();
  if (const char* log = std::getenv("KX_SOUNDLOG"); log && *log) rt::soundLogOpen(log);
  openCanvas();
  std::atexit(atExit);
  if (const char* keys = std::getenv("KX_KEYS"); keys && *keys) {
    g.script = true;
    rt::scriptLoad(keys);
  }
  if (g.window) rt::windowPresent(true);
}

void consoleStartHeadless() {
  std::memset(static_cast<void*>(&gConsole), 0, sizeof gConsole);
  g.state = &gConsole;
  g.topLevel = true;
  g.window = false;
  g.script = false;
  rt::initState(gConsole, true);
  const char* seed = std::getenv("KX_SEED");
  rt::seedRandom(seed ? std::strtoull(seed, nullptr, 10) : 1);
  rt::scriptUse({});
}

const std::string& commandTail() { return g.tail; }
bool isTopLevel() { return g.topLevel; }
bool closeRequested() { return con().closeRequested != 0; }

// The page runs one program at a time in its folder: nobody else to keep out.
bool lockGameFolder(std::string&) { return true; }

[[noreturn]] void endProgram(int status) {
  closeAllFiles();
  rt::endRun(status);
}

[[noreturn]] void runtimeError(int number, const std::string& where) {
  std::string msg = rt::runtimeErrorText(number, where);
  std::fprintf(stderr, "%s\n", msg.c_str());
  if (g.state) rt::showRuntimeError(msg);
  if (g.window) rt::windowPresent(true);
  rt::endRun(2);
}

// ------------------------------------------------------------------ frames

void waitFrame() {
  ConsoleState& s = con();
  if (g.window) rt::windowPresent(false);
  s.framesDrawn += 1;
  if (s.virtualClock) {
    s.frames += 1;
    if (kxweb_should_yield()) kxweb_yield();
  } else {
    int64_t next = s.frames + 1;
    int64_t deadline = s.realStartNs + next * rt::kFrameNs;
    int64_t now = rt::monotonicNs();
    if (now < deadline) {
      // A waiting key is read at once, up to two frames ahead of time; the
      // frames after it wait that much longer, so a second holds 70.
      if (rt::keyQueueEmpty() || deadline - now > kKeyLeadNs) sleepUntil(deadline);
      s.frames = next;
    } else {
      int64_t elapsed = (now - s.realStartNs) / rt::kFrameNs;
      s.frames = elapsed > next ? elapsed : next;
      if (kxweb_should_yield()) kxweb_yield();  // a hidden tab's late frames still let it breathe
    }
  }
  rt::windowPump();
  rt::soundDrain();
  if (g.script) rt::scriptStep();
}

namespace rt {

bool windowOpen() { return g.window; }
bool scripted() { return g.script; }
int consoleFd() { return -1; }
void folderChanged() { kxweb_folder_changed(); }

// Only one program runs at a time, in the page's own turn: the frame's
// pump is where keys arrive, and nobody else waits for them.
void wakeKeyWaiters() { con().keyWake += 1; }

[[noreturn]] void endRun(int status) {
  std::fflush(stdout);
  std::fflush(stderr);
  if (g.topLevel && !g.ending) {
    g.ending = true;
    snapshot("final");
  }
  g.ending = true;
  leaveConsole();
  // Ends the module even while the page keeps it alive between frames.
  emscripten_force_exit(status);
  std::abort();
}

}  // namespace rt
}  // namespace kx
