// The learning edition's differences in the game core: status texts, keys,
// the jack keys and its way with the hand-off file.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "platform/automation.h"
#include "platform/files.h"
#include "tests/game/fixture.h"
#include "tests/support/handoff.h"

namespace {

std::string rowText(int row, int col, int len) {
  std::string s;
  for (int c = col; c < col + len; ++c) {
    int ch = kx::screenChar(row, c);
    s += ch == 0 ? ' ' : static_cast<char>(ch);
  }
  return s;
}

std::string fileText(const std::string& name) {
  std::ifstream f(name, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

void readyEnd() {
  kxtest::freshGame();
  kx::screen(0, 0);
  kx::cls();
  g.doubleEnd = 0;
  g.playStarted = 0;
  g.showHelpPrompt = 1;
  startEnd();
  g.anyMoving = 0;
  g.objects[0].speed = 0;
}

TEST(LearnStatus, BannerAfterTheFirstKeyTurnMessagesBefore) {
  readyEnd();
  g.set.vs_pc = 1;
  g.set.pc_side = 4;
  g.objects[1].colour = 1;
  showStatus();
  EXPECT_EQ(rowText(1, 2, 12), "Your bowl...");
  g.showHelpPrompt = 0;
  showStatus();
  EXPECT_EQ(rowText(1, 2, 43), "LEARNING AREA:   F3-NEXT F4-BACK ESC-EXIT  ");
  EXPECT_EQ(g.statusColour, 8);
  // later rules still override the banner
  g.nextBowl = 10;
  g.lastDelivered = 8;
  g.endOver = 1;
  showStatus();
  EXPECT_EQ(rowText(1, 2, 31), "End over! (N)extend (R)esetGame");
}

TEST(LearnStatus, GameCompleteAndExitPromptTexts) {
  readyEnd();
  g.showHelpPrompt = 0;
  g.nextBowl = 10;
  g.endOver = 1;
  g.gameOver = 1;
  g.resultSent = 1;  // already rated: no companion call
  g.winnerText = "!!! I win !!!";
  showStatus();
  EXPECT_EQ(g.statusText, "!!! I win !!! Game compleate, (R)esetGame? ");

  ASSERT_TRUE(kx::automation::pressKey("\x1b"));
  ASSERT_TRUE(kx::automation::pressKey("x"));
  mainLoopPass();
  EXPECT_EQ(rowText(13, 16, 31), " Press SPACE-BAR, to EXIT now. ");
}

TEST(LearnKeys, EAndOAreNoCommandsDSwitchesTheZoom) {
  readyEnd();
  g.doubleEnd = 0;
  g.playDirection = 1;
  g.passKey = "e";
  keyCommands();
  EXPECT_EQ(g.doubleEnd, 0);
  g.passKey = "o";
  keyCommands();
  EXPECT_EQ(g.playDirection, 1);
  g.passKey = "d";
  keyCommands();
  EXPECT_EQ(g.demoMode, 1);
  EXPECT_EQ(g.viewMode, 2);
  g.passKey = "d";
  keyCommands();
  EXPECT_EQ(g.demoMode, 0);
  EXPECT_EQ(g.viewMode, 0);
}

TEST(LearnLoop, NeverInTournamentMode) {
  readyEnd();
  g.set.tournament_mode = 1;
  mainLoopPass();
  EXPECT_EQ(g.set.tournament_mode, 0);
}

TEST(LearnLoop, JackKeysMoveTheJackBeforeTheFirstBowlOnly) {
  readyEnd();
  for (int i = 0; i < 3; ++i) mainLoopPass();
  const float x0 = g.objects[0].x;
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(kx::automation::pressKey("k"));
    mainLoopPass();
    mainLoopPass();
  }
  EXPECT_FLOAT_EQ(g.objects[0].x, x0 + 15);
  ASSERT_TRUE(kx::automation::pressKey("j"));
  mainLoopPass();
  EXPECT_FLOAT_EQ(g.objects[0].x, x0 + 10);
  // No limit: beyond the sideline the end is void.
  for (int i = 0; i < 14; ++i) {
    ASSERT_TRUE(kx::automation::pressKey("K"));
    mainLoopPass();
    mainLoopPass();
  }
  EXPECT_GT(g.objects[0].x, 630);
  mainLoopPass();
  EXPECT_EQ(g.jackOut, 1);

  readyEnd();
  for (int i = 0; i < 3; ++i) mainLoopPass();
  g.lastDelivered = 1;
  g.nextBowl = 2;
  const float x1 = g.objects[0].x;
  ASSERT_TRUE(kx::automation::pressKey("k"));
  mainLoopPass();
  ASSERT_TRUE(kx::automation::pressKey("j"));
  mainLoopPass();
  EXPECT_EQ(g.objects[0].x, x1);
}

TEST(LearnHandOff, KeepsItsOwnScenePositionAndScores) {
  readyEnd();
  g.set.scene_offset = 3;
  g.set.start_count = 2;
  g.gameTotal[1] = 4;
  g.gameTotal[4] = 6;
  // the play edition's game: its scene, its run, its score, its end score
  const HandOffRecord playRecord = kxtest::handOffRecord({{"scene_offset", 9}, {"start_count", 11}, {"score_side1", 7},
                                                          {"score_side4", 8}, {"end_score", 15}, {"tournament_mode", 1}});
  const std::string played = kxtest::handOffText(playRecord);
  ASSERT_TRUE(writeHandOffFile(playRecord));
  ASSERT_TRUE(readHandOff());
  EXPECT_EQ(g.playSceneOffset, 9);
  EXPECT_EQ(g.playStartCount, 11);
  EXPECT_EQ(g.playScoreSide1, 7);
  EXPECT_EQ(g.playScoreSide4, 8);
  EXPECT_EQ(g.gameTotal[1], 4);
  EXPECT_EQ(g.gameTotal[4], 6);
  EXPECT_EQ(g.set.end_score, 15);
  // written back at once: the lesson plays out of tournament mode, but the
  // play edition's fields 4, 7, 8, 9 and 28 go back as read; the lesson
  // stays where it was.
  EXPECT_EQ(g.set.tournament_mode, 0);
  EXPECT_EQ(g.set.scene_offset, 3);
  EXPECT_EQ(fileText("KXMENU.TMP"), played);

  // the lesson's own mode, sides, result and wandering wind never reach the file
  g.set.scene_offset = 5;
  g.set.tournament_mode = 1;
  g.set.pc_side = 1;
  g.set.vs_pc = 0;
  g.set.result_pending = 1;
  g.set.wind_direction = playRecord.wind_direction < 180 ? 319 : 142;
  g.set.wind_now = playRecord.wind_now + 1.5f;
  writeHandOff();
  EXPECT_EQ(g.set.scene_offset, 5);
  EXPECT_EQ(g.set.tournament_mode, 0);
  EXPECT_EQ(fileText("KXMENU.TMP"), played);
  // and reading a record back keeps the lesson's sides
  ASSERT_TRUE(readHandOff());
  EXPECT_EQ(g.set.pc_side, 1);
  EXPECT_EQ(g.set.vs_pc, 0);
  kx::deleteFile("KXMENU.TMP");
}

}  // namespace
