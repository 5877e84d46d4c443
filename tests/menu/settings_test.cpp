// The settings table: its fixed texts, ranges and markers, the lock, the
// automatic speed set and the checks of an entered number.
#include "menu_fixture.h"

using namespace menutest;

TEST(SettingsTable, FixedTextsRangesAndMarkers) {
  kx::consoleStartHeadless();
  SettingsTable t = makeSettingsTable();
  // Column 255 marks the rows a tournament leaves open. No two rows share a field number.
  const struct {
    int row;
    float min, max;
    int marker;
    int field;
  } cases[] = {
      {1, 0, 2, 255, 12},     {2, 0, 999999999.0f, 255, 2}, {3, 5, 164, 255, 26},
      {4, 1, 26, 255, 24},    {5, 0, 128, 255, 1},          {6, 1, 100, 32, 15},
      {7, 0, 100, '*', 16},   {8, 0, 100, '*', 18},         {9, 0, 100, '*', 17},
      {10, 1, 10, '+', 23},   {11, 0, 100, 32, 21},         {12, 0, 100, '+', 20},
      {13, 5, 1000, 247, 25}, {14, 0, 100, '-', 22},        {15, 0, 100, '+', 29},
      {16, 0, 58, '+', 10},   {17, 0, 1, 255, 28},
  };
  for (const auto& c : cases) {
    const SettingRow& r = t[c.row];
    EXPECT_EQ(r.kind, 1) << c.row;
    EXPECT_EQ(r.minimum, c.min) << c.row;
    EXPECT_EQ(r.maximum, c.max) << c.row;
    EXPECT_EQ(r.marker, c.marker) << c.row;
    EXPECT_EQ(r.field, c.field) << c.row;
    EXPECT_EQ(r.label.size(), 60u) << c.row;
  }
  // The save row has a kind of its own and takes no number, so no range is checked.
  EXPECT_EQ(t[18].kind, 4);
  EXPECT_EQ(t[18].marker, 255);
  EXPECT_EQ(t[18].label, " SAVE ALL CHANGES MADE        [SPACE] + [ENTER]");
  for (int row = 1; row <= 18; ++row) EXPECT_EQ(t[row].help.size(), 72u) << row;
  // "±" in code page 437
  EXPECT_EQ(t[13].label, " GRASS SPEED (PLAYER)         50 - 250  160=RANDOM\xf1"
                         "30    160");
  EXPECT_EQ(t[17].help,
            "Before selecting this option press [ T ] to get information on subject. ");
}

TEST(SettingsTable, TournamentLockCoversRowsWithAMarker) {
  kx::consoleStartHeadless();
  SettingsTable t = makeSettingsTable();
  for (int row = 1; row <= 18; ++row) {
    EXPECT_FALSE(rowLocked(t, row, 0)) << row;
    // Rows 6 and 11 have the blank 32 as marker and are locked too: what counts is that the marker
    // is not 255.
    EXPECT_EQ(rowLocked(t, row, 1), row >= 6 && row <= 16) << row;
  }
}

TEST(SettingsTable, AutomaticSpeedSet) {
  kx::consoleStartHeadless();
  // The expected values follow simple rules. Row 3 is 3s + 2 from 1 to 31 (7 gives 23), then 124.
  // Row 2 is 0 up to 33, then 25 * (s - 33)^2, so 40 gives 25 * 49 = 1225. Row 4 stops at 19.
  const struct {
    float s, a, b, c;
  } cases[] = {
      {0, 0, 5, 2},      {1, 0, 5, 4},      {2, 0, 8, 6},     {6, 0, 20, 18},
      {7, 0, 23, 19},    {14, 0, 44, 19},   {31, 0, 95, 19},  {32, 0, 124, 19},
      {33, 0, 124, 19},  {34, 25, 124, 19}, {40, 1225, 124, 19},
  };
  for (const auto& c : cases) {
    SettingsTable t = makeSettingsTable();
    HandOffRecord r;
    // This 9 and the 77 below are values the speed set never gives here, so a field it failed to
    // write would show.
    r.speed_aux = 9;
    t[2].value = 77;
    t[5].value = c.s;
    autoSpeedSet(t, r);
    EXPECT_EQ(t[2].value, c.a) << "s=" << c.s;
    EXPECT_EQ(t[3].value, c.b) << "s=" << c.s;
    EXPECT_EQ(t[4].value, c.c) << "s=" << c.s;
    EXPECT_EQ(r.speed_aux, 0);
  }
}

TEST(SettingsTable, EnteredNumbers) {
  kx::consoleStartHeadless();
  SettingsTable t = makeSettingsTable();
  // Reading and judging are separate steps: a refused line still has a value, such as 2.5. In row
  // 2 both large entries pass because 999999999 as a float is 1000000000, the same as the row's
  // maximum.
  const struct {
    int row;
    const char* line;
    float old;
    float value;
    bool accepted;
  } cases[] = {
      {1, "abc", 2, 0, true},       // no number is 0, within 0..2
      {3, "abc", 38, 0, false},     // 0 is below 5
      {1, "2.5", 2, 2.5f, false},   // not a whole number
      {1, "", 2, 2, true},          // empty keeps the old value
      {1, "3", 2, 3, false},
      {1, "-1", 2, -1, false},
      {2, "999999999", 0, 999999999.0f, true},
      {2, "1E+09", 0, 1e9f, true},
      {4, "26", 19, 26, true},      // wider than the label says
      {13, "1000", 160, 1000, true},
      {13, "4", 160, 4, false},
      {17, " 1", 0, 1, true},
  };
  for (const auto& c : cases) {
    // The old value matters for the empty line, which returns it; "abc" gives 0 whatever the old
    // value was.
    float v = entryValue(c.line, c.old);
    EXPECT_EQ(v, c.value) << "row " << c.row << " '" << c.line << "'";
    EXPECT_EQ(entryAcceptable(t[c.row], v), c.accepted) << "row " << c.row << " '" << c.line << "'";
  }
}
