// The information line: the status rules in their order, their texts and
// colours, the game-complete message, the score line and the end's shots.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/numform.h"
#include "tests/game/fixture.h"

namespace {

std::string rowText(int col, int len) {
  std::string s;
  for (int c = col; c < col + len; ++c) {
    int ch = kx::screenChar(1, c);
    s += ch == 0 ? ' ' : static_cast<char>(ch);
  }
  return s;
}

std::string statusOnScreen() {
  std::string s = rowText(2, 44);
  return s.substr(0, s.find_last_not_of(' ') + 1);
}

// An end with `out` bowls delivered and nothing moving; odd bowls are red.
void quietEnd(int out) {
  kxtest::freshGame();
  kx::screen(0, 0);
  kx::cls();
  for (int b = 1; b <= 9; ++b) g.objects[b].colour = (b % 2 == 1) ? 4 : 1;
  g.objects[0].colour = 15;
  g.lastDelivered = static_cast<float>(out);
  g.nextBowl = out >= 8 ? 10.0f : static_cast<float>(out + 1);
  g.anyMoving = 0;
  g.showHelpPrompt = 0;
}

TEST(StatusLine, F1PromptBeforeTheFirstKeyWhoeverBowls) {
  const struct {
    float vsPc, pcSide;
    int out;
  } cases[] = {{1, 4, 0}, {1, 1, 0}, {1, 4, 1}, {0, 4, 0}, {0, 1, 3}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "vs_pc " << c.vsPc << " pc_side " << c.pcSide << " out "
                                    << c.out);
    quietEnd(c.out);
    g.set.vs_pc = c.vsPc;
    g.set.pc_side = c.pcSide;
    g.showHelpPrompt = 1;
    showStatus();
    EXPECT_EQ(statusOnScreen(), "Press [ F1 ] for HELP and instructions");
    EXPECT_EQ(g.statusColour, 15);
  }
}

TEST(StatusLine, TurnMessagesAndTheirColours) {
  const struct {
    float vsPc, pcSide;
    int out;
    const char* text;
    float colour;
  } cases[] = {
      // bowl 1 red: with the PC red it goes first
      {1, 4, 0, "Ok, I'll go first", 4},
      {1, 1, 0, "Your bowl...", 4},
      {1, 4, 1, "Your bowl...", 1},
      {0, 4, 0, "Player-2, Your turn", 4},
      {0, 4, 1, "Player-1, Your turn", 1},
      {0, 4, 2, "Player-2, Your turn", 4},
      {0, 1, 2, "Player-1, Your turn", 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    quietEnd(c.out);
    g.set.vs_pc = c.vsPc;
    g.set.pc_side = c.pcSide;
    showStatus();
    EXPECT_EQ(statusOnScreen(), c.text);
    EXPECT_EQ(g.statusColour, c.colour);
  }
  // The PC's turn later in the end shows the remark of the end.
  quietEnd(2);
  g.pcRemarkIndex = 7;
  showStatus();
  EXPECT_EQ(g.statusText, g.pcRemarks[7].substr(0, 43));
  EXPECT_EQ(g.statusColour, 4);
}

TEST(StatusLine, LaterRulesOverrideEarlierOnes) {
  quietEnd(8);
  showStatus();
  EXPECT_EQ(statusOnScreen(), "Calculating Final score...");
  EXPECT_EQ(g.statusColour, 3);

  g.endOver = 1;
  showStatus();
  EXPECT_EQ(statusOnScreen(), "End over! (N)extend (R)esetGame");
  EXPECT_EQ(g.playStarted, 1);

  // With the jack out after the eighth bowl.
  quietEnd(8);
  g.jackOut = 1;
  showStatus();
  EXPECT_EQ(statusOnScreen(), "Jack is out! replay... (N)extend!");
  EXPECT_EQ(g.statusColour, 3);

  // Demo mode: the last text stays until all bowls are out.
  quietEnd(3);
  g.demoMode = 1;
  g.statusText = "earlier text";
  showStatus();
  EXPECT_EQ(g.statusText, "earlier text");
  quietEnd(8);
  g.demoMode = 1;
  showStatus();
  EXPECT_EQ(statusOnScreen(), "Demo mode, Type [d] To turn mode, On/Off.");
}

TEST(StatusLine, ScoreLineWhileRollingOrAfterAnAimKey) {
  for (int variant = 0; variant < 2; ++variant) {
    quietEnd(2);
    if (variant == 0) g.aimShowSeconds = 5;
    else g.anyMoving = 1;
    g.gameTotal[1] = 7;
    g.gameTotal[4] = 12;
    showStatus();
    EXPECT_EQ(rowText(2, 2), " 7");
    EXPECT_EQ(rowText(6, 2), "12");
    EXPECT_EQ(rowText(10, 5), "Total");
  }
  // Once the end is over the status rules apply again.
  quietEnd(8);
  g.aimShowSeconds = 5;
  g.endOver = 1;
  showStatus();
  EXPECT_EQ(statusOnScreen(), "End over! (N)extend (R)esetGame");
}

TEST(StatusLine, GameCompleteMessages) {
  const struct {
    const char* winner;
    const char* shown;
  } cases[] = {
      {"!!! You win !!!", "!!! You win !!! Game complete, (R)esetGame."},
      {"!!! I win !!!", "!!! I win !!! Game complete, (R)esetGame. "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.winner);
    quietEnd(8);
    g.endOver = 1;
    g.gameOver = 1;
    g.set.vs_pc = 0;  // two players: nothing to rate
    g.set.result_pending = 1;
    g.winnerText = c.winner;
    showStatus();
    EXPECT_EQ(g.statusText, c.shown);
    EXPECT_EQ(rowText(2, 44), std::string(c.shown) + std::string(44 - strlen(c.shown), ' '));
    EXPECT_EQ(g.set.result_pending, 0);
    EXPECT_EQ(g.resultSent, 1);
  }
  EXPECT_EQ(strlen(cases[0].shown), 43u);
  EXPECT_EQ(strlen(cases[1].shown), 42u);
}

TEST(PrintStatus, CutsAt43AndPrintsNothingWhenEmpty) {
  quietEnd(1);
  g.statusText = std::string(50, 'x');
  g.statusColour = 4;
  printStatus();
  EXPECT_EQ(g.statusText.size(), 43u);
  EXPECT_EQ(rowText(2, 44), std::string(43, 'x') + " ");
  g.statusText.clear();
  printStatus();
  EXPECT_EQ(rowText(2, 43), std::string(43, 'x'));
}

TEST(ScoreLine, AimReadOutModeMarksAndClock) {
  const struct {
    float aim, error, tournament, doubleEnd;
    const char* readout;
    int mode, ends;
  } cases[] = {
      {90, 0, 0, 0, "0.00m ", 158, 252},
      {91, 0, 1, 1, "0.31m ", 159, 253},
      {94, 0, 0, 1, "1.25m ", 158, 253},
      {90, 3.2f, 1, 0, "1.00m ", 159, 252},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.readout);
    quietEnd(1);
    g.aimAngle = c.aim;
    g.aimError = c.error;
    g.set.tournament_mode = c.tournament;
    g.doubleEnd = c.doubleEnd;
    showScoreLine();
    EXPECT_EQ(rowText(24, 6), c.readout);
    EXPECT_EQ(kx::screenChar(1, 30), c.mode);
    EXPECT_EQ(kx::screenChar(1, 31), c.ends);
    EXPECT_EQ(rowText(33, 5), kx::timeText().substr(0, 5));
    EXPECT_EQ(rowText(2, 2), " 0");
    EXPECT_EQ(rowText(6, 2), " 0");
  }
}

TEST(EndShots, ScoreAndBothSidesShots) {
  quietEnd(4);
  g.endShots[1] = 3;
  g.endShots[4] = 0;
  showEndShots();
  EXPECT_EQ(rowText(46, 5), "Score");
  EXPECT_EQ(rowText(53, 2), " 3");
  EXPECT_EQ(rowText(57, 2), " 0");
}

// With the end over, void or the game won, the message fills the line where
// the score line shows the totals: the score area shows them instead.
TEST(EndShots, TheTotalsWhenNoEndIsInPlay) {
  const struct {
    const char* name;
    float endOver, jackOut, gameOver;
    const char* shown;
  } cases[] = {
      {"in play", 0, 0, 0, "Score   2   1"},
      {"end over", 1, 0, 0, "Total  12  19"},
      {"jack out", 0, 1, 0, "Total  12  19"},
      {"game won mid-end", 0, 0, 1, "Total  12  19"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    quietEnd(8);
    g.endShots[1] = 2, g.endShots[4] = 1;
    g.gameTotal[1] = 12, g.gameTotal[4] = 19;
    g.endOver = c.endOver, g.jackOut = c.jackOut, g.gameOver = c.gameOver;
    showEndShots();
    EXPECT_EQ(rowText(46, 13), c.shown);
  }
}

// The shot-type label (column 22 on) never covers a message: beside a short
// one it stays, a long one gives it the line alone for three seconds, and
// then the message comes back. Said again meanwhile (a won game says it every
// pass), the same message leaves the label; a new one takes the line.
TEST(ShotLabel, NeverPrintedOverAMessage) {
  auto enter = [] {
    g.passKey = "\r";
    keyCommands();
  };
  quietEnd(3);
  g.statusText = "Your bowl...";
  printStatus();
  enter();
  EXPECT_EQ(statusOnScreen(), "Your bowl..." + std::string(12, ' ') + "[ DRIVE ]");
  EXPECT_EQ(g.shotLabelSeconds, 0);

  // The label's bracket falls in column 26.
  const std::string alone = std::string(24, ' ') + "[ NORMAL ]";
  g.statusText = "End over! (N)extend (R)esetGame";
  printStatus();
  enter();
  EXPECT_EQ(statusOnScreen(), alone);
  g.statusText = "End over! (N)extend (R)esetGame";
  printStatus();
  EXPECT_EQ(statusOnScreen(), alone) << "the same message again";
  g.endOver = 1;
  for (int second = 1; second <= 2; ++second) shotLabelTick();
  EXPECT_EQ(statusOnScreen(), alone);
  shotLabelTick();
  EXPECT_EQ(statusOnScreen(), "End over! (N)extend (R)esetGame");

  enter();
  g.statusText = "Jack is out! replay... (N)extend!";
  printStatus();
  EXPECT_EQ(statusOnScreen(), "Jack is out! replay... (N)extend!") << "news takes the line";
  EXPECT_EQ(g.shotLabelSeconds, 0);

  // Over the score line the label takes the read-outs' place as always.
  g.anyMoving = 1;
  g.endOver = 0;
  showStatus();
  enter();
  EXPECT_EQ(rowText(22, 16), "    [ NORMAL ]  ");
  EXPECT_EQ(rowText(10, 5), "Total");
  EXPECT_EQ(g.shotLabelSeconds, 0);
}

}  // namespace
