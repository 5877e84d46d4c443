// The console's browser host. The state lives in this module's memory; a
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

#include "platform/console/console_runtime.h"
#include "platform/console/host.h"
#include "platform/console_state.h"
#include "platform/platform.h"
#include "platform/web/web.h"

namespace kx {
namespace {

ConsoleState gConsole;

}  // namespace

namespace host {

// The browser's file system starts with every permission masked off: new
// files would be unreadable. A user's usual mask instead.
void prepare() { umask(022); }

ConsoleState* attachParent() {
  if (!kxweb_take_state(&gConsole, sizeof gConsole)) return nullptr;
  if (gConsole.magic == kConsoleMagic && gConsole.version == kConsoleVersion) return &gConsole;
  std::fprintf(stderr, "the parent's console does not fit; starting a new one\n");
  return nullptr;
}

ConsoleState* createState() {
  std::memset(static_cast<void*>(&gConsole), 0, sizeof gConsole);
  return &gConsole;
}

ConsoleState* privateState() { return &gConsole; }

void started(bool) {}
// Each module reads the script from the page's file system itself.
void scriptLoaded(const char*, const std::string&, bool) {}

// Every program is a module of its own, and shows its own frames.
bool everyProgramOwnsScreen() { return true; }

// A canvas unless the page runs without one (video=none).
int windowWanted(std::string&) {
  const char* v = std::getenv("KX_VIDEO");
  if (v && std::strcmp(v, "none") == 0) return 0;
  return kxweb_canvas() ? 1 : 0;
}

// The page keeps every snapshot for window.kxAutomation.
bool finalSnapshotWanted() { return true; }

void frameDrawn() {}

// Suspended until the frame's deadline, or until a key comes (the frame's
// pump takes it).
void sleepUntil(int64_t deadlineNs, bool, bool) {
  int64_t now = rt::monotonicNs();
  if (now < deadlineNs) kxweb_wait(double(deadlineNs - now) / 1e6);
}

void mayYield() {
  if (kxweb_should_yield()) kxweb_yield();
}

void frameEnded(bool) {}

// Keys come from the page, canvas or not.
bool pumpsWithoutWindow() { return true; }

void leave() { kxweb_leave(&gConsole, sizeof gConsole); }

[[noreturn]] void exitNow(int status) {
  // Ends the module even while the page keeps it alive between frames.
  emscripten_force_exit(status);
  std::abort();
}

// The page keeps no replays yet: its keys go straight into the console.
bool recordsReplays() { return false; }

[[noreturn]] void replayCommand(int, char**) {
  std::fprintf(stderr, "replays are run by the game on Linux, not in the browser\n");
  exitNow(2);
}

}  // namespace host

// The page runs one program at a time in its folder: nobody else to keep out.
bool lockGameFolder(std::string&) { return true; }

// A tab can be closed, reloaded or left by a link while a program waits.
bool sessionMayEndUnseen() { return true; }

namespace rt {

void folderChanged() { kxweb_folder_changed(); }

// Only one program runs at a time, in the page's own turn: the frame's
// pump is where keys arrive, and nobody else waits for them.
void wakeKeyWaiters() { con().keyWake += 1; }

}  // namespace rt
}  // namespace kx
