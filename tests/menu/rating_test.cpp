// The rating: the worked examples to the tenth, the bonus thresholds and the
// pending-result rules.
#include "menu_fixture.h"
#include "platform/numform.h"

using namespace menutest;

namespace {

// Checks the rating arithmetic by calling its parts directly, then the rules that decide what a
// pending result may change. The first tests build a settings table, alter single rows and compare
// sums, either as text rounded to a tenth or as differences from an unaltered table. The
// PendingResult tests instead start the menu from a record, call ratePendingResult() and read the
// ratings from the shared menu state, so start() has to come before the call.
std::string tenth(float v) { return kx::usingForm("####.#", v); }

// Gives each test its own table with the suggested values loaded, so that a changed row does not
// reach another test.
SettingsTable suggestedTable() {
  SettingsTable t = makeSettingsTable();
  loadTable(t, suggestedRecord());
  return t;
}

// Adds the three parts unrounded. The row values come from the table, the handicap and scores from
// the record, so a test must keep the two in step.
float rating(const SettingsTable& t, const HandOffRecord& r) {
  return settingsPart(t) + levelPart(r.pc_handicap) + winBonus(r);
}

}  // namespace

// The level part loses 50 for each handicap step in these samples: 500 at 0, 400 at 2 and 50 at 9.
TEST(Rating, SuggestedSettingsWithNoHandicap) {
  kx::consoleStartHeadless();
  SettingsTable t = suggestedTable();
  EXPECT_EQ(tenth(levelPart(0)), " 500.0");
  EXPECT_EQ(tenth(settingsPart(t)), " 487.6");
  EXPECT_EQ(tenth(levelPart(2)), " 400.0");
  EXPECT_EQ(tenth(levelPart(9)), "  50.0");
}

// The rounded parts do not always add up: 987.6 and 10.5 suggest 998.1, but the unrounded sum is
// about 998.04 and shows as 998.0.
TEST(Rating, WinBonusAndRating) {
  kx::consoleStartHeadless();
  SettingsTable t = suggestedTable();
  const struct {
    float own, pc;
    const char* bonus;
    const char* total;
  } cases[] = {
      {21, 10, "  10.5", " 998.0"},
      {21, 0, " 115.3", "1102.9"},
      {21, 20, "   5.3", " 992.8"},
      {10, 21, "   0.0", " 987.6"},  // a loss has no bonus
      {21, 21, "   0.0", " 987.6"},
  };
  for (const auto& c : cases) {
    // Each score is tried with the computer on side 4 and on side 1, the scores changing places
    // with it, so a bonus tied to a fixed side would fail.
    for (float pcSide : {4.0f, 1.0f}) {
      HandOffRecord r = suggestedRecord();
      r.pc_side = pcSide;
      r.score_side1 = pcSide == 4 ? c.own : c.pc;
      r.score_side4 = pcSide == 4 ? c.pc : c.own;
      EXPECT_EQ(tenth(winBonus(r)), c.bonus) << c.own << ":" << c.pc << " pc side " << pcSide;
      EXPECT_EQ(tenth(rating(t, r)), c.total) << c.own << ":" << c.pc << " pc side " << pcSide;
    }
  }
}

// The bonus goes in steps by the sum of rows 7 to 9, not by each row: 99 gives nothing, 101 and
// 150 give 150, 151 and 200 give 175, and 201 and 300 give 200, plus the same small fraction.
TEST(Rating, CombinedBonusThresholds) {
  kx::consoleStartHeadless();
  const struct {
    float r7, r8, r9;
    double bonus;
  } cases[] = {
      {33, 33, 33, 0},  {34, 33, 33, 150.02532302}, {50, 50, 50, 150.02532302},
      {51, 50, 50, 175.02532302}, {67, 67, 67, 200.02532302}, {67, 67, 66, 175.02532302},
      {100, 100, 100, 200.02532302},
  };
  // With the three rows at 0 there is no bonus, so subtracting this base leaves just what they
  // add.
  SettingsTable none = suggestedTable();
  none[7].value = none[8].value = none[9].value = 0;
  const float base = settingsPart(none);
  for (const auto& c : cases) {
    SettingsTable t = suggestedTable();
    t[7].value = c.r7;
    t[8].value = c.r8;
    t[9].value = c.r9;
    EXPECT_NEAR(settingsPart(t) - base, c.bonus, 0.001)
        << c.r7 + c.r8 + c.r9;
  }
}

// A value one off on either side loses as much as 5 does: row 13 earns its bonus in full or not at
// all.
TEST(Rating, GrassBonusOnlyAtExactly160) {
  kx::consoleStartHeadless();
  SettingsTable t = suggestedTable();
  const float at160 = settingsPart(t);
  for (float g : {161.0f, 159.0f, 5.0f}) {
    t[13].value = g;
    EXPECT_NEAR(at160 - settingsPart(t), 100.21562345212, 0.001) << g;
  }
}

TEST(Rating, RowsOutsideTheSumChangeNothing) {
  kx::consoleStartHeadless();
  SettingsTable t = suggestedTable();
  const float before = settingsPart(t);
  for (int row : {1, 2, 3, 4, 5, 6, 11, 17}) {
    // A fresh copy for each row keeps the changes from adding up. The comparison is exact because
    // these rows must not enter the sum.
    SettingsTable u = t;
    u[row].value += 1;
    EXPECT_EQ(settingsPart(u), before) << row;
  }
  SettingsTable u = t;
  u[10].value = 4;  // "+" rows raise it
  EXPECT_GT(settingsPart(u), before);
  // Back to the suggested values, so that row 14 is tested without the change to row 10.
  u = t;
  u[14].value = 97;  // the "-" row raises it as it falls
  EXPECT_GT(settingsPart(u), before);
}

TEST(Rating, PossibleRating) {
  kx::consoleStartHeadless();
  SettingsTable t = suggestedTable();
  HandOffRecord r = suggestedRecord();
  const float level = levelPart(0), settings = settingsPart(t), bonus = winBonus(r);
  // A last argument of 0 adds about 126.8 to the sum of the parts, while 1 leaves the sum as it
  // is.
  EXPECT_EQ(tenth(possibleRating(t, level, settings, bonus, 0)), "1114.3");  // 987.6 + 126.8
  EXPECT_EQ(tenth(possibleRating(t, level, settings, bonus, 1)), " 987.6");
  // With row 6 at 20 the level and settings passed in no longer count: a flat 100 takes their
  // place, and the 126.8 is still added when the last argument is 0.
  t[6].value = 20;
  EXPECT_EQ(tenth(possibleRating(t, level, settings, bonus, 0)), " 226.8");
  EXPECT_EQ(tenth(possibleRating(t, level, settings, bonus, 1)), " 100.0");
  t[14].value = 0;  // whatever the settings
  EXPECT_EQ(tenth(possibleRating(t, level, settingsPart(t), bonus, 0)), " 226.8");
}

class PendingResult : public MenuTest {};

TEST_F(PendingResult, TournamentWinAgainstTheComputerIsANewRating) {
  HandOffRecord r = suggestedRecord();
  r.result_pending = 1;
  r.tournament_mode = 1;
  r.score_side1 = 21;
  r.score_side4 = 10;
  r.tournament_best = 900;
  // The fixture has already started the menu from the suggested record; this second start loads
  // the pending result.
  start(r);
  ratePendingResult();
  EXPECT_EQ(tenth(menu.newRating), " 998.0");
  EXPECT_EQ(menu.practiceRating, 0);
  EXPECT_EQ(menu.displayedBest, menu.newRating);
  EXPECT_EQ(menu.tournamentBest, 900);  // raised only when the files are written
}

// Practice mode and a game without the computer are each enough to keep the result out of
// newRating. The best of 500 is below 998.0 on purpose, so that wrongly raising it would show.
TEST_F(PendingResult, OnlyAPracticeRatingOtherwise) {
  const struct {
    float mode, vsPc;
  } cases[] = {{0, 1}, {1, 0}};
  for (const auto& c : cases) {
    HandOffRecord r = suggestedRecord();
    r.result_pending = 1;
    r.tournament_mode = c.mode;
    r.vs_pc = c.vsPc;
    r.score_side1 = 21;
    r.score_side4 = 10;
    r.tournament_best = 500;
    start(r);
    ratePendingResult();
    EXPECT_EQ(menu.newRating, 0) << c.mode << " " << c.vsPc;
    EXPECT_EQ(tenth(menu.practiceRating), " 998.0");
    EXPECT_EQ(menu.displayedBest, 500);
  }
}

// The new rating is still recorded, but 998.0 does not replace the higher 1200 on display.
TEST_F(PendingResult, NewRatingBelowTheBestLeavesIt) {
  HandOffRecord r = suggestedRecord();
  r.result_pending = 1;
  r.tournament_mode = 1;
  r.score_side1 = 21;
  r.score_side4 = 10;
  r.tournament_best = 1200;
  start(r);
  ratePendingResult();
  EXPECT_EQ(tenth(menu.newRating), " 998.0");
  EXPECT_EQ(menu.displayedBest, 1200);
}
