// The settings editor: the table on the screen, the selection bar, number
// entry, the tournament lock, and the four ways kxmenu ends.
//
// The loop never waits: each pass reads a key without waiting, redraws the
// whole screen and then acts on the key, paced by one console frame.
#include <algorithm>
#include <cerrno>
#include <string>

#include "menu/menu.h"
#include "menu/presets.h"
#include "platform/keys.h"
#include "platform/numform.h"
#include "platform/platform.h"

MenuState menu;

namespace {

std::string trimmed(const std::string& s) {
  size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return "";
  size_t b = s.find_last_not_of(' ');
  return s.substr(a, b - a + 1);
}

// Number as text without its leading blank.
std::string bare(float v) {
  std::string s = kx::numToText(v);
  if (!s.empty() && s[0] == ' ') s.erase(0, 1);
  return s;
}

void printAt(int row, int col, int attr, const std::string& text) {
  kx::color(attr);
  kx::locate(row, col);
  kx::print(text);
}

void drawTableRows() {
  for (int row = 1; row <= kRows; ++row) {
    const SettingRow& r = menu.table[row];
    const bool selected = row == menu.selected;
    const int screenRow = row + 3;
    if (r.kind == 1) {
      printAt(screenRow, 2, selected ? 7 : 8, r.label);
      printAt(screenRow, 64, selected ? 7 : 6,
              kx::usingForm(" ##############", r.value));
      printAt(screenRow, 63, 8, std::string(1, static_cast<char>(r.marker)));
    } else if (r.kind == 4) {
      printAt(screenRow, 2, selected ? 7 : 2, r.label);
    }
  }
}

void drawHelpLine() {
  printAt(23, 2, 2,
          kx::numToText(static_cast<float>(menu.selected)) + ", " +
              menu.table[menu.selected].help);
}

void drawKeyBar() {
  static const struct {
    const char* text;
    int attr;
  } pieces[] = {{" ESC", 7},   {"-QUIT", 8},       {" ", 8},      {"\x18", 7},
                {"-UP ", 8},   {"\x19", 7},        {"-DOWN", 8},  {" ", 8},
                {"ENTER", 7},  {"-CHANGE", 8},     {" W", 7},     {"ORLD STATS", 8},
                {" N", 7},     {"EW-ID", 8},       {" T", 7},     {"-HELP ", 8}};
  kx::locate(24, 2);
  for (const auto& p : pieces) {
    kx::color(p.attr);
    kx::print(p.text);
  }
  kx::locate(24, 65);
  if (menu.printoutSaved) {
    kx::color(8);
    kx::print(" RE");
  } else {
    kx::color(7);
    kx::print("   ");
  }
  kx::color(7);
  kx::print("S");
  kx::color(8);
  kx::print("AVE-SETUP!");
}

void drawRatings() {
  printAt(1, 18, 8, "MYRATING:" + kx::usingForm("####.#", menu.displayedBest));
  printAt(1, 49, 8, "PCRATING:" + kx::usingForm("####.#", menu.possible));
}

void drawPlayerName() {
  const std::string name = trimmed(menu.playerName);
  const int blanks = std::max(0, static_cast<int>(24 - name.size() / 2.0f));
  printAt(2, 16, 6, std::string(static_cast<size_t>(blanks), ' ') + name);
}

void drawStatus() {
  const HandOffRecord& r = menu.rec;
  printAt(21, 53, 8,
          " V S" + bare(10 * (10 - r.pc_handicap)) + " B" + bare(r.bias_side1) +
              " W" + bare(r.wind_direction) + " T" + bare(r.score_side1) + "-" +
              bare(r.score_side4));
}

// The top of the screen, drawn before the key acts: the automatic speed
// set, the ratings, the rows and the help line of the selected row.
void drawTop() {
  if (menu.table[kAutoSpeedRow].value != menu.autoSpeedSeen) {
    menu.autoSpeedSeen = menu.table[kAutoSpeedRow].value;
    autoSpeedSet(menu.table, menu.rec);
  }
  recomputeRating();
  drawTableRows();
  drawHelpLine();
}

// The bottom, drawn after the key: the ratings, the player's name and the
// settings summary.
void drawBottom() {
  drawRatings();
  drawPlayerName();
  drawStatus();
  drawFormatLine();
}

// The computer's level at row 1, column 65, in the key bar's colours:
// "P-CLUB", or "P-CUSTOM" when the rows match no level. Only the editor's
// own passes show it: the printout and the world file copy the screen as
// the settings are, without it.
void drawPcLevel() {
  const int level = pcLevelOf(menu.table, menu.rec);
  const std::string name = level < 0 ? kCustomPresetName : kPcPresets[level].name;
  printAt(1, 65, 7, "P");
  printAt(1, 66, 8, "-" + name + std::string(14 - name.size(), ' '));
}

bool saveHandOff(const HandOffRecord& r) {
  if (!maySave(kHandOffFile)) return false;
  errno = 0;
  return noteSave(writeHandOffFile(r), kHandOffFile);
}

bool savePlayer() {
  if (!maySave("KXPLAYER.ID")) return false;
  errno = 0;
  return noteSave(writePlayerFile(menu.playerName, menu.playerCountry), "KXPLAYER.ID");
}

// The keys of the table; true when kxmenu is to end by saving.
bool actOnKey(const std::string& key, bool& quit) {
  if (key == kx::key::Up) {
    menu.selected = std::max(1, menu.selected - 1);
  } else if (key == kx::key::Down) {
    menu.selected = std::min(kRows, menu.selected + 1);
  } else if (key == " ") {
    menu.selected = kRows;
  } else if (key == kx::key::Enter) {
    if (menu.selected == kRows) return true;
    if (!rowLocked(menu.table, menu.selected, menu.modeInForce)) numberEntry();
  } else if (key == kx::key::Esc) {
    quit = true;
  } else if (key == "S" || key == "s") {
    printoutScreen();
  } else if (key == "W" || key == "w" || key == kx::key::F2) {
    ratingPath(false);
  } else if (key == "T" || key == "t") {
    showInfoPage();
  } else if (key == "N" || key == "n") {
    newPlayerName();
  } else if (key == "F" || key == "f") {
    formatPage();
  } else if (key == "P" || key == "p") {
    // the level's rows are locked in tournament mode like their entries
    if (!rowLocked(menu.table, kPcAccuracyRow, menu.modeInForce)) {
      nextPcLevel(menu.table, menu.rec);
      menu.printoutSaved = false;
      menu.rec.result_pending = 0;
    }
  }
  return false;
}

}  // namespace

void startMenu(const HandOffRecord& r, const std::string& name,
               const std::string& country) {
  menu = MenuState{};
  menu.rec = r;
  loadTable(menu.table, r);
  menu.playerName = name;
  menu.playerCountry = country;
  menu.autoSpeedSeen = r.auto_speed_set;
  menu.modeAtStart = r.tournament_mode;
  menu.modeInForce = r.tournament_mode;
  menu.displayedBest = r.tournament_best;
  menu.tournamentBest = r.tournament_best;
  recomputeRating();
  loadFormat();
}

void readWorldFiles() {
  kx::TextIn in;
  if (in.open("kx-world.txt", true)) parseWorldText(in, menu.world);
  else noteUnreadable("kx-world.txt");
  in.close();
  kx::TextIn inf;
  if (inf.open("kx-world.inf", true)) mergeWorldInf(menu.world, parseWorldInf(inf));
  else noteUnreadable("kx-world.inf");
}

void setUpScreen() {
  kx::screen(1, 1);
  kx::resetPalette();
  static const int entries[][2] = {{0, 42}, {2, 51}, {3, 32}, {6, 16},
                                   {7, 63}, {8, 56}, {12, 16}};
  for (const auto& e : entries) kx::palette(e[0], e[1]);
}

void drawFrame(const std::string& title, int ruleChar, bool lowerRule) {
  kx::color(1);
  kx::cls();
  printAt(2, 2, 2, title);
  const std::string rule(78, static_cast<char>(ruleChar));
  printAt(3, 2, 8, rule);
  if (lowerRule) printAt(22, 2, 8, rule);
}

void drawEditorFrame() {
  drawFrame(" GAME-SETTINGS                                                 K-X LAWN BOWLS ");
}

std::string screenRowText(int row) {
  std::string s;
  for (int col = 2; col <= 79; ++col) {
    int c = kx::screenChar(row, col);
    s += c == 0 ? ' ' : static_cast<char>(c);
  }
  return s;
}

void drawingPass() {
  drawTop();
  drawKeyBar();
  drawBottom();
}

EditorEnd editorPass(const std::string& key) {
  drawTop();
  bool quit = false;
  const bool save = actOnKey(key, quit);
  if (quit) return EditorEnd::Quit;
  drawKeyBar();
  drawBottom();
  drawPcLevel();
  if (key == "@") return EditorEnd::Reset;
  if (key == "K") return EditorEnd::WorldFile;
  if (save) return EditorEnd::Saved;
  return EditorEnd::None;
}

void numberEntry() {
  SettingRow& row = menu.table[menu.selected];
  for (;;) {
    kx::locate(21, 2);
    // the rest of the row too: the status text there would run on from the mark
    kx::print(std::string(50, ' ') + "|-- Stop" + std::string(20, ' '));
    kx::printLine();
    kx::color(15);
    kx::locate(menu.selected + 3, 63);
    kx::print("-->" + kx::usingForm("#############", row.value));
    const float old = row.value;
    kx::locate(20, 2);
    kx::print(" Enter Number between" + kx::printForm(row.minimum) + "and" +
              kx::printForm(row.maximum) + "- Use no decimals.       ");
    kx::locate(21, 2);
    kx::print(" Typing nothing + ENTER keeps original.");
    std::string line = kx::lineInput();
    if (kx::closeRequested()) line.clear();  // the window is closing: keep it
    if (!line.empty()) {
      row.value = entryValue(line, old);
      menu.printoutSaved = false;
    }
    drawEditorFrame();
    // Only an entered value is checked: an empty line always leaves, even
    // when the value handed over was outside the range.
    if (!line.empty() && !entryAcceptable(row, row.value)) {
      printAt(23, 2, 8, " ERROR! Keep within number range...   ");
      kx::tone(200, 1);
      row.value = old;
      continue;
    }
    break;
  }
  menu.modeInForce = menu.table[kTournamentRow].value;
  menu.rec.result_pending = 0;
  if (menu.table[kTournamentRow].value != menu.modeAtStart) {
    menu.rec.score_side1 = 0;
    menu.rec.score_side4 = 0;
  }
}

void newPlayerName() {
  kx::locate(23, 3);
  kx::print(std::string(41, ' ') + "<-- Enter new name (38-letters-Max)");
  kx::locate(23, 3);
  std::string line = kx::lineInput();
  if (kx::closeRequested()) line.clear();
  line = cleanText(line, kTypedNameMax);
  if (!line.empty()) menu.playerName = line;
  drawEditorFrame();
}

void markQuit() {
  kx::screen(1, 0);
  leaveMark(kMenuQuitMark);
}

void showSaveFailures() {
  if (menu.saveFailures.empty()) return;
  drawEditorFrame();
  int row = 5;
  for (const std::string& text : menu.saveFailures) printAt(row++, 3, 14, text);
  printAt(row + 1, 3, 7, "Press any key to go on.");
  kx::waitKey();
}

void finish(EditorEnd how) {
  // Whether the game finds a new KXMENU.TMP; without one it is told to keep
  // its own settings by the ESC mark, whatever the way out.
  bool handedBack = false;
  switch (how) {
    case EditorEnd::Quit:
      savePlayer();
      break;
    case EditorEnd::Saved:
      saveFormat();
      handedBack = saveHandOff(recordToWrite(menu.table, menu.rec, menu.displayedBest));
      savePlayer();
      break;
    case EditorEnd::Reset:
      menu.tournamentBest = menu.newRating = menu.displayedBest = 100;
      menu.rec.practice_best = menu.practiceRating = 100;
      kx::tone(200, 1);
      handedBack = saveHandOff(recordToWrite(menu.table, menu.rec, menu.displayedBest));
      break;
    case EditorEnd::WorldFile:
      writeWorldFile();
      break;
    case EditorEnd::Rated:
      menu.rec.result_pending = 0;
      // The ranking files first: the best handed back is only the one that
      // kx-best.txt really holds.
      writeWorldFile();
      handedBack = saveHandOff(recordToWrite(menu.table, menu.rec, menu.displayedBest));
      savePlayer();
      break;
    case EditorEnd::None:
      break;
  }
  const bool failed = !menu.saveFailures.empty();
  showSaveFailures();
  if (how == EditorEnd::Quit || (!handedBack && how != EditorEnd::WorldFile)) {
    markQuit();
  } else {
    // the game reads this cell: anything but ">" means the file is there
    kx::locate(kMenuQuitMark.row, kMenuQuitMark.col);
    kx::print(" ");
  }
  kx::endProgram(failed ? 1 : 0);
}

void rateHandedOverGame() {
  ratingPath(false);
  finish(EditorEnd::Rated);
}

void runEditor() {
  for (;;) {
    const std::string key = kx::inkey();
    EditorEnd how = editorPass(key);
    if (how != EditorEnd::None) finish(how);
    kx::waitFrame();
  }
}
