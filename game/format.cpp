// The format in play. The standard format (to the target score, four bowls a
// player) is the game as it has always been: with it nothing here changes
// a value or writes a file.
#include "game/format.h"

#include "game/game.h"

GameFormat gameFormat;

namespace {

// What the file held when it was read: only a file read whole is written
// again by the game.
FormatFile formatFileState = FormatFile::Missing;
float endsPlayedInFile = 0;

}  // namespace

int lastBowl() {
  if constexpr (kLearn) return 8;
  return 2 * static_cast<int>(gameFormat.bowls);
}

void takeGameFormat() {
  if constexpr (kLearn) return;
  std::string why;
  formatFileState = readFormatFile(gameFormat, why);
  endsPlayedInFile = gameFormat.endsPlayed;
  if (!why.empty() && g.pendingNotice.empty())
    g.pendingNotice = std::string(kFormatFile) + " " + why + ": standard format";
}

bool ratedFormat() { return standardFormat(gameFormat); }

void noteFormatEnd() {
  if (gameFormat.ends > 0 && gameFormat.endsPlayed < kMostEndsPlayed) gameFormat.endsPlayed += 1;
}

void resetFormatEnds() { gameFormat.endsPlayed = 0; }

bool endsFormatWinTest() {
  if (gameFormat.ends == 0) return false;
  if (gameFormat.endsPlayed < gameFormat.ends) return true;
  const int pc = idx(g.set.pc_side);
  const int h = idx(other(g.set.pc_side));
  g.gameOver = 1;
  if (g.gameTotal[h] > g.gameTotal[pc]) {
    g.winnerText = "!!! You win !!!";
    g.set.result_pending = 1;
  } else if (g.gameTotal[pc] > g.gameTotal[h]) {
    g.winnerText = "!!! I win !!!";
    g.set.result_pending = -1;
  } else {
    g.winnerText = "!!! A drawn game !!!";
    g.set.result_pending = 0;
  }
  return true;
}

std::string keepFormatAtExit() {
  if constexpr (kLearn) return "";
  if (formatFileState != FormatFile::Read || gameFormat.endsPlayed == endsPlayedInFile) return "";
  if (writeFormatFile(gameFormat)) return "";
  return std::string("Could not save ") + kFormatFile + ": the ends played are not kept";
}

std::string notRatedText() {
  return "Not rated: only games to the score with 4 bowls a player are rated";
}
