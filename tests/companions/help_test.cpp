// The help pages: navigation keys, page layout and colours, leaving, and
// command tails that are not codec commands.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "contract/contract.h"
#include "help/helppages.h"
#include "platform/platform.h"
#include "tests/companions/run.h"

namespace {

using kxtest::Snapshot;

// An extended key is two bytes, a zero and then a letter. The length 2 must be given, since the
// zero would otherwise end the literal and leave an empty string. The zero also tells HOME ("\0G")
// from a typed capital G, which is one byte.
const std::string kHome = std::string("\0G", 2);
const std::string kEnd = std::string("\0O", 2);
const std::string kPageUp = std::string("\0I", 2);
const std::string kUp = std::string("\0H", 2);
const std::string kPageDown = std::string("\0Q", 2);
const std::string kEsc = "\x1b";

// Calls pageAfterKey directly, without starting the program; NavigationThroughTheProgram sends the
// same kinds of key through kxhelp itself.
TEST(HelpKeys, PageAfterEachKey) {
  struct Case {
    int page;
    std::string key;
    int next;  // 0 leaves the help
  };
  const Case cases[] = {
      {1, kPageUp, 1}, {1, kUp, 1},     {3, kPageUp, 2}, {3, kUp, 2},     {6, kUp, 5},
      {4, kHome, 1},   {6, kHome, 1},   {1, kHome, 1},   {2, kEsc, 0},    {6, kEsc, 0},
      {1, kEnd, 2},    {5, kEnd, 6},    {6, kEnd, 0},    {3, "x", 4},     {6, " ", 0},
      {2, kPageDown, 3}, {2, "\r", 3},  {2, "G", 3},     {2, "I", 3},
  };
  // The message prints the last byte of the key, because the first byte of an extended key is zero
  // and would look the same for all of them; UP shows as 72, the code of H.
  for (const Case& c : cases)
    EXPECT_EQ(pageAfterKey(c.page, c.key), c.next) << "page " << c.page << " key " << int(c.key.back());
}

// Code page 437 characters of a line; an unmapped character would show "?".
int cells(const char* utf8) {
  int n = 0;
  // UTF-8 continuation bytes have the form 10xxxxxx, so skipping them counts characters. Θ is CE
  // 98: CE is counted, 98 is not, giving 1. The three bytes of ─ also give 1.
  for (const char* p = utf8; *p; ++p) n += (static_cast<unsigned char>(*p) & 0xC0) != 0x80;
  return n;
}

// The keys the help pages leave out are in the manual page's key list, and
// the manual page says the help pages have the others, not every key.
TEST(HelpPages, TheManualPageListsTheKeysTheHelpLeavesOut) {
  std::ifstream in(KX_MAN_PAGE);
  ASSERT_TRUE(in) << KX_MAN_PAGE;
  std::stringstream whole;
  whole << in.rdbuf();
  const std::string man = whole.str();
  // The key list is the text from the KEYS heading up to the FILES heading, so FILES has to come
  // after KEYS in the manual page. Both finds are asserted before the subtraction, because npos as
  // a start would make substr throw.
  const size_t keys = man.find(".SH KEYS"), end = man.find(".SH FILES");
  ASSERT_NE(keys, std::string::npos);
  ASSERT_NE(end, std::string::npos);
  const std::string list = man.substr(keys, end - keys);
  // Searches the whole manual page, not just the key list, as the claim could stand in any
  // section.
  EXPECT_EQ(man.find("list every key"), std::string::npos);
  // Each entry ends with its newline so that only a complete line matches; without it, ".B F1"
  // would be found inside ".B F12". F11 and Alt+Enter share one line of the list and therefore
  // have the same entry.
  const struct {
    const char* key;
    const char* entry;  // its line in the list
  } cases[] = {{"W", ".B W\n"},     {"P", ".B P\n"},     {"G", ".B G\n"},
               {"S", ".B S\n"},     {"F9", ".B F9\n"},   {"F11", ".B Alt+Enter, F11\n"},
               {"F12", ".B F12\n"}, {"Alt+Enter", ".B Alt+Enter, F11\n"}};
  for (const auto& c : cases) {
    EXPECT_NE(list.find(c.entry), std::string::npos) << c.key;
    // Only F9, F11, F12 and Alt+Enter go on to the search of the help pages.
    if (std::string(c.key).size() < 2) continue;  // a letter is in every text
    for (int page = 1; page <= kHelpPages; ++page)
      for (const HelpLine& l : helpPage(page))
        EXPECT_EQ(std::string(l.text).find(c.key), std::string::npos) << c.key << " on page " << page;
  }
}

TEST(HelpPages, EveryPageFitsTheScreenAndHasHeadingsAndText) {
  for (int page = 1; page <= kHelpPages; ++page) {
    const std::vector<HelpLine>& lines = helpPage(page);
    EXPECT_LE(lines.size(), 24u) << "page " << page;  // below the first blank row
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].attr, 14) << "page " << page << " starts with its heading";
    for (const HelpLine& l : lines) {
      EXPECT_LE(cells(l.text), 79) << l.text;
      // After conversion a line must have one byte per character, so that an offset in the
      // converted text is also a screen column less one.
      EXPECT_EQ(kx::cp437(l.text).size(), size_t(cells(l.text))) << l.text;
      EXPECT_TRUE(l.attr == 14 || l.attr == 7) << l.text;
      // E9 is Θ in code page 437. Offset 32 is column 33, the cell where
      // FirstPageTextColoursAndPalette looks for the bias mark, so moving the mark means changing
      // both tests.
      if (l.biasAttr) { EXPECT_EQ(kx::cp437(l.text).find('\xE9'), 32u) << l.text; }
    }
  }
}

// One script leafs through the pages; each snapshot shows a page.
TEST(HelpPages, NavigationThroughTheProgram) {
  struct Step {
    const char* key;
    int page;
  };
  // Each page is the one shown after its key, starting from the page of the step before. The null
  // key stands for the state at the start. The list has to finish on page 6, because the END added
  // after the loop is meant to leave the help from there.
  const Step steps[] = {
      {nullptr, 1}, {"pgup", 1}, {"up", 1}, {"end", 2}, {"x", 3}, {"space", 4}, {"up", 3},
      {"pgup", 2},  {"home", 1}, {"enter", 2}, {"pgdn", 3}, {"end", 4}, {"end", 5}, {"home", 1},
      {"end", 2}, {"end", 3}, {"end", 4}, {"end", 5}, {"end", 6},
  };
  // Entry 0 is a filler, so that a page number counted from 1 can be used as the index.
  const char* headings[kHelpPages + 1] = {"",
                                          " DU-VIVIZ 2.42, IN-GAME-HELP ( MAIN GAME KEYS )",
                                          " NEW GAME - OPTIONS ( SELECTED BEFORE THE START OF A GAME )",
                                          " THE BASICS OF LAWN BOWLS...",
                                          " WHY DU-VIVIZ WAS MADE...",
                                          " SUPPORT NOTES...",
                                          " WHAT IS NEW IN THIS EDITION..."};
  std::string script;
  int n = 0;
  for (const Step& s : steps) {
    // Every step gets its own snapshot, s0, s1 and so on, taken after a short wait for the new
    // page to be drawn. The loop that reads them back resets n and walks the steps in the same
    // order, so the names match.
    if (s.key) script += std::string("key ") + s.key + "\n";
    script += "wait 3\nsnap s" + std::to_string(n++) + "\n";
  }
  script += "key end\nwait 3\nsnap after\n";
  const std::string dir = kxtest::freshDir();
  ASSERT_EQ(kxtest::runCompanion(dir, "kxhelp", {}, script), 0);
  n = 0;
  for (const Step& s : steps) {
    const Snapshot snap = kxtest::readSnapshot(dir, "s" + std::to_string(n++));
    ASSERT_TRUE(snap.ok);
    // The help is drawn and shown on page 1, which is why the rows are read from there and not
    // from page 0.
    EXPECT_EQ(snap.visible, 1);
    EXPECT_EQ(snap.row(1, 1), std::string(80, ' '));
    EXPECT_EQ(snap.row(1, 2).substr(0, std::string(headings[s.page]).size()), headings[s.page])
        << "after " << (s.key ? s.key : "start");
  }
  // END on page 6 left the help: the program ended before "after".
  EXPECT_FALSE(kxtest::exists(dir + "/after.txt"));
  // Leaving must undo what the help set up: colours 0 and 7 are 42 and 63 while a page is shown,
  // and 0 and 7 at the end. The text rows must be blank again too.
  const Snapshot last = kxtest::readSnapshot(dir, "final");
  ASSERT_TRUE(last.ok);
  EXPECT_EQ(last.palette[0], 0);
  EXPECT_EQ(last.palette[3], 0);
  EXPECT_EQ(last.palette[7], 7);
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(last.row(1, r), std::string(80, ' '));
}

// Every row of the two key pages, as the player reads them.
TEST(HelpPages, KeyPagesRowByRow) {
  // Entry 0 is screen row 1. Trailing blanks are left out because the rows read back are trimmed,
  // but everything else is compared byte for byte, dots and inner blanks included.
  const char* const page1[25] = {
      "",
      " DU-VIVIZ 2.42, IN-GAME-HELP ( MAIN GAME KEYS )",
      "",
      " [<─]     MOVE AIM GUIDE LEFT........................ ADD [SHIFT] FOR ACCURACY",
      " [─>]     MOVE AIM GUIDE RIGHT....................... ADD [SHIFT] FOR ACCURACY",
      " [↑]      START OR STOP FOREHAND BOWL................ ADD [SHIFT] FOR ACCURACY",
      " [↓]      START OR STOP BACKHAND BOWL................ ADD [SHIFT] FOR ACCURACY",
      " [-]      MAKE GAME FASTER............... REDUCES THE GRAPHICS QUALITY & DELAY",
      " [+]      MAKE GAME SLOWER............. INCREASES THE GRAPHICS QUALITY & DELAY",
      "",
      " [ESC]    EXIT GAME...................... NEVER MULTITASK, OR CLOSE AT WINDOWS",
      " [SHIFT]  INCREASES ACCURACY (TOGGLE)..................... IN AIMING AND FORCE",
      " [*]      RE-CALIRBRATE ACCURACY TOGGLE.......... NOW = NEUTRAL - OFF POSITION",
      " [ENTER]  DRIVE / NORMAL SHOT TOGGLE................. POSITIONS STAY IN MEMORY",
      " [N]      PLAY NEXT END........................ PRESS [O] TO CHANGE SCENE ONLY",
      " [\"]      SINGLE PLAYER / 2-PLAYER TOGGLE................. SINGLE PLAYER Vs PC",
      " [R]      RESTART GAME................................. TOTALS ARE 0 , 0 AGAIN",
      " [D]      DEMO GAME TOGGLE ................. PLAYS PC TO PC GAME, FOR LEARNING",
      " [F1]     IN GAME HELP........................ READ THIS ANYTIME DURING A GAME",
      " [TAB]    STOP ALL BOWLS...................... ONLY AVAILABLE IN PRACTICE MODE",
      " [J][K]   MOVE JACK LEFT / RIGHT................. ONLY AVAILABLE IN LEARN GAME",
      "",
      " 1 , 2    VIEW / ZOOM      1 = STANDARD MAT VIEW    2 = ZOOM RINK HALFWAY (2x)",
      " 3 , 4    BASIC KEYS       3 = ZOOM OF JACK (4x)    4 = ZOOM CURRENT BOWL (4x)",
      "",
  };
  // The four bias lines have to stay on rows 6 to 9, where the colour test looks for their marks.
  const char* const page2[25] = {
      "",
      " NEW GAME - OPTIONS ( SELECTED BEFORE THE START OF A GAME )",
      " [INSERT] INCREASE PC AIMING SKILLS............. BOWLS REST CLOSER TO THE JACK",
      " [DELETE] DECREASE PC AIMING SKILLS.............. BOWLS REST FURTHER FROM JACK",
      " [E]      DOUBLE / SINGLE END SELECTOR...... WIND IS THE SAME IN PRACTICE MODE",
      " [F5]     SELECT BOWL BIAS RATE Θ.............................. XTRA-LITE TURN",
      " [F6]     SELECT BOWL BIAS RATE Θ................................... LITE TURN",
      " [F7]     SELECT BOWL BIAS RATE Θ......................... (PC DEFAULT) MEDIUM",
      " [F8]     SELECT BOWL BIAS RATE Θ.................................. HEAVY TURN",
      "",
      " NEW END - STANDARD OPTIONS ( SET AT THE START OF EACH END )",
      " [HOME]   MOVE MAT-UP        [END]      MOVE MAT-DOWN        SET BY 1ST BOWLER",
      " [PAGEUP] MOVE JACK-UP       [PAGEDOWN] MOVE JACK-DOWN       SET BY 1ST BOWLER",
      "",
      " MORE ADVANCED KEY OPTIONS ( FOR MORE CHANGES TO THE GAME )",
      " [F2]     ENTER SETTINGS/INFO EDITOR................... EDIT STYLE, SOUND, ETC",
      " [F3]     LOAD NEXT SCENERY ........................ GO TO NEXT LEARNING SCENE",
      " [F4]     CHANGE SEASON / TIME........... SUMMER, WINTER, SPRING/AUTUMN, NIGHT",
      " [A]      CHANGE ACTUAL BOWLS COLOR............. BOWLS RED/BLUE OR BLACK/BLACK",
      " [;]      SWAP BOWL ORDER.............................. RED OR BLUE STARTS 1ST",
      " [C]      SWAP TEAM COLOR...................... SWAP BLUE TO RED & RED TO BLUE",
      "", "", "", "",
  };
  const std::string dir = kxtest::freshDir();
  ASSERT_EQ(kxtest::runCompanion(dir, "kxhelp", {}, "wait 2\nsnap p1\nkey end\nwait 2\nsnap p2\nkey esc\n"), 0);
  const Snapshot snaps[2] = {kxtest::readSnapshot(dir, "p1"), kxtest::readSnapshot(dir, "p2")};
  const char* const* pages[2] = {page1, page2};
  for (int p = 0; p < 2; ++p) {
    ASSERT_TRUE(snaps[p].ok);
    for (int r = 1; r <= 25; ++r) {
      std::string row = snaps[p].row(1, r);
      // For a row of blanks find_last_not_of returns npos, and npos + 1 wraps to 0, so the whole
      // row is erased and equals the "" in the table.
      row.erase(row.find_last_not_of(' ') + 1);
      EXPECT_EQ(row, pages[p][r - 1]) << "page " << p + 1 << " row " << r;
    }
  }
}

TEST(HelpPages, FirstPageTextColoursAndPalette) {
  const std::string dir = kxtest::freshDir();
  ASSERT_EQ(kxtest::runCompanion(dir, "kxhelp", {}, "wait 2\nsnap p1\nkey end\nwait 2\nsnap p2\nkey esc\n"), 0);
  const Snapshot s = kxtest::readSnapshot(dir, "p1");
  ASSERT_TRUE(s.ok);
  // Row 4 starts with a blank, "[" and "<", which puts the dash of the left arrow in column 4.
  EXPECT_EQ(s.cell(1, 4, 4), "─");  // CP437 196
  EXPECT_EQ(s.palette[0], 42);
  EXPECT_EQ(s.palette[7], 63);
  EXPECT_EQ(s.palette[3], 0);
  EXPECT_EQ(s.palette[14], 54);
  // Page 0, the game's picture, was left alone.
  EXPECT_EQ(s.row(0, 2), std::string(80, ' '));

  const kxtest::Pixels p1 = kxtest::readPixels(dir, "p1", 1);
  ASSERT_TRUE(p1.ok);
  // cellInk must return exactly one colour, so a second ink within the cell would fail as well.
  EXPECT_EQ(kxtest::cellInk(p1, 2, 2), std::vector<int>{14});  // heading
  EXPECT_EQ(kxtest::cellInk(p1, 4, 3), std::vector<int>{7});   // text

  // Page 2: each bias mark in its class colour, the rest of the line in 7.
  const kxtest::Pixels p2 = kxtest::readPixels(dir, "p2", 1);
  ASSERT_TRUE(p2.ok);
  const Snapshot s2 = kxtest::readSnapshot(dir, "p2");
  // In row order: F5 is 14, F6 is 12, F7 is 9 and F8 is 3. Column 34, the dot right after the
  // mark, and column 11, the S of SELECT, must be 7, which shows that the special colour covers
  // the mark's cell and does not spill over.
  const int colours[] = {14, 12, 9, 3};
  for (int i = 0; i < 4; ++i) {
    const int row = 6 + i;
    EXPECT_EQ(s2.cell(1, row, 33), "Θ") << row;
    EXPECT_EQ(kxtest::cellInk(p2, row, 33), std::vector<int>{colours[i]}) << row;
    EXPECT_EQ(kxtest::cellInk(p2, row, 34), std::vector<int>{7}) << row;
    EXPECT_EQ(kxtest::cellInk(p2, row, 11), std::vector<int>{7}) << row;
  }
}

TEST(HelpPages, LastPageClosesWithThePrompt) {
  const std::string dir = kxtest::freshDir();
  // The help opens on page 1, so five ENDs reach page 6; a sixth would leave it before the
  // snapshot.
  ASSERT_EQ(kxtest::runCompanion(dir, "kxhelp", {},
                               "key end\nkey end\nkey end\nkey end\nkey end\nwait 3\nsnap p6\nkey esc\n"),
            0);
  const Snapshot s = kxtest::readSnapshot(dir, "p6");
  ASSERT_TRUE(s.ok);
  // The prompt is searched for by the start of its row, so text added above it does not break the
  // test. Rows count from 1, which leaves 0 to mean not found, and the assertion stops the test
  // before 0 is used as a row.
  int promptRow = 0;
  for (int r = 1; r <= 25; ++r)
    if (s.row(1, r).rfind(" PRESS [↓] TO CONTINUE BACK TO THE GAME... ", 0) == 0) promptRow = r;
  ASSERT_GT(promptRow, 0);
  const kxtest::Pixels p = kxtest::readPixels(dir, "p6", 1);
  EXPECT_EQ(kxtest::cellInk(p, promptRow, 2), std::vector<int>{14});
  EXPECT_EQ(kxtest::cellInk(p, promptRow, 9), std::vector<int>{14});  // the down arrow
}

// Not exactly "/", one blank and a code: the help pages, and no file touched.
TEST(HelpPages, OtherTailsShowTheHelp) {
  // Each tail is one slip from a codec tail: no blank, two blanks, a code
  // one off.
  const std::string pack = std::to_string(kPackCode), unpack = std::to_string(kUnpackCode);
  // In the third tail both blanks sit inside one argument. The fourth is well formed apart from
  // its number, so it needs kPackCode + 1 to differ from kUnpackCode.
  const std::vector<std::string> tails[] = {
      {"/" + pack}, {"/" + unpack}, {"/  " + pack}, {codecTail(kPackCode + 1)}, {"x"}};
  for (const std::vector<std::string>& tail : tails) {
    const std::string dir = kxtest::freshDir();
    // not a record: whatever kxhelp did to it would show
    kxtest::writeFile(dir + "/KXMENU.TMP", "1,2\r\n3,4\r\n");
    // With both files in place, packing would change KXMENU.CFG and unpacking would change
    // KXMENU.TMP, so a tail wrongly taken for either command shows up in the comparisons below.
    kxtest::writeFile(dir + "/KXMENU.CFG", "OLD\r\nOLD\r\n");
    ASSERT_EQ(kxtest::runCompanion(dir, "kxhelp", tail, "wait 2\nsnap s\nkey esc\n"), 0);
    const Snapshot s = kxtest::readSnapshot(dir, "s");
    ASSERT_TRUE(s.ok);
    // The first 28 characters are the heading up to IN-GAME-HELP, enough to tell page 1 from the
    // other pages.
    EXPECT_EQ(s.row(1, 2).substr(0, 28), " DU-VIVIZ 2.42, IN-GAME-HELP") << tail[0];
    EXPECT_EQ(kxtest::readFile(dir + "/KXMENU.CFG"), "OLD\r\nOLD\r\n") << tail[0];
    EXPECT_EQ(kxtest::readFile(dir + "/KXMENU.TMP"), "1,2\r\n3,4\r\n") << tail[0];
  }
}

// Closing the window while the help is open leaves it as ESC does.
TEST(HelpPages, ClosingLeavesTheHelp) {
  const std::string dir = kxtest::freshDir();
  // No ESC follows, so the close alone has to end the program, here from page 2, and still with
  // exit code 0.
  ASSERT_EQ(kxtest::runCompanion(dir, "kxhelp", {}, "key end\nwait 2\nclose\n"), 0);
  const Snapshot s = kxtest::readSnapshot(dir, "final");
  ASSERT_TRUE(s.ok);
  // Colour 7 is 63 while the help is open; 7 shows that closing went through the same restoring
  // steps as a normal exit.
  EXPECT_EQ(s.palette[7], 7);
  EXPECT_EQ(s.row(1, 2), std::string(80, ' '));
}

}  // namespace
