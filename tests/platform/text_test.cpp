/*
 * Checks that printing keeps two records of the screen in step: the character codes read back by
 * screenChar and the pixels of each page. The fixture clears the shared console before each test,
 * so expected cells and cursor positions start from an empty page 0 with the cursor at row 1,
 * column 1. Cells are 8 by 14 pixels, which is how text rows and columns are turned into pixel
 * positions here. The last test converts between UTF-8 and code page 437 without drawing.
 */
#include <string>

#include "screen_fixture.h"

namespace kx {
namespace {

using TextTest = ScreenTest;

// A cell with code 0 shows as '_', which tells an untouched or cleared cell from a printed space.
std::string rowText(int row, int col, int n, int page = 0) {
  std::string out;
  for (int c = col; c < col + n; ++c) {
    int code = screenCharOnPage(page, row, c);
    out += code ? char(code) : '_';
  }
  return out;
}

TEST_F(TextTest, CharacterPaintsItsWholeCell) {
  // A nonzero background shows that the cell's unlit pixels are overwritten with 0 and that its
  // neighbours keep their 9.
  fillBox(0, 0, 639, 349, 9);
  color(12);
  locate(3, 5);
  print("A");
  // Cell (3, 5) is x 32..39, y 28..41: the glyph in colour 12, the rest 0.
  EXPECT_EQ(grid(31, 28, 10, 14), picture(R"(
9........9
9........9
9...c....9
9..ccc...9
9.cc.cc..9
9cc...cc.9
9cc...cc.9
9ccccccc.9
9cc...cc.9
9cc...cc.9
9cc...cc.9
9cc...cc.9
9........9
9........9
)"));
  EXPECT_EQ(state().pixels[0][27][35], 9);
  EXPECT_EQ(state().pixels[0][42][35], 9);
  EXPECT_EQ(screenChar(3, 5), 'A');
  EXPECT_EQ(cursorRow(), 3);
  EXPECT_EQ(cursorCol(), 6);

  print(cp437("↑"));  // codes below 32 are glyphs too
  EXPECT_EQ(screenChar(3, 6), 24);
  // Cell (3, 6) starts at x 40, y 28, so these are glyph rows 2 to 4, the arrow's tip.
  EXPECT_EQ(grid(40, 30, 8, 3), picture(R"(
...cc...
..cccc..
.cccccc.
)"));
}

TEST_F(TextTest, PrintWrapsPastColumn80AndScrollsAtTheBottom) {
  locate(2, 79);
  print("XYZ");
  EXPECT_EQ(rowText(2, 79, 2), "XY");
  EXPECT_EQ(rowText(3, 1, 2), "Z_");
  EXPECT_EQ(cursorRow(), 3);
  EXPECT_EQ(cursorCol(), 2);

  // The last cell of the screen does not scroll by itself...
  locate(1, 1);
  print("top");
  locate(25, 80);
  print("Q");
  EXPECT_EQ(screenChar(25, 80), 'Q');
  EXPECT_EQ(screenChar(1, 1), 't');
  EXPECT_EQ(cursorRow(), 25);
  // Column 81 means the wrap is still pending; scrolling here would make the bottom right cell
  // unusable.
  EXPECT_EQ(cursorCol(), 81);
  // ...the next character does: text and pixels move up one row.
  pset(3, 14 + 5, 7);  // in text row 2
  print("R");
  EXPECT_EQ(screenChar(24, 80), 'Q');
  EXPECT_EQ(screenChar(25, 1), 'R');
  EXPECT_EQ(rowText(1, 1, 3), "___");
  EXPECT_EQ(rowText(2, 1, 1), "Z");
  EXPECT_EQ(state().pixels[0][5][3], 7);
  EXPECT_EQ(state().pixels[0][19][3], 0);
}

TEST_F(TextTest, PrintLineMovesToTheNextRowAndScrolls) {
  printLine("one");
  printLine();
  print("two");
  EXPECT_EQ(rowText(1, 1, 4), "one_");
  EXPECT_EQ(rowText(2, 1, 1), "_");
  EXPECT_EQ(rowText(3, 1, 3), "two");
  // The line break on row 25 scrolls, so "bottom" ends up on row 24 and "two" moves from row 3 to
  // 2.
  locate(25, 1);
  printLine("bottom");
  EXPECT_EQ(rowText(24, 1, 6), "bottom");
  EXPECT_EQ(rowText(25, 1, 1), "_");
  EXPECT_EQ(rowText(2, 1, 3), "two");
  EXPECT_EQ(cursorRow(), 25);
  EXPECT_EQ(cursorCol(), 1);
  for (int y = 24 * 14; y < 350; ++y)
    for (int x = 0; x < 640; ++x) ASSERT_EQ(state().pixels[0][y][x], 0);
}

TEST_F(TextTest, NumbersAndMasks) {
  printNumber(21);
  printNumber(-3);
  printNumber(0.5f);
  printUsing("#.##", 0.31f);
  printUsing("##", 5);
  // The pieces are " 21 ", "-3 ", " .5 ", "0.31" and " 5", 17 cells in all; the final '_' shows
  // that printUsing adds no space.
  EXPECT_EQ(rowText(1, 1, 18), " 21 -3  .5 0.31 5_");
}

TEST_F(TextTest, ColoursPagesAndCellReadBack) {
  color(14, 1);
  EXPECT_EQ(textColor(), 14);
  EXPECT_EQ(paletteColour(0), 1);

  // Page 1 is drawn on while page 0 is shown; screenChar reads the active page, not the visible
  // one.
  screen(1, 0);
  locate(10, 1);
  print("\xFA");  // the mark other programs look for
  EXPECT_EQ(screenChar(10, 1), 250);
  EXPECT_EQ(screenCharOnPage(1, 10, 1), 250);
  EXPECT_EQ(screenCharOnPage(0, 10, 1), 0);
  EXPECT_EQ(state().pixels[0][9 * 14 + 6][3], 0);
  EXPECT_NE(state().pixels[1][9 * 14 + 6][3], 0);
  screen(0, 0);
  EXPECT_EQ(screenChar(10, 1), 0);
  for (auto [r, c] : {std::pair{0, 1}, {26, 1}, {1, 0}, {1, 81}}) EXPECT_EQ(screenChar(r, c), 0);
  EXPECT_EQ(screenCharOnPage(2, 1, 1), 0);

  locate(5, 5);
  print("x");
  screen(1, 1);
  cls();  // homes the cursor and empties the active page only
  EXPECT_EQ(cursorRow(), 1);
  EXPECT_EQ(cursorCol(), 1);
  EXPECT_EQ(screenCharOnPage(1, 10, 1), 0);
  EXPECT_EQ(screenCharOnPage(0, 5, 5), 'x');

  locate(0, 99);  // clamped into the screen
  EXPECT_EQ(cursorRow(), 1);
  EXPECT_EQ(cursorCol(), 80);
}

TEST_F(TextTest, CodePageConversions) {
  const struct {
    const char* utf8;
    std::string codes;
  } cases[] = {
      {"ABC 123", "ABC 123"},
      {"≈", "\xF7"},
      {"↑↓", "\x18\x19"},
      {"é░·", "\x82\xB0\xFA"},
      {"☺", "\x01"},
      {"⌂", "\x7F"},
      {"€", "?"},
      {"\xFF", "?"},      // not UTF-8
      {"\xE2\x89", "??"},  // cut short
      {"a\xC3(", "a?("},
  };
  // A valid character outside the code page costs one '?', but broken UTF-8 costs one per bad
  // byte, and the '(' after a stray lead byte survives.
  for (const auto& c : cases) EXPECT_EQ(cp437(c.utf8), c.codes) << c.utf8;

  EXPECT_EQ(utf8Of(0), " ");
  EXPECT_EQ(utf8Of(1), "☺");
  EXPECT_EQ(utf8Of(24), "↑");
  EXPECT_EQ(utf8Of(65), "A");
  EXPECT_EQ(utf8Of(127), "⌂");
  EXPECT_EQ(utf8Of(176), "░");
  EXPECT_EQ(utf8Of(240), "≡");
  EXPECT_EQ(utf8Of(255), "\u00A0");
  // Starts at 1 because code 0 is shown as a space and would come back as 32.
  for (int code = 1; code < 256; ++code) EXPECT_EQ(cp437(utf8Of(code)), std::string(1, char(code))) << code;
}

}  // namespace
}  // namespace kx
