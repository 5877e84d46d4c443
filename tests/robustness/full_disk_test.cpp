// Saves on a full disk. A companion runs behind a small script that limits
// the size of the files it may write (ulimit -f, with SIGXFSZ ignored), so
// that every write past the limit fails as on a full disk, also for root.
// The limit reaches only that companion: the parent program, which owns the
// console, is free. Each run must say what it could not save, end with a
// failure status, and hand nothing on as if it had been saved.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <vector>

#include "tests/robustness/robust_support.h"
#include "tests/support/xvfb.h"

using namespace robust;

namespace {

namespace fs = std::filesystem;

// LF only: a rewrite would show.
const char* const kOldPlayer = "Kim\nKorea\n";
const char* const kOldBest = "an older best\r\n";

// `program` behind a script that runs it with files limited to `blocks`
// blocks of 512 bytes when its command tail is `tail` (always when empty).
void limitFiles(const GameFolder& d, const std::string& program, const std::string& tail, int blocks) {
  const std::string when = tail.empty() ? "true" : "[ \"$1\" = '" + tail + "' ]";
  d.wrapProgram(program, "if " + when + "; then trap '' XFSZ; ulimit -f " + std::to_string(blocks) + "; fi\n"
                         "exec \"$(dirname \"$0\")/real/" + program + "\" \"$@\"\n");
}

void unlimitFiles(const GameFolder& d, const std::string& program) {
  fs::rename(d.path("real/" + program), d.path(program));
}

// KXMENU.CFG packed from a hand-off text by kxhelp without a limit.
void saveSettings(const GameFolder& d, const std::string& handOff) {
  d.write("KXMENU.TMP", handOff);
  Launch pack;
  pack.args = {kxtest::packTail()};
  ASSERT_EQ(runProgram(d, "kxhelp", pack).exitStatus, 0);
  d.remove("KXMENU.TMP");
}

// Item `pos` (1..33) of a hand-off text.
std::string handOffItem(const std::string& text, int pos) {
  std::vector<std::string> items;
  std::string item;
  for (char c : text + ",") {
    if (c == ',' || c == '\r' || c == '\n') {
      if (!item.empty()) items.push_back(item);
      item.clear();
    } else {
      item += c;
    }
  }
  return pos >= 1 && static_cast<size_t>(pos) <= items.size() ? items[pos - 1] : "";
}

// Text cell (row, col) of page `page` of a snapshot, as UTF-8.
std::string cellOf(const GameFolder& d, const std::string& snap, int page, int row, int col) {
  return kxtest::readSnapshot(d.dir(), snap).cell(page, row, col);
}

}  // namespace

TEST(FullDisk, AnUnpackThatCannotWriteLeavesTheSavedSettingsAlone) {
  GameFolder d("unpackfull", gameFiles());
  saveSettings(d, kGoingOnHandOff);
  const std::string cfg = d.read("KXMENU.CFG");
  limitFiles(d, "kxhelp", kxtest::unpackTail(), 0);
  Launch run;
  run.keys = "wait 5\nkey space\nwaitfor Settings \nsnap notice\nkey esc\nwait 5\nkey space\n";
  Outcome o = runProgram(d, "kxbowls", run);
  ASSERT_EQ(o.exitStatus, 0) << describe(o);
  EXPECT_TRUE(snapshotShows(d, "notice", "Settings not read: KXMENU.CFG kept"));
  EXPECT_FALSE(snapshotShows(d, "notice", "KXMENU.BAD"));
  EXPECT_FALSE(d.exists("KXMENU.BAD")) << "an intact file was taken for a damaged one";
  EXPECT_EQ(d.read("KXMENU.CFG"), cfg) << "the shipped settings were packed over the saved ones";
  EXPECT_FALSE(d.exists("KXMENU.TMP"));
}

TEST(FullDisk, APackThatCannotWriteKeepsTheSessionForTheNextStart) {
  GameFolder d("packfull", gameFiles());
  saveSettings(d, kGoingOnHandOff);
  const std::string cfg = d.read("KXMENU.CFG");
  limitFiles(d, "kxhelp", kxtest::packTail(), 0);
  Launch run;
  run.keys = kGameExitKeys;
  Outcome o = runProgram(d, "kxbowls", run);
  EXPECT_EQ(o.exitStatus, 1) << describe(o);
  EXPECT_TRUE(snapshotShows(d, "final", "Settings not saved: KXMENU.TMP kept")) << describe(o);
  EXPECT_EQ(d.read("KXMENU.CFG"), cfg);
  ASSERT_TRUE(d.exists("KXMENU.TMP")) << "the session's settings are gone";
  std::string error;
  EXPECT_TRUE(checkHandOffText(d.read("KXMENU.TMP"), error)) << error;
  EXPECT_EQ(handOffItem(d.read("KXMENU.TMP"), kStartCountField), "6");  // this run counted

  // With room again, the next start packs the kept file before it unpacks,
  // and its own exit saves on top of that.
  unlimitFiles(d, "kxhelp");
  o = runProgram(d, "kxbowls", run);
  ASSERT_EQ(o.exitStatus, 0) << describe(o);
  EXPECT_FALSE(d.exists("KXMENU.TMP"));
  ASSERT_TRUE(settingsDecode(d, error)) << error;
  const std::string saved = d.read("KXMENU.TMP");
  EXPECT_EQ(handOffItem(saved, kStartCountField), "7") << saved;  // both runs counted
  EXPECT_EQ(handOffItem(saved, kBlueScoreField), "3");
  EXPECT_EQ(handOffItem(saved, kRedScoreField), "2");
}

TEST(FullDisk, BadSettingsThatCannotBeCopiedAsideStayWhereTheyAre) {
  GameFolder d("badfull", gameFiles());
  const std::string garbage = "\x01\x02 not a settings file at all \xff\xfe\r\n\r\n";
  d.write("KXMENU.CFG", garbage);
  fs::create_directory(d.path("KXMENU.BAD"));  // no file can be written there
  Launch run;
  run.keys = "wait 5\nkey space\nwaitfor Settings \nsnap notice\nkey esc\nwait 5\nkey space\n";
  Outcome o = runProgram(d, "kxbowls", run);
  ASSERT_EQ(o.exitStatus, 0) << describe(o);
  EXPECT_FALSE(snapshotShows(d, "notice", "KXMENU.BAD kept")) << "said kept, but nothing was written";
  EXPECT_TRUE(snapshotShows(d, "notice", "Settings not read: KXMENU.CFG kept"));
  EXPECT_EQ(d.read("KXMENU.CFG"), garbage) << "the only copy was deleted or packed over";
  EXPECT_TRUE(fs::is_directory(d.path("KXMENU.BAD")));
}

// kxmenu as the game starts it, with its writes limited.
struct MenuCase {
  const char* what;
  int blocks;                 // of 512 bytes: 0 nothing fits, 1 only the small files
  std::string handOff;
  std::string keys;
  std::vector<std::string> failed;  // the files named on the screen
  bool handedBack;            // a new KXMENU.TMP for the game
  const char* mark;           // left in the top-left cell of page 1
  bool playerSaved;
};

TEST(FullDisk, KxmenuNamesEverySaveThatFailedAndHandsNothingUnsavedOn) {
  const std::string rate =
      "waitfor Congratulations\nkey space\nwait 3\nkey enter\nwait 3\nkey enter\nwait 3\nkey space\n";
  const std::string then = "waitfor Press any key to go on.\nkey space\n";
  const MenuCase cases[] = {
      {"rating, nothing fits", 0, kWonHandOff, rate + then,
       {"kx-best.txt", "kx-world.txt", "KXMENU.TMP", "KXPLAYER.ID"}, false, ">", false},
      {"rating, the ranking files do not fit", 1, kWonHandOff, rate + then,
       {"kx-best.txt", "kx-world.txt"}, true, " ", true},
      {"saving the settings", 0, kGoingOnHandOff, "waitfor GAME-SETTINGS\nkey space\nkey enter\n" + then,
       {"KXMENU.TMP", "KXPLAYER.ID"}, false, ">", false},
      {"rating reset", 0, kGoingOnHandOff, "waitfor GAME-SETTINGS\nkey @\n" + then,
       {"KXMENU.TMP"}, false, ">", false},
      {"world file key", 0, kGoingOnHandOff, "waitfor GAME-SETTINGS\nkey K\n" + then,
       {"kx-world.txt"}, false, " ", false},
      {"ESC", 0, kGoingOnHandOff, "waitfor GAME-SETTINGS\nkey esc\n" + then,
       {"KXPLAYER.ID"}, false, ">", false},
  };
  for (const MenuCase& c : cases) {
    SCOPED_TRACE(c.what);
    GameFolder d("menufull", menuFiles());
    fs::copy_file(KX_SPAWN_PROBE, d.path("probe"));
    d.write("KXMENU.TMP", c.handOff);
    d.write("KXPLAYER.ID", kOldPlayer);
    d.write("kx-best.txt", kOldBest);
    const std::string world = d.read("kx-world.txt");
    limitFiles(d, "kxmenu", "", c.blocks);
    Launch run;
    run.exe = d.path("probe");
    run.args = {"KXMENU.EXE"};
    run.keys = c.keys;
    Outcome o = runProgram(d, "probe", run);
    ASSERT_EQ(o.exitStatus, 0) << describe(o);
    EXPECT_NE(o.stderrText.find("child status 1"), std::string::npos) << "reported as a success: " << describe(o);
    for (const std::string& file : c.failed)
      EXPECT_TRUE(snapshotShows(d, "final", "Could not save " + file + ": ")) << file;
    EXPECT_FALSE(snapshotShows(d, "final", "Congratulations"));

    // What was not saved is the old file; the game finds the ESC mark or a
    // whole new hand-off file.
    EXPECT_EQ(d.read("kx-world.txt"), world);
    EXPECT_EQ(d.read("kx-best.txt"), kOldBest);
    EXPECT_EQ(cellOf(d, "final", 1, 1, 1), c.mark);
    EXPECT_EQ(d.exists("KXMENU.TMP"), c.handedBack);
    if (c.handedBack) {
      const std::string back = d.read("KXMENU.TMP");
      std::string error;
      EXPECT_TRUE(checkHandOffText(back, error)) << error;
      EXPECT_EQ(handOffItem(back, kxtest::fieldPosition("result_pending")), "0");  // rated once
      EXPECT_EQ(handOffItem(back, kxtest::fieldPosition("tournament_best")), "0") << "a best handed back that kx-best.txt does not hold";
    }
    EXPECT_EQ(d.read("KXPLAYER.ID"), c.playerSaved ? "Kim\r\nKorea\r\n" : kOldPlayer);
    EXPECT_TRUE(d.hiddenFiles().empty()) << "unfinished saves left behind";
  }
}

// The window's settings at the game's exit, in a real window: a window.conf
// that is there but cannot be read is never saved over, and a save that
// fails is said on the screen and in the exit status, as the game's other
// saves are.
TEST(WindowSettingsAtExit, AFileThatCannotBeKeptIsSaidAndLeftAlone) {
  kxtest::Xvfb x;
  if (x.display.empty()) GTEST_SKIP() << "Xvfb is not installed or did not start";
  struct Case {
    const char* tag;
    bool fifo;     // a FIFO where window.conf goes: there, not readable
    bool blocked;  // a plain file where its folder goes: no save can land
    const char* said;
  } cases[] = {
      {"confifo", true, false, "window.conf cannot be read: not a regular file"},
      {"confblocked", false, true, "kx-bowls: Not a directory"},
  };
  for (const Case& c : cases) {
    GameFolder d(c.tag, gameFiles());
    const std::string config = d.path("config");
    fs::create_directories(config);
    if (c.blocked) d.write("config/kx-bowls", "not a folder");
    if (c.fifo) {
      fs::create_directories(config + "/kx-bowls");
      ASSERT_EQ(mkfifo((config + "/kx-bowls/window.conf").c_str(), 0600), 0);
    }
    Launch run;
    run.keys = kGameExitKeys;
    run.env = {{"KX_VIDEO", "window"}, {"SDL_VIDEODRIVER", ""}, {"DISPLAY", x.display},
               {"SDL_AUDIODRIVER", "dummy"}, {"XDG_CONFIG_HOME", config},
               {"ASAN_OPTIONS", "detect_leaks=0"}};  // the X client libraries keep theirs
    Outcome o = runProgram(d, "kxbowls", run);
    EXPECT_EQ(o.exitStatus, 1) << c.tag << ": " << describe(o);
    EXPECT_NE(o.stderrText.find(std::string("The window's size was not kept: ")), std::string::npos)
        << c.tag << ": " << o.stderrText;
    EXPECT_NE(o.stderrText.find(c.said), std::string::npos) << c.tag << ": " << o.stderrText;
    EXPECT_TRUE(d.exists("KXMENU.CFG")) << c.tag << ": the game's own settings were still saved";
    if (c.fifo) {
      EXPECT_TRUE(fs::is_fifo(config + "/kx-bowls/window.conf")) << c.tag;
    } else {
      EXPECT_EQ(d.read("config/kx-bowls"), "not a folder") << c.tag;
    }
  }
}
