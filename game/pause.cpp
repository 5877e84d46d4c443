// The pause: "p" stops the game where it stands until "p" comes again. No
// pass runs meanwhile, so nothing moves, the wind and the clock's seconds
// do not tick, the computer does not bowl and no sound is made; only the
// frames go on, so the window stays drawn and a close is still heard.
#include <cctype>
#include <string>

#include "game/game.h"
#include "platform/keys.h"
#include "platform/platform.h"

namespace {

// Where the exit prompt stands, and as wide, so that either covers the
// other whole.
constexpr int kPauseRow = 13, kPauseColumn = 16;
const std::string kPausedText = "     PAUSED, (P) to play on    ";

std::string lowered(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

void showPaused() {
  kx::color(3);
  kx::locate(kPauseRow, kPauseColumn);
  kx::print(kPausedText);
}

// A sound already started stops with the game: the speaker is silenced and
// the FM chip's note let go (every effect sets its frequency anew).
void silence() {
  if (g.set.sound_system == 2) kx::tone(0, 0);
  if (g.set.sound_system == 1) kx::fmWrite(0xB0, 0);
}

}  // namespace

bool pauseKey(const std::string& key) { return key == "p"; }

void pauseGame() {
  silence();
  const int colour = kx::textColor(), row = kx::cursorRow(), col = kx::cursorCol();
  // The picture under the message comes back as it was: the 3-D view is
  // only drawn again where something changes.
  const float x1 = (kPauseColumn - 1) * 8.0f, y1 = (kPauseRow - 1) * 14.0f;
  kx::Block under;
  kx::getBlock(x1, y1, x1 + 8.0f * kPausedText.size() - 1, y1 + 13, under);
  showPaused();
  for (;;) {
    kx::waitFrame();
    if (kx::closeRequested()) exitGame();
    const std::string key = lowered(kx::inkey());
    if (pauseKey(key)) break;
    // ESC still offers to leave; any other key there stays paused
    if (key == kx::key::Esc) {
      exitPrompt();
      showPaused();
    }
  }
  // the cells hold blanks again, the pixels what was under them
  kx::locate(kPauseRow, kPauseColumn);
  kx::print(std::string(kPausedText.size(), ' '));
  kx::putBlock(x1, y1, under);
  kx::color(colour);
  kx::locate(row, col);
}
