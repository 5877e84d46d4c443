// The ranking screen, the rating path with the insertion of a new world
// rating, the on-screen editing of name and country, and the files
// kx-world.txt and kx-best.txt.
#include <cerrno>
#include <string>

#include "menu/menu.h"
#include "platform/keys.h"
#include "platform/numform.h"
#include "platform/platform.h"

namespace {

// A text of blanks alone gives the empty string; without that test substr would be called with
// npos and throw.
std::string leftTrimmed(const std::string& s) {
  size_t a = s.find_first_not_of(' ');
  return a == std::string::npos ? "" : s.substr(a);
}

std::string rightTrimmed(const std::string& s) {
  size_t b = s.find_last_not_of(' ');
  return b == std::string::npos ? "" : s.substr(0, b + 1);
}

// Leaves the colour and the cursor position as it set them, so a plain kx::print that follows goes
// on from there in the same colour.
void printAt(int row, int col, int attr, const std::string& text) {
  kx::color(attr);
  kx::locate(row, col);
  kx::print(text);
}

void drawSummaryRow(int row, const char* label, float value) {
  printAt(row, 4, 8, label);
  printAt(row, 9, 8, menu.playerName);
  printAt(row, 51, 8, menu.playerCountry);
  printAt(row, 71, 8, kx::usingForm("####.#", value));
}

// Cells of one text row as typed text, cleaned for the files.
std::string readBackField(int row, int col, int width, size_t maxLen) {
  // The screen is the only store of what was typed, so the cells are the source here. A cell with
  // code 0 becomes a blank, because cleanText drops control characters and would close the gap: A,
  // 0, B would read back as "AB" instead of "A B". Blanks at the right are cut and those at the
  // left stay; a field of blanks gives the empty text.
  std::string s;
  for (int c = col; c < col + width; ++c) {
    int code = kx::screenChar(row, c);
    s += code == 0 ? ' ' : static_cast<char>(code);
  }
  return cleanText(rightTrimmed(s), maxLen);
}

std::string quotedItem(const std::string& text, size_t maxLen) {
  return kx::quoted(cleanText(text, maxLen));
}

// One ranking record in the order parseWorldText reads it: number, name, country, rating. The
// quotes let a name hold a comma without splitting the record, and cleanText has already dropped
// any quote inside the name that would end it early.
std::string entryLine(float position, const std::string& name,
                      const std::string& country, float rating) {
  return kx::writeForm(position) + "," + quotedItem(name, kNameMax) + "," +
         quotedItem(country, kCountryMax) + "," + kx::writeForm(rating);
}

std::string numberList(std::initializer_list<float> values) {
  std::string s;
  for (float v : values) {
    if (!s.empty()) s += ',';
    s += kx::writeForm(v);
  }
  return s;
}

// The size must equal the number of strings. A slot left over would be a null pointer, which
// writeWorldFile would pass to writeLine as text.
const char* const kInformation[31] = {
    "Note: To achieve a real online world rank... play in tournament mode...",
    "      and try to reach 21. Then you can achieve, a new world ranking.",
    " ",
    "    Once a game is completed and your rank and ratings are calculated,",
    "any new WORLD / BEST ratings will be saved. ( KX-best.txt is new to 2.42 )",
    "The KX-best.txt is only updated when you beat your personal best score.",
    "This file can be copied at ANYTIME and can be uploaded to any official",
    "du-viviz tournament website, for confirmation , E.g. the RU-roziz adeve.",
    "While, the KX-world.txt file is only updated each time you achieve a new ",
    "rank and this file MUST be copied at the end of each tournament, to be valid.",
    "Both are ok, and must be copied and renamed to your name, before uploading.",
    " ",
    "E.G   At Any-time (copy kx-best.txt) +(rename copy) --> Yourname_best.txt",
    "      Note: This is probably the best method, since you can copy when ever...",
    " ",
    "      <OR> ",
    " ",
    "      1st Tournament (copy KX-world.txt)+(rename copy) --> Yourname_world01.txt",
    "      2nd Tournament (copy KX-world.txt)+(rename copy) --> Yourname_world02.txt",
    "      3rd Tournament (copy KX-world.txt)+(rename copy) --> Yourname_world03.txt",
    " ",
    "You will need a full copy for ___EACH___ ranking you are submitting...",
    "as I will need to use your current Score and setup details, to",
    "confirm each rank is valid, as the Rank is determined by this data. ",
    "I am Sorry, but with out the full data/header type, your rank may ",
    "Not pass the confirmation test phase... So copy each one individually.",
    " ",
    "If your rank is in the New top 8, it will be added to the 'world.inf'",
    "updates, which can then be downloaded for others to beat.",
    "This world.inf is supported in the ru-roziz adeve, however it requires",
    "your participation to make it fun... World Team game (OR) Solo ranking.",
};

}  // namespace

void drawRankingScreen() {
  drawFrame(" KX-BOWL WORLD RANKING                                         K-X LAWN BOWLS ");
  printAt(4, 4, 8, "R");
  printAt(4, 9, 8, "Top 9 Players");
  printAt(4, 51, 8, "Country");
  printAt(4, 71, 8, "Rating");
  // the way to a rating, unless one was just achieved
  if (!menu.ratedNow) printAt(20, 4, 8, "To achieve a Rating, play and complete a tournament game. ");
  printAt(21, 4, 8, "In the main menu press [T] for more information... ");
  if (menu.practiceRating > 0 && menu.practiceRating > menu.rec.practice_best)
    menu.rec.practice_best = kx::qint(menu.practiceRating);
  drawSummaryRow(16, "T     ", menu.tournamentBest);
  drawSummaryRow(17, "N     ", menu.newRating);
  drawSummaryRow(18, "P     ", menu.rec.practice_best);
  const bool pending = menu.rec.result_pending == 1;
  if (menu.practiceRating > 0 && pending) {
    printAt(20, 4, 7, "If you played a tournament game, this would be your ladder position.");
    printAt(21, 4, 7, "This is a great result... Your practice rating = " +
                          kx::usingForm("####.#", menu.practiceRating) + " - Well done!");
  }
  printAt(2, 34, 8, "POSSIBLE =" + kx::usingForm("####.#", menu.possible));
  for (int i = 1; i <= kListShown; ++i) {
    const WorldEntry& e = menu.world[i];
    const int row = 5 + i;
    const bool inserted = i == menu.highlighted;
    printAt(row, 3, 2, kx::printForm(static_cast<float>(i)));
    printAt(row, 9, inserted ? 14 : 7, leftTrimmed(e.name));
    printAt(row, 51, inserted ? 14 : 2, leftTrimmed(e.country));
    printAt(row, 70, 7, kx::usingForm("#####.#", e.rating));
    if (menu.rec.tournament_mode == 0 && pending) {
      if (e.rating < menu.practiceRating) printAt(row, 5, 2, "\x18");
      else if (e.rating > menu.practiceRating) printAt(row, 5, 2, "\x19");
    }
  }
}

// Inserts the rating at the first entry it beats, unless an equal rating is already listed. With
// 20, 18, 12 and a new 15, j = 3 finds no equal, so 15 goes in at 3; at later j the scan finds it
// there and nothing is inserted twice. With 20, 15, 12 the scan at j = 3 finds position 2 and the
// list stays as it is.
void ratingPath(bool forPrintout) {
  if (menu.rec.result_pending == 1) ratePendingResult();
  else recomputeRating();
  drawRankingScreen();
  // 20 lies outside the nine places shown and stands for "no place found"; the test before
  // insertNewRating depends on it.
  menu.currentPosition = 20;
  for (int j = 1; j <= kListShown; ++j) {
    if (!(menu.world[j].rating < menu.newRating)) continue;
    // The scan covers the whole shown list, not just the places above j, and among several equal
    // ratings the last one gives the position.
    for (int k = 1; k <= kListShown; ++k)
      if (menu.world[k].rating == menu.newRating) menu.currentPosition = k;
    if (menu.currentPosition == 20) {
      insertNewRating(j);
      // the new entry's own place; without this a rank of 9 would read 20
      menu.currentPosition = j;
    }
  }
  drawRankingScreen();
  kx::locate(2, 2);
  // A printout goes on without the closing key and leaves the ranking screen up, so its caller
  // draws the next screen. An insertion on the way still waits for its keys.
  if (forPrintout) return;
  // insertedSinceStart is not cleared here, so one insertion keeps this message away on later
  // visits too.
  if (!menu.insertedSinceStart && menu.newRating > 10) {
    kx::locate(20, 4);
    kx::print("!!! Well done !!!  You have equal position" +
              kx::printForm(static_cast<float>(menu.currentPosition)) +
              " - check kx-best.txt");
  }
  const std::string key = kx::waitKey();
  if (key == "T" || key == "t") showInfoPage();
  drawEditorFrame();
}

// Puts the player in at p under the name and country known so far, then lets both be edited in
// place. Accepted texts go into the list entry and into menu.playerName and menu.playerCountry, so
// later records and files carry them as well.
void insertNewRating(int p) {
  printAt(20, 3, 7, "!!! Congratulations !!!  You have a new World rank / world rating...");
  printAt(21, 3, 7, "Press any key to view... dont forget to update your details.");
  kx::waitKey();
  insertEntryAt(menu.world, p, {menu.playerName, menu.playerCountry, menu.newRating});
  menu.insertedSinceStart = true;
  menu.highlighted = p;
  drawRankingScreen();
  const int row = 5 + p;
  // the cursor starts after the whole name, leading blanks counted, although
  // the screen shows the name without them
  int len = editField(row, 9, 38, static_cast<int>(menu.world[p].name.size()));
  // A length of 0 or 1 counts as no new name: the entry keeps the old one, as it does after ESC
  // (-1). The width read is 39, one more than the 38 that can be typed, and takes in the cell
  // where the cursor stood.
  if (len > 1) {
    menu.world[p].name = readBackField(row, 9, 39, kNameMax);
    menu.playerName = menu.world[p].name;
  }
  if (len < 0) drawRankingScreen();  // the old name back on the screen
  len = editField(row, 51, 18, static_cast<int>(menu.world[p].country.size()));
  if (len > 1) {
    menu.world[p].country = readBackField(row, 51, 19, kCountryMax);
    menu.playerCountry = menu.world[p].country;
  }
  if (len < 0) drawRankingScreen();
  // Ends the highlight, so the draw that follows in ratingPath shows the entry in the ordinary
  // colours.
  menu.highlighted = 0;
}

// The two blanks after the sign wipe the old cursor and the character just given up when the
// cursor moves left.
void showFieldCursor(const FieldEdit& f) {
  printAt(f.row, f.startCol + f.length, f.cursorAttr, "<  ");
}

bool fieldKey(FieldEdit& f, const std::string& key) {
  const int cursorCol = f.startCol + f.length;
  // ESC ends the edit too, but takes the typing back: the caller keeps the
  // old text and draws it again.
  if (key == kx::key::Enter || key == kx::key::Esc) {
    // Only the sign itself needs wiping, since the cells behind it are blank already. Left on the
    // screen, it would be read back as part of the name.
    printAt(f.row, cursorCol, 8, " ");
    f.cancelled = key == kx::key::Esc;
    return true;
  }
  // Left deletes just as Backspace does: the cursor sign is drawn over the character it moves
  // onto.
  if (key == kx::key::Backspace || key == kx::key::Left) {
    if (f.length > 0) {
      --f.length;
      showFieldCursor(f);
    }
    return false;
  }
  if (key.size() == 1) {
    // Unsigned, so that letters above 127 are not taken for negative values and refused. The quote
    // cannot go into the ranking files, and "<" would look like the cursor.
    unsigned char c = static_cast<unsigned char>(key[0]);
    if (c > 31 && c != 127 && c != '"' && c != '<' && f.length < f.maxLen) {
      printAt(f.row, cursorCol, 15, key);
      ++f.length;
      showFieldCursor(f);
    }
    return false;
  }
  if (key == kx::key::Right && f.length < f.maxLen) {
    printAt(f.row, cursorCol, 15, " ");
    ++f.length;
    showFieldCursor(f);
  }
  return false;
}

// Runs until ENTER, ESC or a close request, polling once a frame. The cursor changes colour
// whenever the clock text changes, which serves as the blink. The typed text is not returned: the
// caller fetches it from the screen.
int editField(int row, int col, int maxLen, int initialLength) {
  FieldEdit f{row, col, maxLen, initialLength, 3};
  showFieldCursor(f);
  std::string second = kx::timeText();
  for (;;) {
    const std::string now = kx::timeText();
    if (now != second) {
      second = now;
      f.cursorAttr = f.cursorAttr == 3 ? 4 : 3;
      showFieldCursor(f);
    }
    // A closing window keeps what was typed, as ENTER does.
    const std::string key = kx::closeRequested() ? std::string(kx::key::Enter) : kx::inkey();
    if (!key.empty() && fieldKey(f, key)) return f.cancelled ? -1 : f.length;
    kx::waitFrame();
  }
}

// The first ten lines must stay ten, because parseWorldText skips that many before it reads the
// nine records. Values come from `menu` at the moment of the call, so the caller sets the best,
// the new rating and the sums beforehand.
std::vector<std::string> worldFileHead() {
  const HandOffRecord& r = menu.rec;
  const SettingsTable& t = menu.table;
  std::vector<std::string> lines = {
      " ",
      "< ...WORLD.TXT CONFIRMATION DETAILS... > ",
      " ",
      kx::usingForm("####.###########", menu.newRating),
      numberList({computerScore(r), ownScore(r), r.pc_handicap, r.bias_side1, 0,
                  r.start_count, menu.sums.sum1, menu.sums.sum2}),
      numberList({menu.tournamentBest, r.scene_offset, r.scenery_mode, r.start_count,
                  r.score_side1, r.score_side4, r.wind_limit, r.wind_now,
                  menu.modeInForce}),
      numberList({t[1].value, t[2].value, t[3].value, t[4].value, t[5].value,
                  t[6].value, t[7].value, t[8].value, t[9].value}),
      numberList({t[10].value, t[11].value, t[12].value, t[13].value, t[14].value,
                  t[15].value, t[16].value, t[17].value, 0}),
      " ",
      " ",
  };
  for (int i = 1; i <= kListShown; ++i) {
    const WorldEntry& e = menu.world[i];
    lines.push_back(entryLine(static_cast<float>(i), e.name, e.country, e.rating));
  }
  // The player's own three records carry position 0 and follow the nine listed ones: tournament
  // best, new rating, practice best.
  lines.push_back(entryLine(0, menu.playerName, menu.playerCountry, menu.tournamentBest));
  lines.push_back(entryLine(0, menu.playerName, menu.playerCountry, menu.newRating));
  lines.push_back(entryLine(0, menu.playerName, menu.playerCountry, r.practice_best));
  lines.push_back(" ");
  lines.push_back("NSP");
  lines.push_back(kx::writeForm(checkValue(menu.newRating)));
  lines.push_back(" ");
  lines.push_back(kx::dateText());
  return lines;
}

bool writeWorldFile() {
  menu.sums = readConfirmationSums();
  bool ok = true;
  if (menu.newRating > menu.tournamentBest) {
    const float before = menu.tournamentBest;
    menu.tournamentBest = menu.newRating;
    bool saved = false;
    if (maySave("kx-best.txt")) {
      errno = 0;
      kx::TextOut best("kx-best.txt");
      for (const std::string& line : worldFileHead()) best.writeLine(line);
      saved = noteSave(best.close(), "kx-best.txt");
    }
    if (!saved) {
      menu.tournamentBest = before;
      if (menu.displayedBest > before) menu.displayedBest = before;
      ok = false;
    }
  }
  // A list that could not be read is not the list: it is not saved over.
  if (!maySave("kx-world.txt")) {
    kx::cls();
    return false;
  }
  errno = 0;
  kx::TextOut out("kx-world.txt");
  for (const std::string& line : worldFileHead()) out.writeLine(line);
  out.writeLine(" ");
  out.writeLine("Current position " +
                kx::printForm(static_cast<float>(menu.currentPosition)));
  out.writeLine(" ");
  for (const char* line : kInformation) out.writeLine(line);
  out.writeLine(" ");
  out.writeLine(" ");
  drawingPass();
  out.writeLine(" ");
  out.writeLine("< ...GAME SETTINGS FOR ONLINE-HELP... > ");
  out.writeLine(" ");
  out.writeLine(" ");
  for (int row = 1; row <= 24; ++row) out.writeLine(screenRowText(row));
  ok = noteSave(out.close(), "kx-world.txt") && ok;
  kx::cls();
  return ok;
}
