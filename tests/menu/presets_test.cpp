// The computer's levels in the editor: "P" sets the rows of the computer's
// play and its aiming spread to the next level, row 1 names the level the
// rows hold, tournament mode locks it like the rows themselves, and what is
// saved is an ordinary hand-off record.
#include "menu/presets.h"

#include "menu_fixture.h"
#include "tests/support/folder.h"
#include "tests/support/handoff.h"
#include "tests/support/process.h"

using namespace menutest;

namespace {

// Each row a level sets, the part of its label that names it, and the
// level's value that belongs there.
struct LevelRowCase {
  int row;
  const char* label;
  float PcPreset::*value;
};
const LevelRowCase kLevelRows[] = {
    {7, "DRIVE JACK", &PcPreset::driveJack},  {8, "POINT GAIN", &PcPreset::pointGain},
    {9, "REMOVE OPP", &PcPreset::removeShot}, {11, "BEHIND THE JACK", &PcPreset::behind},
    {12, "CROSSING", &PcPreset::cross},       {15, "ACCURACY (PC)", &PcPreset::accuracy},
};

std::string levelCells() { return cells(1, 65, 15); }

std::string shownName(const std::string& name) {
  return "P-" + name + std::string(13 - name.size(), ' ');
}

}  // namespace

class Levels : public MenuTest {};

TEST_F(Levels, EachPressSetsTheNextLevelsRowsAndSpread) {
  // the suggested rows with no aiming spread are no level
  editorPass("");
  EXPECT_EQ(levelCells(), shownName("CUSTOM"));
  const SettingsTable before = menu.table;
  // from none the first level, then each in turn, and round again
  for (int press = 0; press <= kPcPresetCount; ++press) {
    const PcPreset& p = kPcPresets[press % kPcPresetCount];
    SCOPED_TRACE(p.name);
    editorPass(press % 2 ? "p" : "P");
    for (const LevelRowCase& c : kLevelRows) {
      SCOPED_TRACE(c.label);
      EXPECT_NE(menu.table[c.row].label.find(c.label), std::string::npos)
          << menu.table[c.row].label;
      EXPECT_EQ(menu.table[c.row].value, p.*c.value);
    }
    EXPECT_EQ(menu.rec.pc_handicap, p.spread);
    EXPECT_EQ(levelCells(), shownName(p.name));
    // the other rows stay as they were
    for (int row = 1; row <= kRows; ++row) {
      bool set = false;
      for (const LevelRowCase& c : kLevelRows) set = set || c.row == row;
      if (!set) {
        EXPECT_EQ(menu.table[row].value, before[row].value) << "row " << row;
      }
    }
  }
}

TEST_F(Levels, ARowChangedByHandIsCustomAndTheShippedSettingsAreClub) {
  start(shippedSettings());
  editorPass("");
  EXPECT_EQ(levelCells(), shownName("CLUB"));
  menu.table[15].value = 97;
  editorPass("");
  EXPECT_EQ(levelCells(), shownName("CUSTOM"));
  menu.table[15].value = 98;
  menu.rec.pc_handicap = 2.25f;  // Delete in the game: the spread alone
  editorPass("");
  EXPECT_EQ(levelCells(), shownName("CUSTOM"));
}

TEST_F(Levels, TournamentModeLocksTheLevelLikeItsRows) {
  start(kxtest::handOffRecord({{"tournament_mode", 1}}));
  const SettingsTable before = menu.table;
  const float spread = menu.rec.pc_handicap;
  editorPass("P");
  for (const LevelRowCase& c : kLevelRows)
    EXPECT_EQ(menu.table[c.row].value, before[c.row].value) << c.label;
  EXPECT_EQ(menu.rec.pc_handicap, spread);
}

TEST_F(Levels, TheWrittenRecordChangesOnlyTheLevelsFields) {
  start(shippedSettings());
  editorPass("");
  HandOffRecord expected = recordToWrite(menu.table, menu.rec, menu.displayedBest);
  editorPass("P");  // CLUB -> COUNTY
  const HandOffRecord written = recordToWrite(menu.table, menu.rec, menu.displayedBest);
  applyPcPreset(kPcPresets[2], expected);
  for (int f = 1; f <= kHandOffFields; ++f)
    EXPECT_EQ(handOffField(written, f), handOffField(expected, f)) << kHandOffTable[f - 1].name;
}

// The program itself: "P" twice from the shipped settings and a save leave
// the two lines of an ordinary KXMENU.TMP, the level's values in their
// fields and every other field as it was handed over.
TEST_F(InTempDir, SavedLevelIsAnOrdinaryRecord) {
  writeFile("KXMENU.TMP", kxtest::handOffText());
  fs::copy_file(KX_DIST "/KXPLAYER.ID", "KXPLAYER.ID");
  writeFile("keys.txt",
            "waitfor GAME-SETTINGS\nkey P P\nwaitfor P-INTERNATIONAL\nkey space enter\n");
  kxtest::Command c;
  c.exe = kxtest::distDir() + "/kxmenu";
  c.dir = fs::current_path().string();
  c.env = {
      {"KX_VIDEO", "none"}, {"KX_CLOCK", "virtual"}, {"KX_KEYS", "keys.txt"}, {"KX_SNAPDIR", "."}};
  c.timeLimitSeconds = 60;
  const kxtest::Outcome o = kxtest::run(c);
  ASSERT_FALSE(o.timedOut);
  ASSERT_EQ(o.exitStatus, 0) << o.stderrText;
  HandOffRecord expected = shippedSettings();
  applyPcPreset(kPcPresets[3], expected);
  EXPECT_EQ(readFile("KXMENU.TMP"), kxtest::handOffText(expected));
}
