#include "detail/pregame.h"

#include "contract/contract.h"
#include "loader/picture.h"
#include "platform/platform.h"

std::string keyboardWarning(int flags) {
  // Tested from the lowest priority up: a later match wins.
  const char* message = "";
  if (flags & kScrollLock) message = " Please Turn off Scroll-Lock before entering game... ";
  if (flags & kCapsLock) message = " Please Turn off Caps-Lock before entering game...   ";
  if (flags & kShifts) message = " Please release Shift-key before entering game...    ";
  if (flags & kCtrl) message = " Please release the Ctrl before entering game...     ";
  if (flags & kAlt) message = " Please release the Alt before entering game...      ";
  return message;
}

void setUpEntryScreen() {
  kx::screen(1, 1);
  static const int kColours[16] = {0, 8, 42, 0, 32, 48, 34, 7, 56, 1, 14, 31, 4, 16, 54, 63};
  for (int a = 1; a < 16; ++a) kx::palette(a, kColours[a]);
  kx::color(13, 42);
  kx::cls();
}

bool drawEntryPicture() {
  // A missing or short picture reads as zero bytes and draws in colour 15.
  const std::vector<uint8_t> data =
      readFileStart("KXentr.kxb", size_t{kEntryRecords} * kRecordBytes);
  PictureRows rows{.left = 78, .firstY = 276, .rows = kEntryRows};
  uint8_t record[kRecordBytes];
  for (int r = 0; r < kEntryRecords && !rows.complete(); ++r) {
    recordAt(data, r, record);
    rows.drawRecord(record);
    // One frame per record lets the picture build up, and a key through.
    kx::waitFrame();
    if (!kx::inkey().empty()) return true;
  }
  return false;
}

// A few seconds into the wait, a line under the picture says how to go on
// (the wait itself is as long as ever); it goes again as the wait ends, so
// that no warning shows beside it.
constexpr int kHintAfterChanges = 6;  // about 5 s: the first change comes at once
constexpr int kHintRow = 23;
const std::string kHint = "Press any key to start the game.";

void showHint(bool on) {
  kx::locate(kHintRow, 1 + (80 - int(kHint.size())) / 2);
  kx::print(on ? kHint : std::string(kHint.size(), ' '));
}

void entryWait() {
  std::string lastTime;  // empty: the first change counts at once
  int changes = 0;
  while (changes < kEntryWaitSeconds) {
    if (!kx::inkey().empty()) break;
    const std::string now = kx::timeText();
    if (now != lastTime) {
      lastTime = now;
      ++changes;
      if (changes == kHintAfterChanges) showHint(true);
    }
    kx::waitFrame();
  }
  if (changes >= kHintAfterChanges) showHint(false);
}

void warningRun() {
  int headAttr = 8;
  int messageAttr = 9;
  for (int row = 19; row <= 22; ++row) {
    kx::locate(row, 1);
    kx::print(std::string(78, ' '));
  }
  std::string lastTime = kx::timeText();
  int flags = kx::shiftState();
  while (true) {
    const std::string key = kx::inkey();
    const std::string now = kx::timeText();
    if (now != lastTime) {
      lastTime = now;
      headAttr = headAttr == 8 ? 9 : 8;
      messageAttr = messageAttr == 8 ? 9 : 8;
    }
    kx::color(headAttr);
    kx::locate(20, 34);
    kx::print("!!! WARNING !!! ");
    kx::color(messageAttr);
    kx::locate(21, 17);
    kx::print(keyboardWarning(flags));
    kx::locate(22, 26);
    kx::print("So game speed can be Normalized.");
    kx::waitFrame();
    flags = kx::shiftState();
    if ((flags & kLockedKeys) == 0 || !key.empty()) return;
  }
}

void leaveStartMark() {
  kx::screen(0, 0);
  kx::fillBox(0, 0, 700, 700, 1);
  kx::screen(1, 0);
  kx::fillBox(0, 0, 700, 700, 1);
  kx::color(7, 0);
  leaveMark(kStartMark);  // no line end, so nothing scrolls
}

void runPreGameCheck() {
  setUpEntryScreen();
  if (!drawEntryPicture()) {
    kx::color(14);
    entryWait();
  }
  if (kx::shiftState() & kLockedKeys) {
    for (int run = 0; run < 3; ++run) warningRun();
  }
  leaveStartMark();
}
