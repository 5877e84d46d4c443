// The hand-off file KXMENU.TMP as the game writes and reads it, the data
// file, and the FM sound effects as the data file defines them.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/automation.h"
#include "platform/files.h"
#include "platform/numform.h"
#include "tests/game/fixture.h"
#include "tests/support/handoff.h"

namespace {

// The shipped settings as bytes on disk. Written out here, not made through
// the contract: these bytes are what the writing test pins.
const char* kDefaults =
    "14,0,0,1,1,2,0,0,0,.5,.5\r\n"
    "2,1,1,21,25,30,45,0,40,60,98,3,19,160,38,150,0,98,0,4,1,0\r\n";

// Binary mode keeps each CR LF as two characters, so a comparison also pins the line ends. A file
// that can't be opened gives an empty text, not an error.
std::string fileText(const std::string& name) {
  std::ifstream f(name, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// Replaces the whole file, with line ends exactly as the text has them. The stream closes on
// return, so a reader called next finds all the bytes on disk.
void putFile(const std::string& name, const std::string& text) {
  std::ofstream f(name, std::ios::binary | std::ios::trunc);
  f << text;
}

TEST(GameHandOff, WrittenInWriteFormElevenAndTwentyTwoFields) {
  kxtest::freshGame();
  writeHandOff();
  EXPECT_EQ(fileText("KXMENU.TMP"), kDefaults);

  // The totals travel as fields 8 and 9; fractions and large values in
  // write form.
  g.gameTotal[1] = 13;
  g.gameTotal[4] = 21;
  g.set.start_count = 4;
  g.set.pc_handicap = 2.25f;
  // A float can't hold 999999999; the nearest one is 1000000000, hence 1E+09 as the second item
  // below.
  g.set.delay_loops = 999999999.0f;
  g.set.result_pending = -1;
  g.set.wind_now = 3.5f;
  writeHandOff();
  EXPECT_EQ(fileText("KXMENU.TMP"),
            "14,1E+09,0,1,1,2.25,4,13,21,.5,3.5\r\n"
            "2,1,1,21,25,30,45,0,40,60,98,3,19,160,38,150,0,98,-1,4,1,0\r\n");
  kx::deleteFile("KXMENU.TMP");
}

TEST(GameHandOff, ReadBackGivesTheSameSettingsAndTotals) {
  kxtest::freshGame();
  g.gameTotal[1] = 5;
  g.gameTotal[4] = 9;
  g.set.scene_offset = 7;
  g.set.pc_handicap = 0.75f;
  g.set.tournament_mode = 1;
  writeHandOff();
  // Copied before the next freshGame, so that the values read from the file are compared with
  // those that were written.
  HandOffRecord written = g.set;
  kxtest::freshGame();
  ASSERT_TRUE(readHandOff());
  for (int i = 1; i <= kHandOffFields; ++i) {
    // Fields 8 and 9 carry the totals, which are checked through g.gameTotal after the loop.
    if (i == 8 || i == 9) continue;
    EXPECT_EQ(handOffField(g.set, i), handOffField(written, i)) << "field " << i;
  }
  EXPECT_EQ(g.gameTotal[1], 5);
  EXPECT_EQ(g.gameTotal[4], 9);
  EXPECT_EQ(g.set.scene_offset, 7);
  kx::deleteFile("KXMENU.TMP");
}

// The shipped record with the item of field `name` replaced by `item`, which
// may be anything: the record's own bytes are what a damaged file differs in.
std::string withField(std::string_view name, const std::string& item) {
  std::string text;
  for (int pos = 1; pos <= kHandOffFields; ++pos) {
    text += pos == kxtest::fieldPosition(name) ? item : kx::writeForm(handOffField(shippedSettings(), pos));
    // The record is two lines: CR LF follows the last field of each, and a comma follows every
    // other field. An empty item still keeps its separator, so the later fields stay in their
    // places.
    text += pos == kHandOffFirstLine || pos == kHandOffFields ? "\r\n" : ",";
  }
  return text;
}

TEST(GameHandOff, DamagedFilesAreNotTaken) {
  const struct {
    const char* name;
    std::string text;
  } cases[] = {
      {"empty", ""},
      {"one line only", handOffLines(shippedSettings())[0] + "\r\n"},
      {"garbage", "this is not a settings file\r\n"},
      {"a word among numbers", withField("end_score", "abc")},
      {"number with junk", withField("end_score", "21x")},
      {"empty item", withField("speed_aux", "")},
      {"too large for a float", withField("delay_loops", "1E+40")},
      {"even scene offset", withField("scene_offset", "2")},
      {"scene offset 0", withField("scene_offset", "0")},
      {"scenery mode 5", withField("scenery_mode", "5")},
      {"end score 0", withField("end_score", "0")},
      {"pc side 3", withField("pc_side", "3")},
      {"vs_pc 2", withField("vs_pc", "2")},
      {"tournament mode 2", withField("tournament_mode", "2")},
      {"bias class 4", withField("bias_side1", "4")},
      {"bias class 1.5", withField("bias_side2", "1.5")},
      {"memory 200", withField("graphics_memory", "200")},
      {"negative delay", withField("delay_loops", "-1")},
      {"wind limit 6", withField("wind_limit", "6")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    kxtest::freshGame();
    // 7 and 3 differ from what the damaged records carry: those are built from the shipped
    // settings, which hold no 7 and have 0 for both totals. A reader that stored some fields
    // before refusing the rest would show up here.
    g.set.end_score = 7;
    g.gameTotal[1] = 3;
    HandOffRecord before = g.set;
    putFile("KXMENU.TMP", c.text);
    EXPECT_FALSE(readHandOff());
    for (int i = 1; i <= kHandOffFields; ++i)
      EXPECT_EQ(handOffField(g.set, i), handOffField(before, i)) << "field " << i;
    EXPECT_EQ(g.gameTotal[1], 3);
  }
  kx::deleteFile("KXMENU.TMP");
  kxtest::freshGame();
  EXPECT_FALSE(readHandOff()) << "missing file";

  // The game's own range of the speed level is wider than the editor's.
  putFile("KXMENU.TMP", withField("auto_speed_set", "200"));
  EXPECT_TRUE(readHandOff());
  EXPECT_EQ(g.set.auto_speed_set, 200);
  kx::deleteFile("KXMENU.TMP");
}

TEST(DataFile, ShippedFileFillsEveryTable) {
  kxtest::freshGame();
  EXPECT_GE(g.imageBufferCapacity, 471 * 249);
  // Entries 0 to 9 hold 1 to 10, and entry 10 repeats the 10.
  for (int i = 0; i <= 10; ++i) EXPECT_EQ(g.stepTable[i], i < 10 ? i + 1 : 10) << i;
  // 64 characters are sixteen items of four: fifteen register values and the number of the
  // register list, the layout built by hand in the FmEffects test.
  for (const auto& e : g.fmEffects) EXPECT_GE(e.size(), 64u);
  for (const auto& r : g.pcRemarks) {
    EXPECT_FALSE(r.empty());
    EXPECT_LE(r.size(), 43u);
  }
  EXPECT_GT(g.speedScale, 1.23f);
}

TEST(DataFileDeathTest, ShortFileIsARunTimeError) {
  kxtest::freshGame();
  std::string full = fileText("KXBOWLS.INI");
  std::string dir = kxtest::workDir() + "/short";
  mkdir(dir.c_str(), 0755);
  putFile(dir + "/KXBOWLS.INI", full.substr(0, full.size() / 2));
  ASSERT_EQ(chdir(dir.c_str()), 0);
  // The death test runs the call in a child process, which inherits the current folder and so
  // meets the halved file. This process lives on and must change back itself, or later tests would
  // look for their files in the wrong folder.
  EXPECT_DEATH(readDataFile(), "Error 62 at pgm-ctr:");
  ASSERT_EQ(chdir(kxtest::workDir().c_str()), 0);
}

// Keeps what follows " fm " in each log line that has it, such as "32 10" for register and value.
// It rereads the whole log, so counts grow from one effect to the next.
std::vector<std::string> fmLines(const std::string& log) {
  std::vector<std::string> out;
  std::istringstream in(fileText(log));
  std::string line;
  while (std::getline(in, line)) {
    size_t p = line.find(" fm ");
    if (p != std::string::npos) out.push_back(line.substr(p + 4));
  }
  return out;
}

TEST(FmEffects, FifteenRegisterWritesAsTheDataFileSays) {
  kxtest::freshGame();
  std::string log = kxtest::workDir() + "/fm.log";
  // A log left by an earlier run would upset the exact counts below.
  std::remove(log.c_str());
  kx::automation::logSoundTo(log);
  g.fmRegisterLists[2] =
      " 32  35  64  67  96  99 128 131 160 176 189 192 224 227  67";
  std::string effect;
  for (int i = 1; i <= 15; ++i) {
    // Right-aligned in four columns: 10 becomes "  10" and 150 becomes " 150".
    std::string v = std::to_string(i * 10);
    effect += std::string(4 - v.size(), ' ') + v;
  }
  g.fmEffects[5] = effect + "   2";
  playFmEffect(5);
  std::vector<std::string> lines = fmLines(log);
  ASSERT_EQ(lines.size(), 15u);
  EXPECT_EQ(lines[0], "32 10");
  EXPECT_EQ(lines[1], "35 20");
  EXPECT_EQ(lines[9], "176 100");
  EXPECT_EQ(lines[14], "67 150");

  // A register list too short for all fifteen: only the pairs it names.
  g.fmRegisterLists[3] = " 32  35  64";
  g.fmEffects[6] = effect + "   3";
  playFmEffect(6);
  lines = fmLines(log);
  // 15 writes from the first effect and 3 from this one; the last pairs the third register, 64,
  // with the third value, 30.
  ASSERT_EQ(lines.size(), 18u);
  EXPECT_EQ(lines[17], "64 30");
  // No register list number: nothing at all.
  g.fmEffects[7] = effect;
  // This effect ends after its 60 characters of values, so the count stays at 18.
  playFmEffect(7);
  EXPECT_EQ(fmLines(log).size(), 18u);
}

}  // namespace
