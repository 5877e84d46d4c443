// Head evaluation, jack out, closing the end and the win test on prepared
// object tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "platform/automation.h"
#include "tests/game/fixture.h"

namespace {

using kxtest::Bowl;

// Jack at (jx, jy); bowls 1..8 waiting behind the mat unless listed. Odd
// bowls are red (4), even ones blue (1).
void layHead(float jx, float jy, const std::vector<Bowl>& bowls) {
  // The shared helper starts a fresh game on each call, so nothing an earlier case left in g
  // carries over, and anything a test sets itself has to come after this call.
  kxtest::layHead(jx, jy, bowls, 344);
  for (int b = 1; b <= 8; ++b) {
    // Set only now because the helper resets the whole state block and would wipe these two
    // fields.
    g.objects[b].biased = 1;
    g.objects[b].speed = -50;
  }
}

// shots1 and shots4 are the expected endShots entries, indexed by colour number: 1 for the even,
// blue bowls and 4 for the odd, red ones.
struct CountCase {
  const char* name;
  float jx, jy;
  std::vector<Bowl> bowls;
  float shots1, shots4;
};

TEST(HeadEvaluation, CountsShotsByTheRules) {
  // Neighbouring cases often differ in one fact. With the jack at y 280, bowl 2 at y 300 is nearer
  // (20 against 30), yet red scores; mark the same bowl as a toucher and blue scores instead.
  const CountCase cases[] = {
      {"nearest 5, other side 6, own 7: one shot", 560, 50,
       {{1, 560, 55}, {2, 560, 44}, {3, 567, 50}}, 0, 1},
      {"all four nearer than any of the other side", 560, 50,
       {{1, 560, 53}, {3, 564, 50}, {5, 560, 44}, {7, 552, 50},
        {2, 560, 70}, {4, 585, 50}, {6, 560, 80}, {8, 525, 50}}, 0, 4},
      {"toucher in the ditch counts", 560, 20, {{2, 560, 10, true}, {1, 560, 35}}, 1, 0},
      {"non-toucher in the ditch never counts", 560, 14, {{2, 560, 12}, {1, 560, 29}}, 0, 1},
      {"short bowl is no shot", 560, 280, {{2, 560, 300}, {1, 560, 250}}, 0, 1},
      {"short toucher counts", 560, 280, {{2, 560, 300, true}, {1, 560, 250}}, 1, 0},
      {"opponent within 80 of the mat does not stop the count", 560, 240,
       {{1, 560, 245}, {2, 560, 250}, {3, 560, 255}}, 0, 2},
      {"opponent wholly outside the rink does not stop the count", 625, 50,
       {{2, 633, 50}, {1, 610, 50}, {3, 600, 50}}, 0, 2},
      {"a bowl partly over the side line is in play", 625, 50, {{2, 631, 50}, {1, 610, 50}}, 1, 0},
      {"opponent's toucher in the ditch does not stop the count", 560, 16,
       {{1, 560, 19}, {2, 560, 10, true}, {3, 560, 24}}, 0, 2},
      {"no bowl delivered: nobody holds shot", 560, 50, {}, 0, 0},
  };
  for (const CountCase& c : cases) {
    SCOPED_TRACE(c.name);
    layHead(c.jx, c.jy, c.bowls);
    evaluateHead();
    EXPECT_EQ(g.endShots[1], c.shots1);
    EXPECT_EQ(g.endShots[4], c.shots4);
    // The head counts as evaluated even in the case where no bowl was delivered.
    EXPECT_EQ(g.endScored, 1);
    float counted = 0;
    for (int b = 1; b <= 8; ++b) counted += g.objects[b].counted;
    // The flags on the bowls must add up to the shots, so a bowl flagged without scoring shows up
    // here.
    EXPECT_EQ(counted, c.shots1 + c.shots4);
  }
}

TEST(HeadEvaluation, RecordsWhatThePcNeeds) {
  layHead(560, 50, {{1, 560, 55}, {2, 560, 44}, {3, 567, 50}});
  evaluateHead();
  EXPECT_EQ(g.shotBowl, 1);
  EXPECT_FLOAT_EQ(g.shotBowlDist, 5);
  EXPECT_EQ(g.oppNearest, 2);
  EXPECT_EQ(g.oppNearestSide, 1);
  EXPECT_FLOAT_EQ(g.oppNearestDist, 6);
  // The expected value is the colour number the jack is laid with, not the 4 of the bowl holding
  // shot.
  EXPECT_EQ(g.shotSide, 15);
  EXPECT_EQ(g.jackInDitch, 0);

  // Jack in the ditch; the holding bowl in the ditch is counted but is not
  // the shot bowl on the green.
  layHead(560, 10, {{2, 560, 8, true}, {4, 560, 30}, {1, 560, 40}});
  // Distances from the jack are 2 for bowl 2, 20 for bowl 4 and 30 for bowl 1, so blue has two
  // shots before the red bowl stops the count.
  evaluateHead();
  EXPECT_EQ(g.jackInDitch, 1);
  EXPECT_EQ(g.endShots[1], 2);
  EXPECT_EQ(g.shotBowl, 4);
  EXPECT_EQ(g.oppNearest, 1);
}

TEST(HeadEvaluation, SortsNearestLastAndLeavesTheWaitAtZero) {
  // A fixed seed lays the same 200 heads on every run.
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> pos(0, 60);
  kxtest::freshGame();
  // In every fifth round bowls 5 to 8 all lie at y 50, each 10 from the jack, so the sort meets a
  // four-way tie.
  for (int round = 0; round < 200; ++round) {
    std::vector<Bowl> bowls;
    for (int b = 1; b <= 8; ++b) {
      // some equal distances too
      float dy = (round % 5 == 0 && b > 4) ? 10 : pos(rng);
      bowls.push_back({b, 560, 40 + dy});
    }
    // Laying the head resets the state, so the threshold is saved first and put back afterwards;
    // round 0 takes its value from the fresh game above.
    float threshold = g.sortThreshold;  // carried from the last round
    layHead(560, 40, bowls);
    g.sortThreshold = threshold;
    evaluateHead();
    std::vector<int> seen;
    for (int k = 1; k <= 8; ++k) {
      if (k < 8) {
        // Equal neighbours are allowed because of the ties.
        EXPECT_GE(g.scoringList[k][0], g.scoringList[k + 1][0]) << "round " << round;
      }
      seen.push_back(idx(g.scoringList[k][2]));
      EXPECT_EQ(g.scoringList[k][1], g.objects[seen.back()].colour);
    }
    std::sort(seen.begin(), seen.end());
    // Each bowl number must appear exactly once: the sort may neither drop nor duplicate a row.
    EXPECT_EQ(seen, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(g.idleSeconds, 0);
  }
}

TEST(HeadEvaluation, KeysOtherThanEscDuringTheSortAreLost) {
  layHead(560, 50, {{1, 560, 60}, {2, 560, 55}});
  // The key is queued before the sort starts, so an empty inkey afterwards shows that the sort
  // consumed it.
  ASSERT_TRUE(kx::automation::pressKey("x"));
  evaluateHead();
  EXPECT_EQ(kx::inkey(), "");
}

std::string rowText(int row, int col, int len) {
  std::string s;
  for (int c = col; c < col + len; ++c) {
    // A cell that reads 0 becomes a space, so the text keeps its full length and blanks can be
    // compared too.
    int ch = kx::screenChar(row, c);
    s += ch == 0 ? ' ' : static_cast<char>(ch);
  }
  return s;
}

TEST(JackOut, PastASidelineVoidsTheEnd) {
  const struct {
    float x;
    float out;
  } cases[] = {{630, 0}, {490, 0}, {631, 1}, {630.01f, 1}, {489.9f, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x);
    layHead(c.x, 50, {});
    g.jackOut = 0;
    jackOutTest();
    EXPECT_EQ(g.jackOut, c.out);
  }

  // Knocked out to 631 after the eighth bowl: shown, and no shots added.
  layHead(631, 50, {{1, 600, 50}, {3, 610, 50}});
  evaluateHead();
  // Red must hold shots here, or the zero totals checked below would prove nothing.
  ASSERT_EQ(g.endShots[4], 2);
  g.nextBowl = 10;
  g.lastDelivered = 8;
  // Six idle seconds with all bowls out would normally close the end, so it is the jack being out
  // that holds the totals at 0.
  g.idleSeconds = 6;
  g.anyMoving = 0;
  g.showHelpPrompt = 0;
  jackOutTest();
  EXPECT_EQ(rowText(1, 2, 33), "Jack is out! replay... (N)extend!");
  EXPECT_EQ(g.statusColour, 3);
  closeEnd();
  winTest();
  EXPECT_EQ(g.endOver, 0);
  EXPECT_EQ(g.endPhase, 1);
  EXPECT_EQ(g.gameTotal[1], 0);
  EXPECT_EQ(g.gameTotal[4], 0);
}

TEST(CloseEnd, AddsTheShotsOnceFiveQuietSecondsAfterTheLastBowl) {
  const struct {
    const char* name;
    float idle, nextBowl, endScored, demo, demoInEnd;
    float endOver, total4;
  } cases[] = {
      {"four seconds: not yet", 4, 10, 1, 0, 0, 0, 3},
      {"five seconds: closes", 5, 10, 1, 0, 0, 1, 5},
      {"a bowl still to come", 9, 8, 1, 0, 0, 0, 3},
      {"head not yet evaluated", 9, 10, 0, 0, 0, 0, 3},
      {"demo mode never scores", 5, 10, 1, 1, 1, 1, 3},
      {"nor an end demo mode was on in", 5, 10, 1, 0, 1, 1, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kxtest::freshGame();
    g.gameTotal[4] = 3;
    // An end that closes and scores takes red from 3 to 5; in demo mode it closes but the total
    // stays 3.
    g.endShots[4] = 2;
    g.idleSeconds = c.idle;
    g.nextBowl = c.nextBowl;
    g.endScored = c.endScored;
    g.demoMode = c.demo;
    g.demoInEnd = c.demoInEnd;
    closeEnd();
    EXPECT_EQ(g.endOver, c.endOver);
    EXPECT_EQ(g.gameTotal[4], c.total4);
    EXPECT_EQ(g.gameTotal[1], 0);
    // the same end never adds twice
    closeEnd();
    EXPECT_EQ(g.gameTotal[4], c.total4);
  }
}

// Reaching the score is not enough when level: 21:21 plays on, while 25:24 wins by one. A pending
// result is 1 for a human win and -1 for a PC win.
TEST(WinTest, FirstToTheScoreWithMoreThanTheOther) {
  const struct {
    float human, pc, endScore;
    float gameOver, pending;
    const char* winner;
  } cases[] = {
      {21, 21, 21, 0, 0, ""},
      {21, 20, 21, 1, 1, "!!! You win !!!"},
      {20, 21, 21, 1, -1, "!!! I win !!!"},
      {25, 24, 21, 1, 1, "!!! You win !!!"},
      {20, 19, 21, 0, 0, ""},
      {1, 0, 1, 1, 1, "!!! You win !!!"},
  };
  // Running each score with the PC on both colours shows that the winner follows pc_side and not a
  // fixed colour.
  for (float pcSide : {4.0f, 1.0f}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(testing::Message() << "pc " << pcSide << " " << c.human << ":" << c.pc);
      kxtest::freshGame();
      // These settings must follow freshGame, which reloads the shipped ones.
      g.set.pc_side = pcSide;
      g.set.end_score = c.endScore;
      g.gameTotal[idx(other(pcSide))] = c.human;
      g.gameTotal[idx(pcSide)] = c.pc;
      winTest();
      EXPECT_EQ(g.gameOver, c.gameOver);
      EXPECT_EQ(g.set.result_pending, c.pending);
      EXPECT_EQ(g.winnerText, c.winner);
    }
  }
}

}  // namespace
