// The tournament rating: a level part from the computer's handicap, a
// settings part from the rows that make the computer stronger or the game
// harder, and a bonus for the margin of the win.
//
// The long constants are double precision, and the running sum is stored in
// single precision after every item, so the tenths come out the same in
// every copy; 1.7214 and the 0.1 of the bonus are single-precision constants.
#include "menu/menu.h"
#include "platform/numform.h"
#include "platform/platform.h"

// Falls by about 50 for each point of handicap: 0 gives 500.01, 4 gives 300.01, 10 gives 0, and
// above 10 the part turns negative.
float levelPart(float pcHandicap) {
  return static_cast<float>(50.001023113 * (10 - pcHandicap));
}

// Takes values as the table shows them, so row 16 must be wind in km/h, not the record's tens.
// Rows left out here, such as 11, do not affect the rating.
float settingsPart(const SettingsTable& t) {
  auto row = [&t](int r) { return t[r].value; };
  // The player's accuracy lowers the sum one for one, while the computer's raises it twofold: 98
  // and 98 give 1.99 + 196.02 = 198.01.
  float sum = static_cast<float>((99.98989999999 - row(14)) + 2.0002001 * row(15));
  // The three percentages of the computer's aggressive shots count only together, and the steps
  // below add up. 25 + 45 + 30 = 100 earns 150.03, a sum of 201 earns 200.03, and exactly 99 earns
  // nothing.
  const float s = row(8) + row(7) + row(9);
  if (s > 99) sum = static_cast<float>(sum + 150.02532302);
  if (s > 150) sum = sum + 25.0f;
  if (s > 200) sum = sum + 25.0f;
  if (row(13) == 160) sum = static_cast<float>(sum + 100.21562345212);
  const float wind = 0.5f * 1.7214f * row(16);
  sum = static_cast<float>(sum + 5.0034001 * row(10) + wind);
  sum = static_cast<float>(sum + 0.5000021 * row(12));
  return sum;
}

// Any pc_side other than 1 means side 4; ownScore must stay the exact mirror of this test.
float computerScore(const HandOffRecord& r) {
  return r.pc_side == 1 ? r.score_side1 : r.score_side4;
}

float ownScore(const HandOffRecord& r) {
  return r.pc_side == 1 ? r.score_side4 : r.score_side1;
}

// A draw or a loss gives 0. Otherwise the bonus follows the ratio of the scores, not their
// difference: 21 to 10 gives 5.01 * 21.1 / 10.1, about 10.47.
float winBonus(const HandOffRecord& r) {
  const float own = ownScore(r);
  const float pc = computerScore(r);
  float bonus = 0;
  if (pc < own) {
    bonus = static_cast<float>(5.0100032 * (0.1f + own) / (0.1f + pc));
    // A win to nil gets a fixed 115.33, because the ratio would explode over a divisor of 0.1: 21
    // to 0 would give about 1057.
    if (pc == 0) bonus = static_cast<float>(5.01450132 * 23);
  }
  return bonus;
}

// Only an end score of 21 lets the three parts count; any other starts from a flat 100. With no
// result pending, 126.76 is added on top, so a game to another score shows 226.76.
float possibleRating(const SettingsTable& t, float level, float settings,
                     float bonus, float resultPending) {
  float a = 100;
  if (t[kEndScoreRow].value == 21) a = settings + level + bonus;
  const double b = resultPending == 0 ? 5.51110132 * 23 : 0;
  return static_cast<float>(a + b);
}

// The possible rating comes last because it is built from the three parts stored just before it.
// The settings part reads the table, so edits there count before they are saved.
void recomputeRating() {
  menu.level = levelPart(menu.rec.pc_handicap);
  menu.settings = settingsPart(menu.table);
  menu.bonus = winBonus(menu.rec);
  menu.possible = possibleRating(menu.table, menu.level, menu.settings,
                                 menu.bonus, menu.rec.result_pending);
}

// Expects menu.rec and menu.table to be loaded. The sum first counts as a practice rating, and
// becomes a tournament rating only if the mode is on, the game was against the computer and the
// player won.
void ratePendingResult() {
  recomputeRating();
  const HandOffRecord& r = menu.rec;
  const float sum = menu.settings + menu.level + menu.bonus;
  menu.practiceRating = sum;
  if (r.tournament_mode != 0 && computerScore(r) < ownScore(r) && r.vs_pc == 1) {
    menu.newRating = sum;
    // One result is never both kinds of rating, so the practice value set above is taken back.
    menu.practiceRating = 0;
    menu.ratedNow = true;
    kx::replayNote("rating " + kx::writeForm(sum));
  }
  // Stands outside the test above, so in tournament mode a newRating already held can also raise
  // the best. It never lowers it, and recordToWrite later stores it.
  if (r.tournament_mode != 0 && menu.newRating > menu.displayedBest)
    menu.displayedBest = menu.newRating;
}

void showInfoPage() {
  drawFrame(" TOURNAMENT INFO - FOR ADVANCED USERS                          K-X LAWN BOWLS ",
            196, false);
  static const struct {
    int row;
    const char* text;
  } lines[] = {
      {4, "Use < 0 > for practice mode.... and < 1 > for tournament mode."},
      {6, "If tournament mode is selected, most game settings will be locked"},
      {7, "Until Practice mode is re-selected... At the end of a tournament"},
      {8, "game, you will receive a rating. This rating places you in the"},
      {9, "KX-World Ladder. Your rating is calculated depending, on how well"},
      {10, "you beat the PC-player, And the skills you gave them to win..."},
      {11, "--> Once a game is completed and your rank and ratings are calculated,"},
      {12, "any new WORLD / BEST ratings will be saved. ( KX-best.txt is new to 2.42 )"},
      {13, "The KX-best.txt is only updated when you beat your personal best score."},
      {14, "This file can be copied at ANYTIME and can be uploaded to any official"},
      {15, "du-viviz tournament website, for confirmation , E.g. the RU-roziz adeve."},
      {16, "While, the KX-world.txt file is only updated each time you achieve a new "},
      {17, "rank and this file MUST be copied at the end of each tournament, to be valid."},
      {18, "Both are ok, and must be copied and renamed to your name, before uploading."},
  };
  kx::color(7);
  for (const auto& l : lines) {
    kx::locate(l.row, 3);
    kx::print(l.text);
  }
  static const struct {
    int row;
    const char* marker;
    const char* text;
  } markers[] = {
      {20, "+", "   if these settings are increased, you will increase your maximum rating."},
      {21, "-", "   if these settings are decreased, you will increase your maximum rating."},
      {22, "*", "   if all these settings Combined, are > then 99, you will get a Bonus."},
      {23, "≈", "   if these settings are equal to suggested Settings, you will get a Bonus."},
  };
  for (const auto& m : markers) {
    kx::locate(m.row, 3);
    kx::color(6);
    // The last marker takes several bytes in UTF-8, so it must become a single code page 437
    // character to fill one screen cell.
    kx::print(kx::cp437(m.marker));
    kx::color(7);
    kx::print(m.text);
  }
  kx::waitKey();
  // The page has drawn over the editor, so its frame is put back once a key is pressed.
  drawEditorFrame();
}
