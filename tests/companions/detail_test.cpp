// The pre-game check: warning priority, the entry picture and its wait, the
// warning runs, and the start mark the game looks for.
#include <gtest/gtest.h>

#include <string>

#include "detail/pregame.h"
#include "platform/platform.h"
#include "tests/companions/run.h"

namespace {

using kxtest::Snapshot;

const char* const kScroll = " Please Turn off Scroll-Lock before entering game... ";
const char* const kCaps = " Please Turn off Caps-Lock before entering game...   ";
const char* const kShift = " Please release Shift-key before entering game...    ";
const char* const kCtrl = " Please release the Ctrl before entering game...     ";
const char* const kAltMsg = " Please release the Alt before entering game...      ";

TEST(PreGameCheck, WarningOfTheLowestTableRowWins) {
  struct Case {
    int flags;
    const char* message;
  };
  const Case cases[] = {
      {0, ""},          {32, ""},          {128, ""},         {160, ""},
      {16, kScroll},    {64, kCaps},       {80, kCaps},       {1, kShift},
      {2, kShift},      {3 | 64, kShift},  {4, kCtrl},        {4 | 2 | 16, kCtrl},
      {8, kAltMsg},     {72, kAltMsg},     {255, kAltMsg},    {8 | 4, kAltMsg},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(keyboardWarning(c.flags), c.message) << c.flags;
    if (*c.message) { EXPECT_EQ(std::string(c.message).size(), 53u); }
  }
}

// The entry picture: every drawn byte 12, the skipped last byte of a row 5.
std::string entryPicture() {
  std::string s(1078, '\x07');
  for (int r = 0; r < 214; ++r) {
    s += std::string(471, '\x0C');
    s += '\x05';
  }
  return s;
}

std::string folder() {
  const std::string dir = kxtest::freshDir();
  kxtest::writeFile(dir + "/KXentr.kxb", entryPicture());
  return dir;
}

// Both pages filled with attribute 1 and the mark 250 at row 10, column 1 of
// page 1. (The filled box paints over the warning; the cells keep its codes.)
void expectStartMark(const std::string& dir) {
  const Snapshot s = kxtest::readSnapshot(dir, "final");
  ASSERT_TRUE(s.ok);
  EXPECT_EQ(s.cell(1, 10, 1), kx::utf8Of(250));
  EXPECT_EQ(s.palette[0], 0);
  EXPECT_EQ(s.row(1, 10).substr(2), std::string(79, ' '));  // after the 2-byte "·"
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(s.row(0, r), std::string(80, ' ')) << r;
  for (int page = 0; page < 2; ++page) {
    const kxtest::Pixels p = kxtest::readPixels(dir, "final", page);
    ASSERT_TRUE(p.ok);
    for (int y = 0; y < 350; y += 7)
      for (int x = 0; x < 640; x += 5) {
        if (page == 1 && y >= 126 && y < 140 && x < 8) continue;  // the mark's cell
        ASSERT_EQ(p.at(x, y), 1) << page << ":" << x << "," << y;
      }
  }
  const kxtest::Pixels p1 = kxtest::readPixels(dir, "final", 1);
  EXPECT_EQ(kxtest::cellInk(p1, 10, 1), std::vector<int>{7});  // the mark in text colour 7
}

TEST(PreGameCheck, PictureThenTheWaitThenTheMark) {
  const std::string dir = folder();
  // 217 frames of drawing, then 45 clock-second changes, the first at once.
  const std::string script = "wait 300\nsnap picture\nwait 2700\nsnap waiting\nwait 1000\nsnap late\n";
  ASSERT_EQ(kxtest::runCompanion(dir, "kxdetail", {}, script), 0);
  const Snapshot pic = kxtest::readSnapshot(dir, "picture");
  ASSERT_TRUE(pic.ok);
  EXPECT_EQ(pic.visible, 1);
  EXPECT_EQ(pic.palette[0], 42);
  EXPECT_EQ(pic.palette[13], 16);
  const kxtest::Pixels p = kxtest::readPixels(dir, "picture", 1);
  ASSERT_TRUE(p.ok);
  EXPECT_EQ(p.at(78, 276), 12);
  EXPECT_EQ(p.at(548, 276), 12);
  EXPECT_EQ(p.at(548, 63), 12);
  EXPECT_EQ(p.at(549, 200), 0);  // the last byte of a row
  EXPECT_EQ(p.at(77, 200), 0);
  EXPECT_EQ(p.at(300, 62), 0);
  EXPECT_EQ(p.at(300, 277), 0);
  // Still waiting after 40 seconds; the program ended before 57.
  const Snapshot waiting = kxtest::readSnapshot(dir, "waiting");
  ASSERT_TRUE(waiting.ok);
  EXPECT_NE(waiting.cell(1, 10, 1), kx::utf8Of(250));
  EXPECT_FALSE(kxtest::exists(dir + "/late.txt"));
  expectStartMark(dir);
}

// A few seconds into the wait a line under the picture, in the wait's text
// colour, says that a key starts the game; it goes as the wait ends.
TEST(PreGameCheck, HintSaysAKeyStartsTheGame) {
  const std::string dir = folder();
  const std::string hint = "Press any key to start the game.";
  // Drawing takes 217 frames; the hint comes five seconds into the wait.
  const std::string script =
      "wait 300\nsnap early\nwait 350\nsnap hint\nflags 64\nkey x\nwait 5\nsnap after\nflags 0\n";
  ASSERT_EQ(kxtest::runCompanion(dir, "kxdetail", {}, script), 0);
  const Snapshot early = kxtest::readSnapshot(dir, "early");
  const Snapshot shown = kxtest::readSnapshot(dir, "hint");
  const Snapshot after = kxtest::readSnapshot(dir, "after");
  ASSERT_TRUE(early.ok && shown.ok && after.ok);
  EXPECT_EQ(early.row(1, 23), std::string(80, ' '));
  EXPECT_EQ(shown.row(1, 23), std::string(24, ' ') + hint + std::string(24, ' '));
  const kxtest::Pixels p = kxtest::readPixels(dir, "hint", 1);
  ASSERT_TRUE(p.ok);
  EXPECT_EQ(kxtest::cellInk(p, 23, 25), std::vector<int>{14});
  // The key ended the wait: the hint made room for the warning.
  EXPECT_EQ(after.row(1, 23), std::string(80, ' '));
  EXPECT_EQ(after.row(1, 21).substr(16, 53), kCaps);
}

TEST(PreGameCheck, KeyDuringThePictureSkipsTheRestAndTheWait) {
  const std::string dir = folder();
  const std::string script =
      "flags 64\nwait 60\nkey x\nwait 20\nsnap skipped\nflags 0\nwait 10\nsnap gone\n";
  ASSERT_EQ(kxtest::runCompanion(dir, "kxdetail", {}, script), 0);
  const Snapshot s = kxtest::readSnapshot(dir, "skipped");
  ASSERT_TRUE(s.ok);
  EXPECT_EQ(s.row(1, 21).substr(16, 53), kCaps);  // the wait was skipped too
  const kxtest::Pixels p = kxtest::readPixels(dir, "skipped", 1);
  EXPECT_EQ(p.at(300, 240), 12);  // the first rows were drawn (above the warning)
  EXPECT_EQ(p.at(300, 63), 0);    // the last were not
  EXPECT_FALSE(kxtest::exists(dir + "/gone.txt"));
  expectStartMark(dir);
}

TEST(PreGameCheck, MessageFollowsTheKeyboardStateAndBlinks) {
  const std::string dir = folder();
  const std::string script =
      "flags 72\nkey x\nwaitfor release the Alt\nwait 140\nsnap alt\nwait 70\nsnap alt2\n"
      "flags 64\nwaitfor Caps-Lock\nsnap caps\nflags 32\nwait 10\nsnap gone\n";
  ASSERT_EQ(kxtest::runCompanion(dir, "kxdetail", {}, script), 0);
  const Snapshot alt = kxtest::readSnapshot(dir, "alt");
  ASSERT_TRUE(alt.ok);
  EXPECT_EQ(alt.row(1, 20).substr(33, 16), "!!! WARNING !!! ");
  EXPECT_EQ(alt.row(1, 21).substr(16, 53), kAltMsg);
  EXPECT_EQ(alt.row(1, 22).substr(25, 32), "So game speed can be Normalized.");
  const Snapshot caps = kxtest::readSnapshot(dir, "caps");
  EXPECT_EQ(caps.row(1, 21).substr(16, 53), kCaps);

  // Heading and message in the two blink colours, swapping with the seconds.
  const kxtest::Pixels a = kxtest::readPixels(dir, "alt", 1);
  const kxtest::Pixels b = kxtest::readPixels(dir, "alt2", 1);
  ASSERT_TRUE(a.ok && b.ok);
  const std::vector<int> head = kxtest::cellInk(a, 20, 34), message = kxtest::cellInk(a, 21, 19);
  ASSERT_EQ(head.size(), 1u);
  ASSERT_EQ(message.size(), 1u);
  EXPECT_TRUE(head[0] == 8 || head[0] == 9);
  EXPECT_EQ(message[0], 17 - head[0]);
  EXPECT_EQ(kxtest::cellInk(b, 20, 34), std::vector<int>{message[0]});
  EXPECT_EQ(kxtest::cellInk(b, 21, 19), std::vector<int>{head[0]});

  // Num Lock alone is no reason to wait.
  EXPECT_FALSE(kxtest::exists(dir + "/gone.txt"));
  expectStartMark(dir);
}

TEST(PreGameCheck, ThreeKeysEndTheCheckWithShiftStillHeld) {
  const std::string dir = folder();
  const std::string script =
      "flags 2\nkey x\nwaitfor !!! WARNING !!!\nkey a\nwait 5\nsnap second\nkey b\nwait 5\n"
      "snap third\nkey c\nwait 10\nsnap gone\n";
  ASSERT_EQ(kxtest::runCompanion(dir, "kxdetail", {}, script), 0);
  for (const char* name : {"second", "third"}) {
    const Snapshot s = kxtest::readSnapshot(dir, name);
    ASSERT_TRUE(s.ok) << name;
    EXPECT_EQ(s.row(1, 21).substr(16, 53), kShift) << name;
  }
  EXPECT_FALSE(kxtest::exists(dir + "/gone.txt"));
  expectStartMark(dir);
}

TEST(PreGameCheck, NoPictureFileDrawsWhite) {
  const std::string dir = kxtest::freshDir();
  ASSERT_EQ(kxtest::runCompanion(dir, "kxdetail", {}, "wait 230\nsnap white\nkey x\nwait 5\n"), 0);
  const kxtest::Pixels p = kxtest::readPixels(dir, "white", 1);
  ASSERT_TRUE(p.ok);
  EXPECT_EQ(p.at(300, 63), 15);
  EXPECT_EQ(p.at(300, 276), 15);
  expectStartMark(dir);
}

}  // namespace
