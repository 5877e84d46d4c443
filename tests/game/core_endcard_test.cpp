// The measure's words on prepared heads, and the score card's lines over
// many ends: what they say, and when they say nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/game/fixture.h"

namespace {

using kxtest::Bowl;

// All eight bowls out (odd ones red, even ones blue; those not listed lie
// in the ditch), the head counted and nothing moving.
void countedHead(float jx, float jy, const std::vector<Bowl>& bowls) {
  kxtest::layHead(jx, jy, bowls, 5);
  g.nextBowl = 10;
  g.lastDelivered = 8;
  evaluateHead();
  g.anyMoving = 0;
  g.scoreDue = 0;
}

TEST(MeasureText, NamesTheHolderItsShotsAndTheGapsOfBothSides) {
  const struct {
    const char* name;
    float jx, jy;
    std::vector<Bowl> bowls;
    std::string text;
  } cases[] = {
      // gaps: 8 - 3 = 5 units = 12.7 cm; 23 - 3 = 20 units = 50.8 cm
      {"blue two shots",
       560,
       50,
       {{2, 560, 58}, {4, 568, 50}, {1, 560, 73}},
       " MEASURE: BLUE 2 SHOTS  BLUE 13cm  RED 51cm "},
      {"red one shot, a toucher against the jack",
       560,
       50,
       {{1, 560, 53, true}, {2, 560, 60}},
       " MEASURE: RED 1 SHOT  RED 0cm  BLUE 18cm "},
      {"the other side's bowls all in the ditch",
       560,
       50,
       {{3, 560, 60}},
       " MEASURE: RED 1 SHOT  RED 18cm  BLUE NONE "},
      {"no bowl counts", 560, 50, {}, " MEASURE: NO SHOT, NO BOWL COUNTS "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    countedHead(c.jx, c.jy, c.bowls);
    EXPECT_EQ(measureText(), c.text);
    EXPECT_EQ(endTextRows()[24], c.text);
  }
}

TEST(MeasureText, OnlyBetweenTheLastBowlsCountAndTheClose) {
  const struct {
    const char* name;
    void (*change)();
  } cases[] = {
      {"a bowl still to come", [] { g.nextBowl = 8; }},
      {"the last bowl still running", [] { g.anyMoving = 1; }},
      {"the head not yet counted", [] { g.scoreDue = 1; }},
      {"the end closed", [] { g.endOver = 1; }},
      {"the jack out", [] { g.jackOut = 1; }},
      {"the game won", [] { g.gameOver = 1; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    countedHead(560, 50, {{2, 560, 58}});
    ASSERT_FALSE(measureText().empty());
    c.change();
    EXPECT_EQ(measureText(), "");
  }
}

// Ends closed through the game's own rule, with `shots` for blue and red.
void closeEnds(const std::vector<std::pair<float, float>>& shots) {
  for (auto [blue, red] : shots) {
    g.endShots[1] = blue;
    g.endShots[4] = red;
    g.endPhase = 1;
    g.endOver = 0;
    g.jackOut = 0;
    closeEnd();
  }
}

TEST(ScoreCard, ALinePerEndWithTheRunningScoreAndTheRestBroughtForward) {
  kxtest::freshGame();
  g.cardShown = 1;
  EXPECT_EQ(endTextRows()[13], " NO END PLAYED YET      ");
  closeEnds({{2, 0}, {0, 3}, {1, 0}});
  std::array<std::string, 26> rows = endTextRows();
  EXPECT_EQ(rows[11], " SCORE CARD, END BY END ");
  EXPECT_EQ(rows[12], " END  BLUE  RED   TOTAL ");
  EXPECT_EQ(rows[13], "   1     2    -    2-0  ");
  EXPECT_EQ(rows[14], "   2     -    3    2-3  ");
  EXPECT_EQ(rows[15], "   3     1    -    3-3  ");
  EXPECT_EQ(rows[16], "");
  // demo ends never count, nor go on the card
  g.demoMode = 1;
  closeEnds({{4, 0}});
  g.demoMode = 0;
  EXPECT_EQ(endTextRows()[16], "");

  // a game carried over from an earlier run: its score comes first
  kxtest::freshGame();
  g.cardShown = 1;
  g.gameTotal[1] = 7;
  g.gameTotal[4] = 5;
  closeEnds({{0, 1}});
  rows = endTextRows();
  EXPECT_EQ(rows[13], " B/F               7-5  ");
  EXPECT_EQ(rows[14], "   1     -    1    7-6  ");

  // 30 ends: two blocks side by side, the earliest brought forward
  kxtest::freshGame();
  g.cardShown = 1;
  std::vector<std::pair<float, float>> ends(30, {1, 0});
  closeEnds(ends);
  rows = endTextRows();
  EXPECT_EQ(rows[12], " END  BLUE  RED   TOTAL   END  BLUE  RED   TOTAL ");
  EXPECT_EQ(rows[13].substr(0, 25), " B/F               9-0   ");  // ends 1..9
  EXPECT_EQ(rows[14].substr(0, 24), "  10     1    -   10-0  ");
  EXPECT_EQ(rows[23].substr(25), "  30     1    -   30-0  ");

  // past the card's memory the first end is folded in; ends keep their
  // numbers and the score stays
  closeEnds(std::vector<std::pair<float, float>>(80, {0, 1}));
  rows = endTextRows();
  EXPECT_EQ(rows[13].substr(0, 25), " B/F              30-59  ");
  EXPECT_EQ(rows[23].substr(25), " 110     -    1   30-80 ");
  closeEnds({{0, 1}});
  EXPECT_EQ(endTextRows()[23].substr(25), " 111     -    1   30-81 ");
  EXPECT_EQ(g.gameTotal[4], 81);

  // R: a fresh game, and the card goes
  resetGame();
  EXPECT_EQ(g.cardCount, 0);
  EXPECT_EQ(endTextRows()[11], "");
}

}  // namespace
