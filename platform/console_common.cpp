// What the console does the same way on Linux and in the browser.
#include <cstring>
#include <string>

#include "console_runtime.h"
#include "console_state.h"
#include "platform.h"

namespace kx {

void waitFrames(int n) {
  for (int i = 0; i < n; ++i) waitFrame();
}

int64_t frameCount() { return con().frames; }

namespace rt {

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

void showRuntimeError(const std::string& msg) {
  // On the page the player sees, white on black: a program often draws on
  // a hidden page, and its palette may hide any colour.
  if (!con().textMode) screen(visiblePage(), visiblePage());
  palette(0, 0);
  palette(15, 63);
  color(15);
  if (cursorCol() != 1) printLine();
  print(msg);
}

}  // namespace rt
}  // namespace kx
