// The pause ("p") and the conditions ("g") as a player meets them, through
// the console automation.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/e2e_support.h"
#include "tests/support/handoff.h"

namespace {

using e2e::Session;

const std::string kStart = "wait 5\nkey space\nwaitfor Press [ F1 ]\nwait 30\n";
const std::string kBowl = "key up\nwait 56\nkey up\nwait 30\n";
// Long enough for the wind to tick five times, the PC to bowl, a bowl to run.
const std::string kPauseFrames = "350";

float field(const std::vector<float>& rec, const char* name) {
  const int pos = handOffPosition(name);
  return pos >= 1 && rec.size() >= static_cast<size_t>(pos) ? rec[pos - 1] : -999;
}

bool sameScreen(const Session& run, const std::string& a, const std::string& b) {
  for (int page = 0; page < 2; ++page) {
    const std::vector<unsigned char> pa = run.pagePixels(a, page), pb = run.pagePixels(b, page);
    if (pa.size() != 640u * 350u || pa != pb) return false;
    if (run.snap(a).page[page] != run.snap(b).page[page]) return false;
  }
  return true;
}

// The frames of the sound log's events.
std::vector<long> soundFrames(const std::string& log) {
  std::vector<long> frames;
  std::istringstream in(log);
  std::string line;
  while (std::getline(in, line))
    if (!line.empty()) frames.push_back(std::stol(line));
  return frames;
}

// Paused while a bowl runs, and again while the PC waits for its turn:
// nothing moves, the wind, the clock and the PC stand still, nothing sounds;
// ESC still asks in its own words and any other key goes back to the pause;
// after the second "p" the game goes on where it stood.
TEST(Pause, FreezesTheGameUntilPressedAgain) {
  Session run("pause");
  // The second pause comes after the player's bowl has come to rest, while
  // the PC waits for its turn or its bowl runs.
  const std::string script = kStart + kBowl + "snap running\nkey p\nwait 3\nsnap p1\nwait " +
                             kPauseFrames +
                             "\nsnap p2\nkey esc\nwait 3\nsnap esc\nkey x\nwait 3\nsnap back\n"
                             "key P\nwait 3\nsnap on\nwait 60\nsnap later\nwait 500\n"
                             "key p\nwait 3\nsnap q1\nwait " +
                             kPauseFrames +
                             "\nsnap q2\nkey p\n"
                             "waitfor Your bowl...\n";
  ASSERT_EQ(run.play("kxbowls", script), 0) << run.stderrText();
  EXPECT_TRUE(run.snap("running").has("Total")) << "the bowl runs";
  EXPECT_NE(run.snap("p1").row(13).find("PAUSED"), std::string::npos) << run.snap("p1").row(13);
  EXPECT_TRUE(sameScreen(run, "p1", "p2")) << "the game moved while paused";
  EXPECT_NE(run.snap("esc").row(13).find("Press SPACE-BAR, to Exit Game"), std::string::npos);
  EXPECT_TRUE(sameScreen(run, "p2", "back")) << "back to the pause as it was";
  EXPECT_EQ(run.snap("on").row(13).find("PAUSED"), std::string::npos);
  EXPECT_NE(run.pagePixels("on"), run.pagePixels("later")) << "the bowl runs on";
  EXPECT_TRUE(sameScreen(run, "q1", "q2")) << "the PC bowled, or the wind moved, while paused";

  // Each pause silences the speaker at once, then nothing sounds until it ends.
  const std::string log = run.soundLog();
  const std::vector<long> frames = soundFrames(log);
  std::vector<size_t> pauses;
  {
    std::istringstream in(log);
    std::string line;
    for (size_t i = 0; std::getline(in, line); ++i)
      if (line.find(" tone 0 0.0") != std::string::npos) pauses.push_back(i);
  }
  ASSERT_EQ(pauses.size(), 2u) << log;
  const long pauseFrames = std::stol(kPauseFrames);
  for (size_t i : pauses)
    if (i + 1 < frames.size()) {
      EXPECT_GT(frames[i + 1], frames[i] + pauseFrames) << log;
    }
}

// Closing the window while paused runs the game's exit: the settings packed,
// the start counted. Both editions pause the same way.
TEST(Pause, AClosedWindowWhilePausedStillSavesTheSettings) {
  for (const char* program : {"kxbowls", "kxlearn"}) {
    SCOPED_TRACE(program);
    Session run("pauseclose");
    ASSERT_EQ(
        run.play(program, "wait 5\nkey space\nwait 300\nkey p\nwait 10\nsnap paused\nclose\n"), 0)
        << run.stderrText();
    EXPECT_NE(run.snap("paused").row(13).find("PAUSED"), std::string::npos);
    ASSERT_FALSE(run.calls().empty());
    EXPECT_EQ(run.calls().back(), "kxhelp " + kxtest::packTail() + " tmp=yes");
    EXPECT_EQ(field(run.savedSettings(), "start_count"), std::string(program) == "kxbowls" ? 1 : 0);
  }
}

// "g" shows the green's pace and the wind on the information line: on a
// fixed green the time of its draw and its word, and the wind as it stands.
TEST(Conditions, TheKeyShowsThePaceAndTheWind) {
  const struct {
    float grass;
    const char* pace;
  } cases[] = {{50, "Green 4.5s fast"}, {120, "Green 4.3s good"}, {250, "Green 3.7s slow"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.grass);
    Session run("conditions");
    std::vector<float> rec = Session::shippedSettings();
    rec.at(handOffPosition("grass_speed") - 1) = c.grass;
    rec.at(handOffPosition("wind_limit") - 1) = 4;
    run.saveSettings(rec);
    ASSERT_EQ(run.play("kxbowls", kStart + "key g\nwait 2\nsnap g\n"), 0) << run.stderrText();
    const std::string line = run.snap("g").row(1);
    EXPECT_EQ(line.substr(1, std::string(c.pace).size()), c.pace) << line;
    const size_t wind = line.find(", wind ");
    ASSERT_NE(wind, std::string::npos) << line;
    float strength = -1;
    char side[16] = {};
    int direction = -1;
    ASSERT_EQ(
        std::sscanf(line.c_str() + wind, ", wind %f %15[a-z-] %d", &strength, side, &direction), 3)
        << line;
    EXPECT_GE(strength, 0.0f);
    EXPECT_LE(strength, 4.0f) << "above the limit";
    EXPECT_GE(direction, 0);
    EXPECT_LE(direction, 359);
  }
}

}  // namespace
