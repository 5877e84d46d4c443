// The game's format (contract/game_format.h) in the editor: F opens a page
// of its own with its two rows, and the editor's screen names the format
// below its key bar whenever it is not the standard one. A change is saved
// with the editor's SAVE ALL CHANGES, and ESC forgets it, as with the rows
// of the table; an unchanged format writes nothing.
#include <cctype>
#include <cerrno>
#include <string>

#include "contract/game_format.h"
#include "menu/menu.h"
#include "platform/keys.h"
#include "platform/numform.h"
#include "platform/platform.h"

namespace {

GameFormat edited;
GameFormat atStart;
bool shownOnEditor = false;

struct FormatRow {
  const char* label;
  float GameFormat::*value;
  float lowest, highest;
  const char* help;
};

// clang-format off
const FormatRow kFormatRows[] = {
  {" 1, GAME OVER AFTER ENDS       0 - 99    0=PLAY TO THE SCORE ", &GameFormat::ends, 0, kMostEnds,
   "Sets the ends of a game. 0 plays to the END GAME AT SCORE of the settings."},
  {" 2, BOWLS A PLAYER             2 - 4     4=TOURNAMENTS       ", &GameFormat::bowls, kFewestBowls, kMostBowls,
   "Sets the bowls each player bowls in an end: 2 pairs, 3 triples, 4 singles."},
};
// clang-format on
constexpr int kFormatRowCount = 2;
constexpr int kFirstRow = 5;

void printAt(int row, int col, int attr, const std::string& text) {
  kx::color(attr);
  kx::locate(row, col);
  kx::print(text);
}

void drawFormatPage(int selected) {
  drawFrame(" GAME FORMAT                                                   K-X LAWN BOWLS ");
  for (int i = 0; i < kFormatRowCount; ++i) {
    const bool on = i + 1 == selected;
    printAt(kFirstRow + i, 2, on ? 7 : 8, kFormatRows[i].label);
    printAt(kFirstRow + i, 64, on ? 7 : 6,
            kx::usingForm(" ##############", edited.*kFormatRows[i].value));
  }
  printAt(9, 3, 7, "The game is " + formatWords(edited) + ".");
  printAt(11, 3, 7, "Only games to the score with 4 bowls a player are rated: a won game in");
  printAt(12, 3, 7, "another format is played and kept in the statistics, but not rated.");
  printAt(23, 2, 2, kFormatRows[selected - 1].help);
  static const struct {
    const char* text;
    int attr;
  } pieces[] = {{" ESC", 7},      {"/", 8},
                {"ENTER", 7},     {"-BACK ", 8},
                {"\x18", 7},      {"-UP ", 8},
                {"\x19", 7},      {"-DOWN ", 8},
                {"\x1b \x1a", 7}, {"-CHANGE    SAVE ALL CHANGES ON THE SETTINGS PAGE", 8}};
  kx::locate(24, 2);
  for (const auto& p : pieces) {
    kx::color(p.attr);
    kx::print(p.text);
  }
}

// One step up or down, within the row's range.
void step(int selected, float by) {
  const FormatRow& row = kFormatRows[selected - 1];
  const float v = edited.*row.value + by;
  if (v >= row.lowest && v <= row.highest) edited.*row.value = v;
}

}  // namespace

void loadFormat() {
  std::string why;
  const FormatFile state = readFormatFile(edited, why);
  // One that is there but cannot be read is never saved over.
  if (state == FormatFile::Unreadable) noteUnreadable(kFormatFile);
  atStart = edited;
  // A damaged file counts as changed: saving puts a good one in its place.
  if (state == FormatFile::Damaged) atStart.ends = -1;
}

void formatPage() {
  int selected = 1;
  for (;;) {
    drawFormatPage(selected);
    const std::string key = kx::waitKey();
    // ENTER and ESC both go back: the changes stand until the settings are
    // saved or forgotten there
    if (key == kx::key::Esc || key == kx::key::Enter || kx::closeRequested()) break;
    if (key == kx::key::Up && selected > 1) selected -= 1;
    if (key == kx::key::Down && selected < kFormatRowCount) selected += 1;
    if (key == kx::key::Right || key == "+") step(selected, 1);
    if (key == kx::key::Left || key == "-") step(selected, -1);
  }
  drawEditorFrame();
  shownOnEditor = false;
}

void drawFormatLine() {
  if (standardFormat(edited)) {
    if (shownOnEditor) printAt(25, 2, 8, std::string(78, ' '));
    shownOnEditor = false;
    return;
  }
  std::string text = " FORMAT: " + formatWords(edited) + " - not rated   [F]-FORMAT";
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  printAt(25, 2, 6, text);
  shownOnEditor = true;
}

bool saveFormat() {
  if (edited.ends == atStart.ends && edited.bowls == atStart.bowls) return true;
  if (!maySave(kFormatFile)) return false;
  errno = 0;
  return noteSave(writeFormatFile(edited), kFormatFile);
}
