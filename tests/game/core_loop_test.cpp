// The main loop and its key commands: speed levels, reset, the practice
// keys, the swing release and the exit prompt.
#include <gtest/gtest.h>

#include <string>

#include "platform/automation.h"
#include "platform/keys.h"
#include "tests/game/fixture.h"

namespace {

// An extended key is a zero character followed by its scan code. It is built from a count and a
// character because a plain literal starting with zero would convert to an empty string.
std::string ext(char scan) { return std::string(1, '\0') + scan; }

// The figures follow simple rules. Memory is 5 + 3 * level up to level 33, then 124. Draw is 2 + 3
// * level, held at 19 from level 6 on. The delay is 0 up to level 33, then (5 * (level - 33))
// squared: level 34 gives 25 and level 40 gives 35 * 35 = 1225.
TEST(SpeedLevel, DerivesDelayMemoryAndDraw) {
  const struct {
    float level, delay, memory, draw;
  } cases[] = {
      {0, 0, 5, 2},      {1, 0, 8, 5},      {5, 0, 20, 17},     {6, 0, 23, 19},
      {14, 0, 47, 19},   {33, 0, 104, 19},  {34, 25, 124, 19},  {40, 1225, 124, 19},
      {255, 1232100, 124, 19},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.level);
    kxtest::freshGame();
    g.set.auto_speed_set = c.level;
    // A stale delay, so the rows expecting 0 prove that the level clears it.
    g.set.delay_loops = 77;
    g.speedReadoutAge = 8;
    applySpeedLevel();
    EXPECT_EQ(g.set.delay_loops, c.delay);
    EXPECT_EQ(g.set.graphics_memory, c.memory);
    EXPECT_EQ(g.set.graphics_draw, c.draw);
    EXPECT_EQ(g.speedReadoutAge, 1);
  }
}

// Both ends are tried from the limit itself and from one step inside it; "=" must raise the level
// just as "+" does.
TEST(SpeedKeys, StayWithin0And255) {
  const struct {
    float level;
    const char* key;
    float after;
  } cases[] = {{0, "-", 0}, {1, "-", 0}, {254, "+", 255}, {255, "+", 255}, {255, "=", 255},
               {14, "=", 15}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.level << " " << c.key);
    kxtest::freshGame();
    g.set.auto_speed_set = c.level;
    g.passKey = c.key;
    keyCommands();
    EXPECT_EQ(g.set.auto_speed_set, c.after);
  }
}

// A quiet end ready for its first bowl, human (blue) to bowl first.
void readyEnd() {
  kxtest::freshGame();
  kx::screen(0, 0);
  // With the prompt on, the first key would also set the bowl colours from the season and disturb
  // the key tests.
  g.showHelpPrompt = 0;
  g.playStarted = 0;
  g.doubleEnd = 0;
  startEnd();
  // Cleared after startEnd, so that the tests begin from rest whatever the new end has set moving.
  g.anyMoving = 0;
  g.objects[0].speed = 0;
}

// The fields are first given values of a game already won, each different from what is expected,
// so a field that resetGame forgets shows up.
TEST(ResetGame, FreshGameAtNilAllWithANewEnd) {
  readyEnd();
  g.gameTotal[1] = 20;
  g.gameTotal[4] = 21;
  g.endShots[4] = 2;
  g.gameOver = 1;
  g.resultSent = 1;
  g.winnerText = "!!! I win !!!";
  g.matY = 300;
  g.set.start_count = 6;
  g.nextBowl = 10;
  g.lastDelivered = 8;
  resetGame();
  EXPECT_EQ(g.gameTotal[1], 0);
  EXPECT_EQ(g.gameTotal[4], 0);
  EXPECT_EQ(g.endShots[4], 0);
  EXPECT_EQ(g.gameOver, 0);
  EXPECT_EQ(g.resultSent, 0);
  EXPECT_EQ(g.winnerText, "");
  EXPECT_EQ(g.matY, 318);
  EXPECT_EQ(g.set.start_count, 0);
  EXPECT_EQ(g.playDirection, -1);
  EXPECT_EQ(g.nextBowl, 1);
  EXPECT_EQ(g.lastDelivered, 0);
}

// Snapshot of what the practice keys change.
struct PracticeState {
  float demo, pcSide, vsPc, redFirst, windDir, handicap, bias1;
  // Compares the members one by one and exactly. A practice key that changes something outside
  // this struct needs a new member here, or the tournament test cannot see it.
  bool operator==(const PracticeState&) const = default;
};
PracticeState practiceState() {
  return {g.demoMode,      g.set.pc_side,     g.set.vs_pc,     g.redBowlsFirst,
          g.set.wind_direction, g.set.pc_handicap, g.set.bias_side1};
}

TEST(PracticeKeys, DoNothingInTournamentMode) {
  const std::string keys[] = {"d", ext('r'), ext('s'), ext('?'), ext('b'), ";", "c", "'", "w"};
  for (const std::string& k : keys) {
    SCOPED_TRACE(testing::Message() << "key " << static_cast<int>(k.back()));
    // The same key is tried in both modes. The practice run must change the state, which proves
    // that the tournament run was not quiet merely because the key does nothing.
    for (float tournament : {1.0f, 0.0f}) {
      readyEnd();
      g.set.tournament_mode = tournament;
      g.set.pc_handicap = 2;
      // Class 1 differs from the classes 3 and 0 that the two bias keys choose, so both have
      // something to change.
      g.set.bias_side1 = 1;
      g.set.wind_direction = 0;
      g.humanTurn = 1;
      PracticeState before = practiceState();
      g.passKey = k;
      keyCommands();
      if (tournament == 1) EXPECT_TRUE(practiceState() == before);
      else EXPECT_FALSE(practiceState() == before);
    }
  }
}

TEST(PracticeKeys, BiasClassFromF5ToF8) {
  const struct {
    char scan;
    float biasClass;
  } cases[] = {{'?', 3}, {'@', 2}, {'a', 1}, {'b', 0}};
  // F5 to F8 have the scan codes 3F to 42 hex, the characters "?", "@", "A" and "B". keyCommands
  // is called directly here, so the letters are given in the lower case the loop would pass on.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scan);
    readyEnd();
    g.humanTurn = 1;
    // 9 is no class the keys can set, so a key that leaves the field alone is noticed for class 0
    // as well.
    g.set.bias_side1 = 9;
    g.passKey = ext(c.scan);
    keyCommands();
    EXPECT_EQ(g.set.bias_side1, c.biasClass);
  }
  // after the second bowl: no change
  readyEnd();
  g.humanTurn = 1;
  g.lastDelivered = 2;
  g.set.bias_side1 = 1;
  g.passKey = ext('?');
  keyCommands();
  EXPECT_EQ(g.set.bias_side1, 1);
}

TEST(PracticeKeys, SidesAndPlayersRestartThePcWait) {
  readyEnd();
  // Both keys start from 6 seconds, but changing the PC's side sets the wait to 0 while switching
  // the PC off sets it to 3.
  g.idleSeconds = 6;
  g.passKey = "c";
  keyCommands();
  EXPECT_EQ(g.set.pc_side, 1);
  EXPECT_EQ(g.idleSeconds, 0);
  g.idleSeconds = 6;
  g.passKey = "'";
  keyCommands();
  EXPECT_EQ(g.set.vs_pc, 0);
  EXPECT_EQ(g.idleSeconds, 3);
  // ";" swaps the bowl order only before the first bowl
  float red = g.redBowlsFirst;
  g.passKey = ";";
  keyCommands();
  EXPECT_EQ(g.redBowlsFirst, flip(red));
  g.nextBowl = 2;
  g.passKey = ";";
  keyCommands();
  EXPECT_EQ(g.redBowlsFirst, flip(red));
}

// The season decides the colours when the first key is pressed and at each F4: on for mode 4, off
// for 1 to 3. F4 steps from 4 round to 1, and it overrides a choice made with "a".
TEST(GeneralKeys, FirstKeyAndF4SetBowlColoursFromTheSeason) {
  readyEnd();
  g.showHelpPrompt = 1;
  g.set.scenery_mode = 4;
  g.passKey = "x";
  keyCommands();
  EXPECT_EQ(g.colouredBowls, 1);
  EXPECT_EQ(g.showHelpPrompt, 0);
  g.passKey = ext('>');
  keyCommands();
  EXPECT_EQ(g.set.scenery_mode, 1);
  EXPECT_EQ(g.colouredBowls, 0);
  g.passKey = "a";
  keyCommands();
  EXPECT_EQ(g.colouredBowls, 1);
  for (float m : {2.0f, 3.0f, 4.0f}) {
    g.passKey = ext('>');
    keyCommands();
    EXPECT_EQ(g.set.scenery_mode, m);
    EXPECT_EQ(g.colouredBowls, m > 3 ? 1 : 0);
  }
}

// Keys 3 and 4 share view 2 and differ only in following the bowl. Key 2 comes after 4 to show
// that following is switched off again.
TEST(GeneralKeys, DoubleEndToggleAndViews) {
  readyEnd();
  g.doubleEnd = 1;
  g.passKey = "e";
  keyCommands();
  EXPECT_EQ(g.doubleEnd, 0);
  const struct {
    const char* key;
    float view, follow;
  } views[] = {{"3", 2, 0}, {"4", 2, 1}, {"2", 1, 0}, {"1", 0, 0}};
  for (const auto& v : views) {
    g.passKey = v.key;
    keyCommands();
    EXPECT_EQ(g.viewMode, v.view) << v.key;
    EXPECT_EQ(g.followBowl, v.follow) << v.key;
  }
}

void runPasses(int n) {
  for (int i = 0; i < n; ++i) mainLoopPass();
}

// The end is made to look three bowls old, so bowl numbers 0 and 1 can only come from a new start.
TEST(MainLoop, UpperCaseNStartsANewEnd) {
  readyEnd();
  runPasses(3);
  g.objects[3].x = 600;  // something to be cleared by the new end
  g.lastDelivered = 3;
  g.nextBowl = 4;
  ASSERT_TRUE(kx::automation::pressKey("N"));
  runPasses(2);
  EXPECT_EQ(g.lastDelivered, 0);
  EXPECT_EQ(g.nextBowl, 1);
  EXPECT_EQ(g.objects[3].y, 344);
}

// In practice the key works in the middle of an end, in a tournament only once the end is closed,
// and a finished game refuses it even then.
TEST(MainLoop, NextEndKeyOnlyAfterAClosedEndInTournamentAndNeverAfterAWin) {
  const struct {
    float tournament, endOver, gameOver;
    bool starts;
  } cases[] = {{0, 0, 0, true}, {1, 0, 0, false}, {1, 1, 0, true}, {0, 1, 1, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.tournament << c.endOver << c.gameOver);
    readyEnd();
    runPasses(2);
    g.set.tournament_mode = c.tournament;
    g.set.vs_pc = 0;
    g.lastDelivered = 3;
    g.nextBowl = 4;
    g.endOver = c.endOver;
    g.gameOver = c.gameOver;
    ASSERT_TRUE(kx::automation::pressKey("n"));
    runPasses(1);
    // nextBowl was set to 4 above, so it is 1 only if the key started an end.
    EXPECT_EQ(g.nextBowl == 1, c.starts);
  }
}

// Every command key as the keyboard gives it (the scan code's capital, which
// the loop lower-cases), through whole passes.
TEST(MainLoop, CommandKeysFromTheKeyboardAct) {
  const struct {
    const char* name;
    std::string_view key;
    float* value;
    float change;
  } cases[] = {
      {"left: aim", kx::key::Left, &g.aimAngle, -0.4f},
      {"right: aim", kx::key::Right, &g.aimAngle, 0.4f},
      {"pgup: jack", kx::key::PgUp, &g.objects[0].y, -2},
      {"pgdn: jack", kx::key::PgDn, &g.objects[0].y, 2},
      {"home: mat", kx::key::Home, &g.matY, -2},
      {"end: mat", kx::key::End, &g.matY, 2},
      {"ins: spread", kx::key::Ins, &g.set.pc_handicap, -0.25f},
      {"del: spread", kx::key::Del, &g.set.pc_handicap, 0.25f},
      {"f4: season", kx::key::F4, &g.set.scenery_mode, 1},
      {"f6: bias class 2 after 1", kx::key::F6, &g.set.bias_side1, 1},
      {"up: forehand", kx::key::Up, &g.deliveryHand, 1},
      {"down: backhand", kx::key::Down, &g.deliveryHand, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    readyEnd();
    // Starting values with room on both sides: the spread can go a quarter down or up, the season
    // goes from 1 to 2, and F6 takes the bias class from 1 to 2.
    g.set.pc_handicap = 2;
    g.set.scenery_mode = 1;
    g.set.bias_side1 = 1;
    runPasses(3);
    ASSERT_EQ(g.anyMoving, 0);
    g.keyboardFlagsSnapshot = static_cast<float>(kx::shiftState());  // normal aim steps
    const float before = *c.value;
    ASSERT_TRUE(kx::automation::pressKey(c.key));
    runPasses(1);
    // 0.4 has no exact float, so the difference is compared with a small tolerance.
    EXPECT_NEAR(*c.value - before, c.change, 1e-4f);
  }
}

// The counterpart of the early key test below: after four more passes the same "a" is spent on
// letting the bowl go, so the colours must not change.
TEST(MainLoop, AKeyLateInASwingReleasesTheBowlAndDoesNothingElse) {
  readyEnd();
  g.set.vs_pc = 0;
  runPasses(3);
  ASSERT_EQ(g.anyMoving, 0);
  ASSERT_TRUE(kx::automation::pressKey(ext('H')));
  runPasses(1);
  ASSERT_EQ(g.deliveryHand, 1);
  runPasses(4);  // the swing grows; holdTicks passes 1
  EXPECT_GT(g.weight, 45);
  float coloured = g.colouredBowls;
  ASSERT_TRUE(kx::automation::pressKey("a"));
  runPasses(1);
  EXPECT_EQ(g.lastDelivered, 1);
  EXPECT_EQ(g.deliveryHand, 0);
  EXPECT_EQ(g.colouredBowls, coloured);
}

// Holding the delivery key: its auto-repeats are no second press. The swing
// goes on through them and only a new press lets the bowl go; a repeat
// never starts the next swing either.
TEST(MainLoop, AutoRepeatsNeitherReleaseTheBowlNorStartASwing) {
  readyEnd();
  g.set.vs_pc = 0;
  runPasses(3);
  ASSERT_TRUE(kx::automation::pressKey(ext('H')));
  runPasses(5);
  ASSERT_EQ(g.deliveryHand, 1);
  for (int i = 0; i < 10; ++i) {
    // The second argument marks the press as an auto-repeat, as from a key held down.
    ASSERT_TRUE(kx::automation::pressKey(ext('H'), true));
    runPasses(2);
  }
  EXPECT_EQ(g.lastDelivered, 0) << "a repeat let the bowl go";
  // Ten repeats with two passes each make 20 passes at 0.55, so the weight must have grown by 11
  // beyond 45.
  EXPECT_GT(g.weight, 45 + 0.55f * 20);
  const float weight = g.weight;
  ASSERT_TRUE(kx::automation::pressKey(ext('H')));
  runPasses(1);
  EXPECT_EQ(g.lastDelivered, 1);
  // The pass that takes the releasing press still adds its own 0.55 before the bowl goes.
  EXPECT_FLOAT_EQ(g.lastWeight, weight + 0.55f) << "the weight of the whole hold, and one pass";

  // Brings the delivered bowl to rest, so that the next swing is held back only by the repeat flag
  // and not by movement.
  stopAll();
  runPasses(3);
  ASSERT_EQ(g.deliveryHand, 0);
  ASSERT_TRUE(kx::automation::pressKey(ext('P'), true));  // still held from before
  runPasses(1);
  EXPECT_EQ(g.deliveryHand, 0);
  ASSERT_TRUE(kx::automation::pressKey(ext('P')));
  runPasses(1);
  EXPECT_EQ(g.deliveryHand, -1);
}

// A target score lowered in the editor can end the game in the middle of an
// end: the PC then never plays the bowl that would have been its turn.
TEST(TurnControl, ThePcDoesNotBowlOnceTheGameIsOver) {
  // The run with 0 is the control: the same setup must let the PC bowl, or the run with 1 would
  // prove nothing.
  for (float over : {0.0f, 1.0f}) {
    SCOPED_TRACE(over);
    readyEnd();
    g.set.vs_pc = 1;
    // Giving the PC the colour of bowl 1 makes the first delivery its turn.
    g.set.pc_side = g.objects[1].colour;
    g.gameOver = over;
    g.idleSeconds = 4;
    turnControl();
    EXPECT_EQ(g.lastDelivered, over == 1 ? 0 : 1);
  }
}

// readyEnd leaves playStarted at 0, so the 1 must come from the delivery itself, once by the
// player's hand and once by the PC.
TEST(MainLoop, EveryDeliveryMarksPlayAsStarted) {
  // Human release.
  readyEnd();
  g.set.vs_pc = 0;
  runPasses(3);
  ASSERT_TRUE(kx::automation::pressKey(ext('H')));
  runPasses(4);
  ASSERT_TRUE(kx::automation::pressKey("x"));
  runPasses(1);
  ASSERT_EQ(g.lastDelivered, 1);
  EXPECT_EQ(g.playStarted, 1);

  // The PC's bowl, once its wait is over.
  readyEnd();
  g.set.vs_pc = 1;
  g.set.pc_side = g.objects[1].colour;
  g.idleSeconds = 4;
  turnControl();
  ASSERT_EQ(g.lastDelivered, 1);
  EXPECT_EQ(g.playStarted, 1);
}

TEST(MainLoop, AKeyEarlyInASwingIsAnOrdinaryCommand) {
  readyEnd();
  g.set.vs_pc = 0;
  runPasses(3);
  ASSERT_TRUE(kx::automation::pressKey(ext('H')));
  // Only one pass after the swing began, too soon for a key to count as the release, so "a" keeps
  // its usual meaning.
  runPasses(1);
  ASSERT_EQ(g.deliveryHand, 1);
  float coloured = g.colouredBowls;
  ASSERT_TRUE(kx::automation::pressKey("a"));
  runPasses(1);
  EXPECT_EQ(g.lastDelivered, 0);
  EXPECT_EQ(g.colouredBowls, flip(coloured));
}

TEST(MainLoop, EscShowsTheExitPromptAndAnotherKeyGoesBack) {
  readyEnd();
  runPasses(1);
  ASSERT_TRUE(kx::automation::pressKey("\x1b"));
  // Queued before the pass, because the prompt is opened and answered within that one pass.
  ASSERT_TRUE(kx::automation::pressKey("x"));
  runPasses(1);
  std::string prompt;
  // The text is 31 characters long with its blanks, and it can still be read from page 0 after the
  // prompt was left.
  for (int c = 16; c < 16 + 31; ++c) prompt += static_cast<char>(kx::screenCharOnPage(0, 13, c));
  EXPECT_EQ(prompt, " Press SPACE-BAR, to Exit Game ");
  runPasses(1);  // still playing
}

// The aim step is fine, 0.1, while the shift state differs from the stored snapshot, and 0.5 when
// they agree. The star key stores the present state; the step is checked one pass later.
TEST(MainLoop, StarMakesThePresentShiftStateNeutral) {
  readyEnd();
  kx::automation::setShiftState(64);
  runPasses(1);
  EXPECT_FLOAT_EQ(g.aimStep, 0.1f);
  ASSERT_TRUE(kx::automation::pressKey("*"));
  runPasses(1);
  EXPECT_EQ(g.keyboardFlagsSnapshot, 64);
  runPasses(1);
  EXPECT_FLOAT_EQ(g.aimStep, 0.5f);
  // Put back to 0, since the state lives outside the game record and would reach later tests.
  kx::automation::setShiftState(0);
}

TEST(MainLoop, DelayLoopsCostFramesOnTheVirtualClock) {
  int64_t cost[2] = {};
  const float delays[2] = {0, 1225};
  for (int i = 0; i < 2; ++i) {
    readyEnd();
    g.set.delay_loops = delays[i];
    int64_t before = kx::frameCount();
    runPasses(10);
    cost[i] = kx::frameCount() - before;
  }
  // Without a delay a pass takes two frames, so ten take 20. The virtual clock lets this be
  // checked exactly; a delay of 1225 must add at least 12 frames a pass, 140 in all.
  EXPECT_EQ(cost[0], 20);
  EXPECT_GE(cost[1], 20 + 10 * 12);
}

}  // namespace
