// The keyboard as the BIOS buffer gives it: a ring of bytes in the shared
// console (so keys typed while a child runs reach the child), ordinary keys
// as one byte, extended keys as 0 followed by the scan code.
//
// The waiting parent pushes window keys while its child pops them: the
// ring's indices are published with release/acquire, one writer, one reader.
#include <string>

#include "platform/console/console_runtime.h"
#include "platform/console_state.h"
#include "platform/keys.h"
#include "platform/platform.h"

namespace kx {
namespace {

constexpr int kLineMax = 255;
bool lastKeyRepeat = false;  // of the key inkey() returned last, in this program

int used(int head, int tail) { return (tail - head + kKeyQueueSize) % kKeyQueueSize; }

// Backspace over the last echoed character, across a line start if need be.
void eraseLast() {
  int row = cursorRow();
  int col = cursorCol();
  if (col > 1) {
    --col;
  } else if (row > 1) {
    --row;
    col = kTextCols;
  }
  locate(row, col);
  print(" ");
  locate(row, col);
}

}  // namespace

namespace rt {

bool pushKey(std::string_view bytes, bool repeat) {
  ConsoleState& s = con();
  int head = loadShared(s.keyHead);
  int tail = loadShared(s.keyTail);
  if (bytes.empty() || int(bytes.size()) > kKeyQueueSize - 1 - used(head, tail)) return false;
  bool first = true;
  for (char c : bytes) {
    s.keys[tail] = uint8_t(c);
    s.keyRepeat[tail] = first && repeat ? 1 : 0;
    first = false;
    tail = (tail + 1) % kKeyQueueSize;
  }
  storeShared(s.keyTail, tail);
  // A program of the run asleep in its frame wakes for the key at once.
  wakeKeyWaiters();
  return true;
}

bool keyQueueEmpty() {
  ConsoleState& s = con();
  return loadShared(s.keyHead) == loadShared(s.keyTail);
}

void setShift(int byte) { storeShared(con().shift, byte & 0xFF); }

}  // namespace rt

std::string inkey() {
  ConsoleState& s = con();
  lastKeyRepeat = false;
  if (closeRequested()) return std::string(key::Esc);
  int head = rt::loadShared(s.keyHead);
  int tail = rt::loadShared(s.keyTail);
  if (head == tail) return {};
  std::string key(1, char(s.keys[head]));
  lastKeyRepeat = s.keyRepeat[head] != 0;
  head = (head + 1) % kKeyQueueSize;
  if (key[0] == 0 && head != tail) {
    key += char(s.keys[head]);
    head = (head + 1) % kKeyQueueSize;
  }
  rt::storeShared(s.keyHead, head);
  return key;
}

bool keyIsRepeat() { return lastKeyRepeat; }

int shiftState() { return rt::loadShared(con().shift) & 0xFF; }

std::string waitKey() {
  for (;;) {
    std::string k = inkey();
    if (!k.empty()) return k;
    waitFrame();
  }
}

// ENTER ends the entry; so do ESC and a close, keeping what was typed. The
// cursor stays after the text (no new line: entry fields sit at fixed places
// and a new line on row 25 would scroll the screen).
std::string lineInput() {
  std::string line;
  for (;;) {
    std::string k = waitKey();
    unsigned char c = uint8_t(k[0]);
    if (k == key::Enter) return line;
    if (k == key::Esc) {  // ESC (or a closed window) takes back what was typed
      while (!line.empty()) {
        line.pop_back();
        eraseLast();
      }
      return line;
    }
    if (k.size() > 1 || c == 0) continue;  // cursor and function keys
    if (k == key::Backspace) {
      if (!line.empty()) {
        line.pop_back();
        eraseLast();
      }
      continue;
    }
    if (c < 32 || int(line.size()) >= kLineMax) continue;
    line += char(c);
    print(std::string_view(&line.back(), 1));
  }
}

}  // namespace kx
