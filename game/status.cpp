// The information line, text row 1: a status message in the colour of whose
// turn it is, or the score line with the totals, aim read-out, mode marks
// and clock; the shots of the end on its right, or the game's totals while
// no end is in play. Nothing is ever printed over the characters of another
// text: each text replaces the line, or goes where the line is blank.
#include <string>

#include "game/format.h"
#include "game/game.h"
#include "game/stats.h"
#include "platform/numform.h"

namespace {

constexpr size_t kStatusWidth = 43;
const std::string kBlankLine(44, ' ');
// The shot-type label from column 22: a message of up to 20 characters
// (columns 2-21) leaves it room.
constexpr int kLabelColumn = 22;
constexpr size_t kRoomBeforeLabel = kLabelColumn - 2;
constexpr float kLabelSeconds = 3;

void printAt(int row, int col, int colour, const std::string& text) {
  kx::color(colour);
  kx::locate(row, col);
  kx::print(text);
}

// The game is won: hand a win against the PC to kxmenu once, then say so.
void gameCompleteStep() {
  // a game in another format than the standard one is not rated
  const bool unrated = g.set.result_pending == 1 && g.set.vs_pc == 1 && g.resultSent == 0 && !ratedFormat();
  rateWonGame();
  // once, after the rating: the game's story on a screen of its own
  if (g.resultSent == 0) finishGameStats(unrated ? notRatedText() : "");
  // kept (docs/KEPT.md): "compleate" is the learning edition's own spelling
  g.statusText =
      g.winnerText + (kLearn ? " Game compleate, (R)esetGame? " : " Game complete, (R)esetGame. ");
  printStatus();
  g.set.result_pending = 0;
  g.resultSent = 1;
}

}  // namespace

void showStatus() {
  const int nb = idx(g.nextBowl);
  // a running bowl shows the score line, the last one of the end too
  if (((g.aimShowSeconds > 0 && g.nextBowl <= lastBowl()) || g.anyMoving == 1) && g.endOver == 0) {
    showScoreLine();
    return;
  }
  const bool bowlsLeft = g.nextBowl <= lastBowl();
  const bool pcNext = g.objects[nb].colour == g.set.pc_side;
  if (g.demoMode == 0 && bowlsLeft && !pcNext) {
    g.statusText = g.set.vs_pc == 0 ? "Player-1, Your turn" : "Your bowl...";
    g.statusColour = other(g.set.pc_side);
  }
  if (g.demoMode == 0 && bowlsLeft && pcNext) {
    int remark = idx(g.pcRemarkIndex);
    if (remark < 0 || remark >= static_cast<int>(g.pcRemarks.size())) remark = 0;
    g.statusText = g.set.vs_pc == 0 ? "Player-2, Your turn" : g.pcRemarks[remark];
    g.statusColour = g.set.pc_side;
  }
  if (g.demoMode == 0 && g.lastDelivered == 0 && pcNext && g.set.vs_pc == 1) {
    g.statusText = "Ok, I'll go first";
    g.statusColour = g.set.pc_side;
  }
  if constexpr (kLearn) {
    if (g.showHelpPrompt == 0) {
      g.statusText = "LEARNING AREA:   F3-NEXT F4-BACK ESC-EXIT  ";
      g.statusColour = 8;
    }
  } else if (g.showHelpPrompt == 1) {
    g.statusText = "Press [ F1 ] for HELP and instructions";
    g.statusColour = 15;
  }
  // The settings had to be reset at start: say so until the first key.
  if (!g.pendingNotice.empty() && g.showHelpPrompt == 1) {
    g.statusText = g.pendingNotice;
    g.statusColour = 15;
  }
  if (g.endOver == 0 && !bowlsLeft && g.anyMoving == 0) {
    g.statusText = g.demoMode == 1 ? "Demo mode, Type [d] To turn mode, On/Off."
                                   : "Calculating Final score... ";
    g.statusColour = 3;
  }
  if (g.endOver == 1) {
    g.statusText = "End over! (N)extend (R)esetGame";
    g.statusColour = 3;
    g.playStarted = 1;
  }
  if (g.jackOut == 1) g.statusText = "Jack is out! replay... (N)extend!";
  if (g.gameOver == 1) gameCompleteStep();
  printStatus();
}

void printStatus() {
  if (g.statusText.size() > kStatusWidth) g.statusText.resize(kStatusWidth);
  if (g.statusText.empty()) return;
  // The message the shot-type label stands in for is said again on many
  // passes (game over, the refresh at nine quiet seconds): the label stays.
  if (g.shotLabelSeconds > 0 && g.statusText == g.shownMessage) return;
  printAt(1, 2, idx(g.statusColour), kBlankLine);
  printAt(1, 2, idx(g.statusColour), g.statusText);
  g.shownMessage = g.statusText;
  g.shownColour = g.statusColour;
  g.shotLabelSeconds = 0;
  drawMessageFrame();
}

void showScoreLine() {
  kx::locate(1, 2);
  kx::print(kBlankLine);
  std::string marks = kx::usingForm("#.##", (g.aimError + g.aimAngle - 90) / 3.2f) + "m ";
  marks += static_cast<char>(158 + idx(g.set.tournament_mode));
  marks += static_cast<char>(252 + idx(g.doubleEnd));
  printAt(1, 24, 8, marks);
  kx::locate(1, 33);
  kx::print(kx::timeText().substr(0, 5));
  printAt(1, 10, 3, "Total");
  printAt(1, 2, 1, kx::usingForm("##", g.gameTotal[1]));
  printAt(1, 6, 4, kx::usingForm("##", g.gameTotal[4]));
  g.shownMessage.clear();
  g.shotLabelSeconds = 0;
  drawMessageFrame();
}

// The end's shots; once the end is over, void or the game won, the message
// fills the line where the score line would show the totals, so they go here.
void showEndShots() {
  const bool noEndInPlay = g.endOver == 1 || g.jackOut == 1 || g.gameOver == 1;
  const auto& shots = noEndInPlay ? g.gameTotal : g.endShots;
  printAt(1, 46, 3, noEndInPlay ? "Total" : "Score");
  printAt(1, 53, 1, kx::usingForm("##", shots[1]));
  printAt(1, 57, 4, kx::usingForm("##", shots[4]));
  drawMessageFrame();
}

// ENTER has just printed the shot-type label at column 22. Over the score
// line's read-outs, or beside a short message, it stays there. A longer
// message is not printed over: the label stands alone on the line for a few
// seconds, and then the message comes back.
void showShotLabel() {
  if (g.shotLabelSeconds == 0 && g.shownMessage.size() <= kRoomBeforeLabel) return;
  printAt(1, 2, 3, kBlankLine);
  printAt(1, kLabelColumn, 3, "    [ " + g.shotLabels[idx(g.shotType)] + " ]   ");
  drawMessageFrame();
  g.shotLabelSeconds = kLabelSeconds;
}

// The message the label stood in for is shown again, unless the status
// rules now give another (statusText keeps the old one where none applies).
void shotLabelTick() {
  if (g.shotLabelSeconds <= 0) return;
  g.shotLabelSeconds -= 1;
  if (g.shotLabelSeconds > 0) return;
  g.statusText = g.shownMessage;
  g.statusColour = g.shownColour;
  showStatus();
}
