// The hand-off record's field table: the shipped settings compiled into it,
// the values each field may hold, and the editor's rows, which must never
// save a record the game would refuse.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "contract/contract.h"
#include "menu/menu.h"
#include "platform/files.h"
#include "platform/numform.h"
#include "platform/platform.h"

namespace {

std::string shippedFileText() {
  // Binary mode keeps the CR LF line ends, which the comparison with the written lines needs. A
  // file that cannot be opened gives an empty text, and the first test below stops on that.
  std::ifstream f(std::string(KX_SOURCE_DIR) + "/data/default-settings.tmp", std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// A record as a program reads the lines back: numbers in order, commas and
// line ends alike.
HandOffRecord readBack(const std::vector<std::string>& lines) {
  kx::TextIn in;
  in.openText(lines.at(0) + "\r\n" + lines.at(1) + "\r\n");
  HandOffRecord r;
  // Positions count from 1, and handOffField returns a reference, so the same call serves to set a
  // field here and to read it elsewhere. A text with too few numbers is caught by the pastEnd
  // check after the loop.
  for (int pos = 1; pos <= kHandOffFields; ++pos) handOffField(r, pos) = in.readNumber();
  EXPECT_FALSE(in.pastEnd());
  return r;
}

// Stricter than ==: 0 and -0 differ here although they compare equal, and a value that is off by
// the last bit is found too.
bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }

TEST(ShippedSettings, AreTheDataFileNumberForNumber) {
  const std::string text = shippedFileText();
  ASSERT_FALSE(text.empty());
  kx::TextIn in;
  in.openText(text);
  const HandOffRecord shipped = shippedSettings();
  for (int pos = 1; pos <= kHandOffFields; ++pos) {
    const float fromFile = in.readNumber();
    ASSERT_FALSE(in.pastEnd()) << "the file ends before field " << pos;
    EXPECT_TRUE(sameBits(handOffField(shipped, pos), fromFile))
        << kHandOffTable[pos - 1].name << ": " << handOffField(shipped, pos) << " vs " << fromFile;
  }
  // One more read after the last field has to run past the end; if it finds anything, the file has
  // grown beyond the table.
  in.readString();
  EXPECT_TRUE(in.pastEnd()) << "the file holds more than one record";
}

TEST(ShippedSettings, AFirstStartCanPlayThemAndWritesTheFileBackAsShipped) {
  const HandOffRecord shipped = shippedSettings();
  EXPECT_TRUE(recordInRange(shipped));
  std::vector<std::string> lines = handOffLines(shipped);
  ASSERT_EQ(lines.size(), 2u);
  // The other direction of the test above: the compiled numbers, written as text, must give the
  // data file byte for byte, including how each number is formatted and where the first line ends.
  EXPECT_EQ(lines[0] + "\r\n" + lines[1] + "\r\n", shippedFileText());
}

// A name has to match as a whole: "wind" is only the beginning of "wind_now" and gives 0, as the
// empty name does. Positions start at 1, so 0 can mean "not found".
TEST(FieldTable, NamesFindTheirPositions) {
  const struct {
    const char* name;
    int position;
  } cases[] = {
      {"auto_speed_set", 1}, {"scene_offset", 4}, {"wind_now", 11},  {"sound_system", 12},
      {"end_score", 15},     {"practice_best", 19}, {"accuracy_pc", 29}, {"tournament_best", 33},
      {"wind", 0},           {"", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(handOffPosition(c.name), c.position) << c.name;
  HandOffRecord r;
  handOffField(r, handOffPosition("pc_side")) = 4;
  EXPECT_EQ(r.pc_side, 4);
}

TEST(FieldTable, ValuesEachFieldMayHold) {
  const float nan = std::nanf("");
  const struct {
    const char* name;
    float v;
    bool accepted;
  } cases[] = {
      // the game's "+" key goes beyond the editor's 128
      {"auto_speed_set", 255, true},      {"auto_speed_set", 256, false},
      {"auto_speed_set", -1, false},      {"delay_loops", 999999999.0f, true},
      {"delay_loops", -1, false},         {"speed_aux", -1e30f, true},
      {"speed_aux", nan, false},          {"scene_offset", 1, true},
      {"scene_offset", 79, true},         {"scene_offset", 2, false},
      {"scene_offset", 0, false},         {"scene_offset", -1, false},
      {"scene_offset", 1.5f, false},      {"scenery_mode", 4, true},
      {"scenery_mode", 3.5f, false},      {"scenery_mode", 5, false},
      {"pc_handicap", 2.25f, true},       {"pc_handicap", 9.25f, false},
      {"start_count", 1e9f, true},        {"start_count", -1, false},
      // a tenth of the editor's 58 km/h, however it was rounded
      {"wind_limit", 58.0f / 10, true},   {"wind_limit", kx::textToNum("5.8"), true},
      {"wind_limit", 5.81f, false},       {"wind_now", 5.81f, false},
      {"sound_system", 2, true},          {"sound_system", 1.5f, false},
      {"sound_system", 3, false},         {"bias_side1", 3, true},
      {"bias_side2", 4, false},           {"end_score", 0, false},
      {"end_score", 100, true},           {"end_score", 101, false},
      {"chip_odds", 0, false},            {"chip_odds", 10, true},
      {"graphics_draw", 26, true},        {"graphics_draw", 27, false},
      {"grass_speed", 4, false},          {"grass_speed", 1000, true},
      {"graphics_memory", 164, true},     {"graphics_memory", 165, false},
      {"wind_direction", 359, true},      {"wind_direction", 360, false},
      {"tournament_mode", 1, true},       {"tournament_mode", 0.5f, false},
      {"tournament_mode", 2, false},      {"accuracy_pc", 100.5f, false},
      {"result_pending", -1, true},       {"result_pending", 1, true},
      {"result_pending", 2, false},       {"pc_side", 1, true},
      {"pc_side", 4, true},               {"pc_side", 2, false},
      {"pc_side", 3, false},              {"vs_pc", 0, true},
      {"vs_pc", 2, false},                {"tournament_best", 12345.5f, true},
  };
  for (const auto& c : cases) {
    const int pos = handOffPosition(c.name);
    ASSERT_GE(pos, 1) << c.name;
    EXPECT_EQ(fieldAccepts(kHandOffTable[pos - 1], c.v), c.accepted) << c.name << " = " << c.v;
    // Starting from the shipped settings, which are in range as a test above shows, leaves the
    // changed field as the sole reason for a refusal. The field's own rule and the check of the
    // whole record must agree.
    HandOffRecord r = shippedSettings();
    handOffField(r, pos) = c.v;
    EXPECT_EQ(recordInRange(r), c.accepted) << c.name << " = " << c.v;
  }
}

// Every whole number a row takes, saved by kxmenu and read back from the
// file's text, is a record the game takes: an editor that saved more would
// lock the player out of his own settings.
TEST(FieldTable, TheEditorSavesOnlyRecordsTheGameTakes) {
  kx::consoleStartHeadless();
  const SettingsTable base = makeSettingsTable();
  for (int row = 1; row <= kRows; ++row) {
    // A row with field 0 is tied to no position in the record, so there is nothing to save for it.
    if (base[row].field == 0) continue;
    SCOPED_TRACE("row " + std::to_string(row));
    const float lo = base[row].minimum, hi = base[row].maximum;
    EXPECT_TRUE(entryAcceptable(base[row], lo));
    EXPECT_TRUE(entryAcceptable(base[row], hi));
    // Both limits and a value about halfway between them are tried; floor makes the middle a whole
    // number. Each passes through the record, its text lines and back, so scaling and rounding are
    // part of the test: 58 in the wind row has to come back as a limit the game accepts, near 5.8.
    for (float v : {lo, std::floor((lo + hi) / 2), hi}) {
      SettingsTable t = base;
      loadTable(t, shippedSettings());
      t[row].value = v;
      const HandOffRecord back = readBack(handOffLines(recordToWrite(t, shippedSettings(), 0)));
      EXPECT_TRUE(recordInRange(back)) << "value " << v;
    }
  }
}

TEST(CodecTail, TheCommandTailsKxhelpKnows) {
  // Exactly one blank stands between the slash and the code. The help tests show that other
  // spacings open the help pages instead.
  EXPECT_EQ(codecTail(kUnpackCode), "/ 315867");
  EXPECT_EQ(codecTail(kPackCode), "/ 592031");
}

TEST(ScreenMarks, LeftAndFoundInTheirCells) {
  kx::consoleStartHeadless();
  const struct {
    // Some marks share a cell: 240 and 236 both use row 1, column 2, and 176 and ">" both use row
    // 1, column 1. A mark is thus known by its code and its place together.
    ScreenMark mark;
    int code, row, col;
  } cases[] = {
      {kStartMark, 250, 10, 1},       {kSceneMissingMark, 176, 1, 1}, {kSceneDrawnMark, 240, 1, 2},
      {kSceneStopMark, 236, 1, 2},    {kMenuQuitMark, '>', 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    kx::screen(1, 0);
    // Clearing page 1 for each case removes the mark of the case before, so the first check really
    // starts from a page without one.
    kx::cls();
    EXPECT_FALSE(markOnPage(1, c.mark));
    leaveMark(c.mark);
    EXPECT_EQ(kx::screenCharOnPage(1, c.row, c.col), c.code);
    EXPECT_TRUE(markOnPage(1, c.mark));
    EXPECT_FALSE(markOnPage(0, c.mark)) << "only the page drawn on";
  }
}

}  // namespace
