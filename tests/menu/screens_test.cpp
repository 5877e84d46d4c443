// The screens on a headless console: the editor's layout and keys, the
// ranking screen, the field editor, and the files written from the screen
// (kx-world.txt, kx-best.txt, KX-XDATA.TXT).
#include "menu_fixture.h"
#include "platform/numform.h"

using namespace menutest;

namespace {

// Extended keys are two bytes, a NUL and then a scan code. The explicit length 2 keeps both; built
// from the bare literal, the string would stop at the NUL and be empty.
const std::string kUp("\0H", 2);
const std::string kDown("\0P", 2);
const std::string kLeft("\0K", 2);
const std::string kRight("\0M", 2);

// Fills positions from 1 upward in the order given and leaves index 0 and later positions as they
// were. It doesn't sort, so a test that needs a ranked list passes its ratings in descending
// order.
void fillWorld(std::initializer_list<float> ratings) {
  int pos = 1;
  for (float r : ratings) {
    menu.world[pos] = {"Name" + std::to_string(pos), "Land" + std::to_string(pos), r};
    ++pos;
  }
}

}  // namespace

class Editor : public MenuTest {};

// The empty key string makes a pass that draws without a key press. Table row n stands on screen
// row n + 3, so row 1 is on row 4 and row 18 on row 21.
TEST_F(Editor, OnePassLaysOutTheScreen) {
  editorPass("");
  EXPECT_EQ(cells(1, 18, 15), "MYRATING:   0.0");
  EXPECT_EQ(cells(1, 49, 15), "PCRATING:1114.3");
  EXPECT_EQ(cells(2, 2, 14), " GAME-SETTINGS");
  // "Jo Bloggs" is 9 long: 24 - 4.5 -> 19 blanks from column 16
  EXPECT_EQ(cells(2, 16, 28), std::string(19, ' ') + "Jo Bloggs");
  // Code 196 is the horizontal line of code page 437; columns 2 and 79 are the two ends of the
  // rule.
  EXPECT_EQ(kx::screenChar(3, 2), 196);
  EXPECT_EQ(kx::screenChar(3, 79), 196);
  EXPECT_EQ(kx::screenChar(22, 2), 196);
  // table row 1 on screen row 4; the value right-aligned up to column 78
  EXPECT_EQ(cells(4, 2, 60), menu.table[1].label);
  EXPECT_EQ(kx::screenChar(4, 63), 255);
  // The value field is 15 cells wide, columns 64 to 78: 14 blanks and then the digit.
  EXPECT_EQ(cells(4, 64, 15), "              2");
  EXPECT_EQ(kx::screenChar(9, 63), ' ');   // row 6: blank marker
  EXPECT_EQ(kx::screenChar(10, 63), '*');  // row 7
  EXPECT_EQ(kx::screenChar(16, 63), 247);  // row 13
  EXPECT_EQ(cells(19, 64, 15), "              5");  // wind in km/h
  EXPECT_EQ(cells(21, 2, 47), menu.table[18].label);
  EXPECT_EQ(cells(21, 53, 20), " V S100 B1 W150 T0-0");
  EXPECT_EQ(cells(23, 2, 76), " 5, " + menu.table[5].help);
  // The line is 77 characters from column 2, so it ends in column 78. Codes 0x18 and 0x19 are the
  // up and down arrows of code page 437.
  EXPECT_EQ(cells(24, 2, 77),
            " ESC-QUIT \x18-UP \x19-DOWN ENTER-CHANGE WORLD STATS NEW-ID T-HELP "
            "     SAVE-SETUP!");
  // After a printout the longer word must keep the same right edge: 14 cells from column 65 also
  // end in column 78.
  menu.printoutSaved = true;
  editorPass("");
  EXPECT_EQ(cells(24, 65, 14), " RESAVE-SETUP!");
}

TEST_F(Editor, SelectionMovesWithinTheTable) {
  const struct {
    // A std::string rather than a char pointer, because the arrow keys begin with a NUL that a
    // pointer would read as the end.
    std::string key;
    int from, to;
  } cases[] = {{kUp, 5, 4}, {kUp, 1, 1}, {kDown, 5, 6}, {kDown, 18, 18}, {" ", 3, 18}, {"x", 7, 7}};
  // The selection stops at rows 1 and 18 instead of wrapping round, a blank jumps straight to row
  // 18, and an unknown key leaves it alone.
  for (const auto& c : cases) {
    menu.selected = c.from;
    EXPECT_EQ(editorPass(c.key), EditorEnd::None);
    EXPECT_EQ(menu.selected, c.to);
  }
  menu.selected = 9;
  editorPass("");
  EXPECT_EQ(cells(23, 2, 4), " 9, ");
}

TEST_F(Editor, KeysThatEnd) {
  EXPECT_EQ(editorPass("\x1b"), EditorEnd::Quit);
  EXPECT_EQ(editorPass("@"), EditorEnd::Reset);
  EXPECT_EQ(editorPass("K"), EditorEnd::WorldFile);
  EXPECT_EQ(editorPass("k"), EditorEnd::None);  // case-sensitive
  // Enter acts on the selected row. Row 18 is the save entry, so there it ends the editor instead
  // of asking for a value.
  menu.selected = 18;
  EXPECT_EQ(editorPass("\r"), EditorEnd::Saved);
}

TEST_F(Editor, EnterOnALockedRowDoesNothing) {
  HandOffRecord r = suggestedRecord();
  // Tournament mode is what locks rows 6 to 16. It has to be in the record before start() takes
  // the record over.
  r.tournament_mode = 1;
  start(r);
  for (int row = 6; row <= 16; ++row) {
    menu.selected = row;
    // A copy from before the key press, so that a changed value shows up even if the pass reports
    // None.
    SettingsTable before = menu.table;
    EXPECT_EQ(editorPass("\r"), EditorEnd::None);
    EXPECT_EQ(menu.table[row].value, before[row].value);
    EXPECT_NE(cells(row + 3, 63, 3), "-->") << row;  // no entry prompt
  }
}

TEST_F(Editor, RowFiveChangeRunsTheSpeedSetOnTheNextPass) {
  HandOffRecord r = suggestedRecord();
  // 7 and 3 differ from the 0 that the speed set gives, so the checks below can tell a kept value
  // from a derived one.
  r.delay_loops = 7;
  r.speed_aux = 3;
  start(r);
  editorPass("");
  EXPECT_EQ(menu.table[2].value, 7);  // unchanged row 5: nothing derived
  // Written straight into the table, past the entry prompt: the next pass must notice by itself
  // that row 5 changed, and then fill rows 2, 3 and 4.
  menu.table[5].value = 0;
  editorPass("");
  EXPECT_EQ(menu.table[2].value, 0);
  EXPECT_EQ(menu.table[3].value, 5);
  EXPECT_EQ(menu.table[4].value, 2);
  // The derived values must reach the record too: speed_aux goes from 3 to 0, and the 5 and 2 of
  // rows 3 and 4 appear as the graphics values.
  HandOffRecord w = recordToWrite(menu.table, menu.rec, menu.displayedBest);
  EXPECT_EQ(w.speed_aux, 0);
  EXPECT_EQ(w.auto_speed_set, 0);
  EXPECT_EQ(w.graphics_memory, 5);
  EXPECT_EQ(w.graphics_draw, 2);
}

// The mark goes to page 1 while page 0 stays visible, so the quit mark doesn't show on the screen.
// Page 1 is left as the active page.
TEST_F(Editor, QuitLeavesTheMarkOnPageOne) {
  editorPass("");
  markQuit();
  EXPECT_EQ(kx::screenCharOnPage(1, 1, 1), '>');
  EXPECT_EQ(kx::visiblePage(), 0);
  EXPECT_EQ(kx::activePage(), 1);
}

class Ranking : public MenuTest {};

TEST_F(Ranking, ScreenLayout) {
  fillWorld({1000, 900, 800, 700, 600, 500, 400, 300, 200});
  // The leading blanks must be dropped when drawn: the name is expected from column 9 like the
  // others.
  menu.world[2].name = "   Lead Blanks";
  menu.rec.practice_best = 321;
  menu.tournamentBest = 654.3f;
  drawRankingScreen();
  EXPECT_EQ(cells(2, 2, 22), " KX-BOWL WORLD RANKING");
  EXPECT_EQ(cells(2, 34, 16), "POSSIBLE =1114.3");
  EXPECT_EQ(cells(4, 4, 1), "R");
  EXPECT_EQ(cells(4, 9, 13), "Top 9 Players");
  EXPECT_EQ(cells(4, 51, 7), "Country");
  EXPECT_EQ(cells(4, 71, 6), "Rating");
  // List position n is drawn on screen row n + 5, so the nine players take rows 6 to 14.
  EXPECT_EQ(cells(6, 3, 3), " 1 ");
  EXPECT_EQ(cells(6, 9, 5), "Name1");
  EXPECT_EQ(cells(6, 51, 5), "Land1");
  EXPECT_EQ(cells(6, 70, 7), " 1000.0");
  EXPECT_EQ(cells(7, 9, 11), "Lead Blanks");
  EXPECT_EQ(cells(14, 3, 3), " 9 ");
  EXPECT_EQ(cells(14, 70, 7), "  200.0");
  EXPECT_EQ(cells(16, 4, 22), "T    Jo Bloggs        ");
  EXPECT_EQ(cells(16, 51, 5), "Malta");
  EXPECT_EQ(cells(16, 71, 6), " 654.3");
  EXPECT_EQ(cells(17, 71, 6), "   0.0");
  EXPECT_EQ(cells(18, 71, 6), " 321.0");
  EXPECT_EQ(cells(20, 4, 20), "To achieve a Rating,");
  EXPECT_EQ(kx::screenChar(6, 5), ' ');  // no arrows without a pending result
}

// Row 20 says how to get a rating until a tournament win is rated; a
// practice result puts its own line there.
TEST_F(Ranking, TheRatingHintGoesOnceARatingIsAchieved) {
  const std::string hint = "To achieve a Rating, play and complete a tournament game. ";
  const std::string practice = "If you played a tournament game, this would be your ladder position.";
  const struct {
    const char* what;
    float pending, tournament, own, pc;
    std::string row20;
  } cases[] = {
      {"tournament win", 1, 1, 21, 10, std::string(68, ' ')},
      {"practice win", 1, 0, 21, 10, practice},
      {"tournament, not won", 1, 1, 10, 21, practice},
      {"no result", 0, 1, 0, 0, hint + std::string(10, ' ')},
  };
  // A tournament game lost 10 to 21 gets the same line as a practice game; it takes both
  // tournament mode and a win to clear the row.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh start for each case, so that the rating and scores of the case before don't decide
    // what row 20 says.
    start(suggestedRecord());
    fillWorld({1000, 900, 800, 700, 600, 500, 400, 300, 200});
    menu.rec.result_pending = c.pending;
    menu.rec.vs_pc = 1;
    // Side 4 is the computer's, which makes score_side1 the player's own score and score_side4 the
    // opponent's.
    menu.rec.pc_side = 4;
    menu.rec.tournament_mode = c.tournament;
    menu.rec.score_side1 = c.own;
    menu.rec.score_side4 = c.pc;
    // The rating has to be worked out before the drawing, which chooses its text by the outcome.
    // Without a pending result there is nothing to rate.
    if (c.pending == 1) ratePendingResult();
    drawRankingScreen();
    EXPECT_EQ(cells(20, 4, 68), c.row20);
  }
}

TEST_F(Ranking, PracticeResultRaisesThePracticeBestAndShowsArrows) {
  // The third rating is the same float literal as the practice rating below, so the two compare
  // exactly equal and the no-arrow case is really reached.
  fillWorld({1000, 900, 812.7f, 800, 600, 500, 400, 300, 200});
  menu.rec.practice_best = 700;
  menu.rec.result_pending = 1;
  menu.practiceRating = 812.7f;
  drawRankingScreen();
  // The best is kept as a whole number with the fraction cut off: 812.7 becomes 812, where
  // rounding would give 813.
  EXPECT_EQ(menu.rec.practice_best, 812);
  EXPECT_EQ(cells(18, 71, 6), " 812.0");
  EXPECT_EQ(cells(21, 4, 68),
            "This is a great result... Your practice rating =  812.7 - Well done!");
  EXPECT_EQ(kx::screenChar(6, 5), 25);   // above the practice rating
  EXPECT_EQ(kx::screenChar(8, 5), ' ');  // equal: no arrow
  EXPECT_EQ(kx::screenChar(9, 5), 24);   // below
  // a lower practice rating leaves a better best alone
  menu.practiceRating = 650;
  drawRankingScreen();
  EXPECT_EQ(menu.rec.practice_best, 812);
}

TEST_F(Ranking, NewRatingWithoutAPlace) {
  const struct {
    const char* what;
    std::initializer_list<float> list;
    // Position 20 stands for no place among the nine.
    int position;
  } cases[] = {
      {"below all nine", {2000, 1900, 1800, 1700, 1600, 1500, 1400, 1300, 1200}, 20},
      {"equal to position 4", {2000, 1900, 1800, 998.04f, 900, 800, 700, 600, 500}, 4},
  };
  for (const auto& c : cases) {
    HandOffRecord r = suggestedRecord();
    r.result_pending = 1;
    r.tournament_mode = 1;
    r.score_side1 = 21;
    r.score_side4 = 10;
    start(r);
    fillWorld(c.list);
    // make "equal" exact: the list holds the rating this game earns
    ratePendingResult();
    // The 998.04 in the table is only close to the earned rating. Position 4 gets the computed
    // float itself, since a tiny difference would turn the tie into a win or a loss.
    if (c.position != 20) menu.world[c.position].rating = menu.newRating;
    // Copied after the tie is set up, so the comparison below sees just what ratingPath() changes.
    // A tie reports position 4 but must not insert the player.
    WorldList before = menu.world;
    ratingPath(true);
    EXPECT_EQ(menu.currentPosition, c.position) << c.what;
    EXPECT_FALSE(menu.insertedSinceStart) << c.what;
    for (int i = 1; i <= 9; ++i) EXPECT_EQ(menu.world[i].rating, before[i].rating) << c.what;
  }
}

class FieldEditor : public MenuTest {};

TEST_F(FieldEditor, TypingBackspaceArrowsAndLimits) {
  kx::locate(5, 9);
  kx::print("Ab");
  // Row 5, column 9, at most 5 characters, 2 already there, cursor colour 3. The length of 2
  // counts the "Ab" printed just before, so the two must agree.
  FieldEdit f{5, 9, 5, 2, 3};
  showFieldCursor(f);
  EXPECT_EQ(cells(5, 9, 5), "Ab<  ");
  EXPECT_FALSE(fieldKey(f, "\""));  // never accepted
  // The cursor itself is drawn as '<', so that character is refused as input.
  EXPECT_FALSE(fieldKey(f, "<"));
  EXPECT_FALSE(fieldKey(f, "\x01"));
  EXPECT_FALSE(fieldKey(f, "\0;"));  // F1: ignored
  EXPECT_EQ(f.length, 2);
  EXPECT_FALSE(fieldKey(f, "c"));
  // The right arrow types a blank: the length goes from 3 to 4, and the "d" makes it 5.
  EXPECT_FALSE(fieldKey(f, kRight));
  EXPECT_FALSE(fieldKey(f, "d"));
  EXPECT_EQ(f.length, 5);
  // In a full field the cursor stands one cell past the text, in column 14, so the field needs 6
  // cells on the screen for 5 characters.
  EXPECT_EQ(cells(5, 9, 8), "Abc d<  ");
  EXPECT_FALSE(fieldKey(f, "e"));  // full
  EXPECT_FALSE(fieldKey(f, kRight));
  EXPECT_EQ(f.length, 5);
  EXPECT_EQ(cells(5, 9, 8), "Abc d<  ");
  // Backspace takes the "d" and the left arrow takes the blank before it, 5 to 4 to 3: the left
  // arrow deletes as well as moves.
  EXPECT_FALSE(fieldKey(f, "\b"));
  EXPECT_FALSE(fieldKey(f, kLeft));
  EXPECT_EQ(f.length, 3);
  EXPECT_EQ(cells(5, 9, 8), "Abc<    ");
  // Five presses for three characters; the two extra ones must change neither the length nor the
  // cell left of the field.
  for (int i = 0; i < 5; ++i) fieldKey(f, "\b");
  EXPECT_EQ(f.length, 0);  // not left of the start
  EXPECT_EQ(cells(5, 8, 4), " <  ");
  fieldKey(f, "Z");
  // True means the edit is over. Enter also wipes the cursor, so no '<' stays behind the text.
  EXPECT_TRUE(fieldKey(f, "\r"));
  EXPECT_EQ(cells(5, 9, 4), "Z   ");
  EXPECT_EQ(f.length, 1);
}

// Attributes painted in the cell of a text row and column.
bool cellHas(int row, int col, int attr) {
  // A text cell is 8 by 14 pixels and rows and columns count from 1: row 5, column 9 covers y 56
  // to 69 and x 64 to 71.
  for (int y = (row - 1) * 14; y < row * 14; ++y)
    for (int x = (col - 1) * 8; x < col * 8; ++x)
      if (kx::point(static_cast<float>(x), static_cast<float>(y)) == attr) return true;
  return false;
}

TEST_F(FieldEditor, TypedTextInWhiteCursorInItsBlinkColour) {
  FieldEdit f{5, 9, 10, 0, 4};
  showFieldCursor(f);
  fieldKey(f, "q");
  EXPECT_TRUE(cellHas(5, 9, 15));
  EXPECT_TRUE(cellHas(5, 10, 4));
  // Redrawing in another colour must replace the old cursor completely, as leftover pixels in 4
  // would spoil the blinking.
  f.cursorAttr = 3;
  showFieldCursor(f);
  EXPECT_TRUE(cellHas(5, 10, 3));
  EXPECT_FALSE(cellHas(5, 10, 4));
  EXPECT_TRUE(fieldKey(f, "\x1b"));  // ESC ends the edit and takes the typing back
  EXPECT_TRUE(f.cancelled);
  EXPECT_TRUE(cellHas(5, 10, 0));
  EXPECT_FALSE(cellHas(5, 10, 3));  // a blank in 8: nothing drawn in the cell
  // Enter ends an edit with the same return value as ESC, so cancelled is what tells the two
  // apart.
  FieldEdit g{6, 9, 10, 0, 4};
  EXPECT_TRUE(fieldKey(g, "\r"));
  EXPECT_FALSE(g.cancelled);
}

class Files : public MenuTest {};

TEST_F(Files, WorldFileLineByLine) {
  HandOffRecord r = suggestedRecord();
  r.tournament_mode = 1;
  r.score_side1 = 21;
  r.score_side4 = 10;
  r.start_count = 12;
  r.tournament_best = 900;
  r.practice_best = 640;
  start(r);
  fillWorld({1000, 990, 980, 970, 960, 950, 940, 930, 920});
  menu.newRating = 998.25f;
  menu.currentPosition = 3;
  std::string ini;
  // The first 45 lines don't count towards the sums. The 40 lines of 2 after them give sum1 = 80.
  for (int i = 0; i < 45; ++i) ini += "skip\r\n";
  for (int i = 0; i < 40; ++i) ini += "2\r\n";
  writeFile("KXBOWLS.INI", ini);
  ASSERT_TRUE(writeWorldFile());
  std::vector<std::string> w = crlfLines("kx-world.txt");
  ASSERT_EQ(w.size(), 91u);
  // Read after the write, because the INI file appears only after start() and its sums are taken
  // while the world file is written.
  const std::string sums = kx::writeForm(menu.sums.sum1) + "," + kx::writeForm(menu.sums.sum2);
  EXPECT_EQ(menu.sums.sum1, 80);
  const std::vector<std::string> head = {
      " ",
      "< ...WORLD.TXT CONFIRMATION DETAILS... > ",
      " ",
      " 998.25000000000",
      "10,21,0,1,0,12," + sums,
      "998.25,1,1,12,21,10,.5,.5,1",
      "2,0,44,19,14,21,25,45,30",
      "3,60,40,160,98,98,5,1,0",
      " ",
      " ",
      "1,\"Name1\",\"Land1\",1000",
      "2,\"Name2\",\"Land2\",990",
  };
  for (size_t i = 0; i < head.size(); ++i) EXPECT_EQ(w[i], head[i]) << "line " << i + 1;
  EXPECT_EQ(w[18], "9,\"Name9\",\"Land9\",920");
  // The recorded best was 900, yet both lines carry 998.25: the best is raised before the lines
  // are written.
  EXPECT_EQ(w[19], "0,\"Jo Bloggs\",\"Malta\",998.25");
  EXPECT_EQ(w[20], "0,\"Jo Bloggs\",\"Malta\",998.25");
  EXPECT_EQ(w[21], "0,\"Jo Bloggs\",\"Malta\",640");
  EXPECT_EQ(w[22], " ");
  EXPECT_EQ(w[23], "NSP");
  EXPECT_EQ(w[24], kx::writeForm(checkValue(998.25f)));
  EXPECT_EQ(w[26], "01-01-2000");
  EXPECT_EQ(w[28], "Current position  3 ");
  EXPECT_EQ(w[30], "Note: To achieve a real online world rank... play in tournament mode...");
  EXPECT_EQ(w[32], " ");
  EXPECT_EQ(w[60], "your participation to make it fun... World Team game (OR) Solo ranking.");
  for (int i : {61, 62, 63, 65, 66}) EXPECT_EQ(w[i], " ") << "line " << i + 1;
  // From here on come the 24 screen rows, at indexes 67 to 90, which with the 67 lines before them
  // make 91.
  EXPECT_EQ(w[64], "< ...GAME SETTINGS FOR ONLINE-HELP... > ");
  // the settings screen as text, 78 columns a row
  for (int i = 67; i < 91; ++i) EXPECT_EQ(w[i].size(), 78u) << "line " << i + 1;
  // The screen text still shows the best from the record, 900.0, not the raised one. Rows start at
  // screen column 2, so offset 16 is column 18.
  EXPECT_EQ(w[67].substr(16, 15), "MYRATING: 900.0");
  // The 78 columns are 60 of label, a blank, the marker, 15 of value and a closing blank.
  EXPECT_EQ(w[70], menu.table[1].label + " \xff" + "              2 ");
  EXPECT_EQ(w[90].substr(0, 9), " ESC-QUIT");
  // kx-best.txt: the first 27 lines, with the raised best
  std::vector<std::string> b = crlfLines("kx-best.txt");
  ASSERT_EQ(b.size(), 27u);
  for (int i = 0; i < 27; ++i) EXPECT_EQ(b[i], w[i]) << "line " << i + 1;
  EXPECT_EQ(menu.tournamentBest, 998.25f);
  // the screen is left cleared
  EXPECT_EQ(kx::screenChar(1, 18), 0);
}

TEST_F(Files, BestFileOnlyForABetterRating) {
  HandOffRecord r = suggestedRecord();
  r.tournament_best = 998.25f;
  start(r);
  // Equal to the best, not above it: kx-best.txt must keep its old content while kx-world.txt is
  // still written.
  menu.newRating = 998.25f;
  writeFile("kx-best.txt", "old\r\n");
  ASSERT_TRUE(writeWorldFile());
  EXPECT_EQ(readFile("kx-best.txt"), "old\r\n");
  EXPECT_EQ(crlfLines("kx-world.txt")[28], "Current position  20 ");
  EXPECT_EQ(crlfLines("kx-world.txt")[5].substr(0, 7), "998.25,");
}

TEST_F(Files, DamagedListFilesWriteBackReadable) {
  std::string junk;
  for (int i = 0; i < 10; ++i) junk += "\x01\x02 line\r\n";
  junk += "1,\"" + std::string(70, 'A') + "\",\"Ut\"opia\x7f\",880\r\n2,Bad\x03Name,Nowhere,1e40\r\n";
  // An array, so that sizeof counts the embedded NULs; the 1 taken off is the literal's own
  // terminator.
  const char tail[] = "\0\0\xff\xfe,\"\",,,";
  junk += std::string(tail, sizeof tail - 1);
  writeFile("kx-world.txt", junk);
  writeFile("kx-world.inf", "\"\"\r\n0,\"Ev\"il\",\"Q\"\"Land\",870\r\n0,x,y,nan\r\n");
  readWorldFiles();
  ASSERT_TRUE(writeWorldFile());
  // Reads the written file back with the list parser: whatever the damaged input was turned into,
  // it must survive a write and a read unchanged.
  kx::TextIn in;
  ASSERT_TRUE(in.open("kx-world.txt"));
  WorldList back{};
  parseWorldText(in, back);
  for (int i = 1; i <= 9; ++i) {
    EXPECT_EQ(back[i].name, menu.world[i].name) << i;
    EXPECT_EQ(back[i].country, menu.world[i].country) << i;
    EXPECT_EQ(back[i].rating, menu.world[i].rating) << i;
  }
  // The 70 letters are cut to 39.
  EXPECT_EQ(back[1].name, std::string(39, 'A'));
  EXPECT_EQ(back[1].rating, 880);
  EXPECT_EQ(back[2].name, "BadName");
  // 1e40 is beyond the range of a float and comes out as 999999. It stays in position 2 behind
  // 880, so reading doesn't sort the list by rating.
  EXPECT_EQ(back[2].rating, 999999);
  // A quote inside a quoted field ends it, so "Ev"il" gives Ev and "Q""Land" gives Q.
  EXPECT_EQ(back[3].name, "Ev");  // merged from the inf file
  EXPECT_EQ(back[3].country, "Q");
  EXPECT_EQ(back[3].rating, 870);
}

TEST_F(Files, MissingListFilesStartEmpty) {
  readWorldFiles();
  for (int i = 1; i <= kListSize; ++i) {
    EXPECT_EQ(menu.world[i].name, "");
    EXPECT_EQ(menu.world[i].rating, 0);
  }
  ASSERT_TRUE(writeWorldFile());
  // An empty place is still written, with quoted empty names and a 0.
  EXPECT_EQ(crlfLines("kx-world.txt")[10], "1,\"\",\"\",0");
}

TEST_F(Files, PrintoutLayout) {
  fillWorld({1000, 900, 800, 700, 600, 500, 400, 300, 200});
  menu.tournamentBest = 730;
  ASSERT_TRUE(writePrintout());
  std::vector<std::string> p = crlfLines("KX-XDATA.TXT");
  // One blank line, 24 editor rows, two blank lines, 24 ranking rows, the ratings line and the
  // check value make 53.
  ASSERT_EQ(p.size(), 53u);
  EXPECT_EQ(p[0], " ");
  for (int i = 1; i <= 24; ++i) EXPECT_EQ(p[i].size(), 78u) << "line " << i + 1;
  EXPECT_EQ(p[1].substr(16, 15), "MYRATING:   0.0");
  EXPECT_EQ(p[2].substr(0, 14), " GAME-SETTINGS");
  EXPECT_EQ(p[4].substr(0, 60), menu.table[1].label);
  EXPECT_EQ(p[23].substr(0, 4), " 5, ");
  EXPECT_EQ(p[25], " ");
  EXPECT_EQ(p[26], " ");
  for (int i = 27; i <= 50; ++i) EXPECT_EQ(p[i].size(), 78u) << "line " << i + 1;
  // Ranking row n is at index n + 26 and screen column c at offset c - 2, so the name in row 6,
  // column 9 is at index 32, offset 7.
  EXPECT_EQ(p[28].substr(0, 22), " KX-BOWL WORLD RANKING");
  EXPECT_EQ(p[28].substr(32, 16), "POSSIBLE =1114.3");
  EXPECT_EQ(p[32].substr(7, 5), "Name1");
  EXPECT_EQ(p[32].substr(68, 7), " 1000.0");
  EXPECT_EQ(p[51], " 0" + std::string(13, ' ') + "730 ");
  // The check value is taken of the rating 0, not of the best of 730 on the line before.
  EXPECT_EQ(p[52], kx::writeForm(checkValue(0)));
  EXPECT_TRUE(menu.printoutSaved);
  // the editor frame is back, and a second printout replaces the first
  EXPECT_EQ(cells(2, 2, 14), " GAME-SETTINGS");
  menu.tournamentBest = 731;
  ASSERT_TRUE(writePrintout());
  // Still 53 lines and not 106: the file is rewritten, not appended to.
  EXPECT_EQ(crlfLines("KX-XDATA.TXT").size(), 53u);
  EXPECT_EQ(crlfLines("KX-XDATA.TXT")[51], " 0" + std::string(13, ' ') + "731 ");
}
