// The pre-game check: the entry picture, a pause, and warnings until the
// keyboard is back to a neutral state; then the start mark for the game.
#pragma once

#include <string>

// Shift-state bits that must be clear before play (Num Lock and Insert are
// left alone).
constexpr int kCapsLock = 64;
constexpr int kScrollLock = 16;
constexpr int kAlt = 8;
constexpr int kCtrl = 4;
constexpr int kShifts = 3;
constexpr int kLockedKeys = kCapsLock | kScrollLock | kAlt | kCtrl | kShifts;

constexpr int kEntryRows = 214;
constexpr int kEntryRecords = 217;
constexpr int kEntryWaitSeconds = 45;

// The 53-character warning for the keyboard state; Alt before Ctrl before
// Shift before Caps Lock before Scroll Lock. Empty when nothing is set.
std::string keyboardWarning(int flags);

void setUpEntryScreen();
// Draws KXentr.kxb record by record; true when a key stopped it.
bool drawEntryPicture();
// Until a key or kEntryWaitSeconds changes of the clock's seconds.
void entryWait();
// One warning loop run: ends when the keys are clear or a key is pressed.
void warningRun();
void leaveStartMark();
void runPreGameCheck();
