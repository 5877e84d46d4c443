// The game stopped from outside: SIGTERM, SIGHUP and SIGINT save as the
// game's own exit does, also while a companion hangs; a killed game leaves
// no companion running; a huge delay setting still answers ESC at once; a
// companion that fails is reported as a failure, with the file it missed.
#include <gtest/gtest.h>
#include <signal.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>

#include "tests/robustness/robust_support.h"

using namespace robust;
namespace fs = std::filesystem;

namespace {

// Past the pre-game check into play, then nothing more for a long while.
const char* const kPlayOnKeys = "wait 5\nkey space\nwaitfor Press [ F1 ]\nsnap ready\nwait 100000000\n";
// The same, with the help pages (F1) asked for.
const char* const kHelpKeys =
    "wait 5\nkey space\nwaitfor Press [ F1 ]\nkey f1\nwait 30\nsnap inhelp\nwait 100000000\n";

// A folder with the game and a running game going on at 3 : 2 saved.
std::unique_ptr<GameFolder> gameGoingOn(const std::string& tag) {
  auto d = std::make_unique<GameFolder>(tag, gameFiles());
  packSettings(*d, kGoingOnHandOff);
  return d;
}

// What the game's own exit leaves: the run counted, the game kept, nothing
// half-done beside it.
void expectSavedAsAtExit(const GameFolder& d) {
  EXPECT_EQ(savedField(d, kStartCountField), 6);
  EXPECT_EQ(savedField(d, kBlueScoreField), 3);
  EXPECT_EQ(savedField(d, kRedScoreField), 2);
  EXPECT_FALSE(d.exists("KXMENU.BAD"));
  EXPECT_TRUE(d.hiddenFiles().empty());
}

// kxhelp called without a tail (F1) replaced by `body`; the pack and the
// unpack still reach the real one.
void hangingHelp(const GameFolder& d, const std::string& body) {
  d.wrapProgram("kxhelp", "[ $# -gt 0 ] && exec \"$(dirname \"$0\")/real/kxhelp\" \"$@\"\n" + body);
}

bool running(pid_t pid) {
  std::string stat;
  std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
  std::getline(f, stat);
  size_t close = stat.rfind(')');
  return close != std::string::npos && stat.size() > close + 2 && stat[close + 2] != 'Z';
}

TEST(StopSignals, EachSavesTheSettingsAsTheGamesOwnExit) {
  for (int sig : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(strsignal(sig));
    auto d = gameGoingOn("signal");
    Launch run;
    run.keys = kPlayOnKeys;
    Running game(*d, "kxbowls", run);
    ASSERT_TRUE(game.waitForFile("ready.txt", 60));
    kill(game.pid(), sig);
    Outcome o = game.finish(30);
    EXPECT_EQ(o.exitStatus, 0) << describe(o);
    EXPECT_FALSE(d->exists("KXMENU.TMP"));
    expectSavedAsAtExit(*d);
  }
}

TEST(StopSignals, AHangingCompanionIsEndedAndTheGameStillSaves) {
  // One that goes at the polite signal, and one that shrugs it off.
  for (const char* body : {"touch hanging; exec sleep 1000\n",
                           "trap '' TERM; touch hanging; exec sleep 1000\n"}) {
    SCOPED_TRACE(body);
    auto d = gameGoingOn("hang");
    hangingHelp(*d, body);
    Launch run;
    run.keys = kHelpKeys;
    run.env = {{"KX_CHILD_GRACE_MS", "400"}};
    Running game(*d, "kxbowls", run);
    ASSERT_TRUE(game.waitForFile("hanging", 60));
    std::vector<pid_t> kids = game.children();
    ASSERT_EQ(kids.size(), 1u);
    kill(game.pid(), SIGTERM);
    Outcome o = game.finish(20);
    EXPECT_EQ(o.exitStatus, 0) << describe(o);
    EXPECT_FALSE(running(kids[0]));
    expectSavedAsAtExit(*d);
  }
}

TEST(StopSignals, AKilledGamesCompanionEnds) {
  // kxhelp on its help pages leaves as with ESC; a stuck companion goes at
  // the signal its parent's death sends it.
  struct Case {
    const char* body;  // kxhelp for F1; empty: the real one
    const char* ready;
    int status;
  } cases[] = {{"", "inhelp.txt", 0}, {"touch hanging; exec sleep 1000\n", "hanging", 128 + SIGTERM}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ready);
    auto d = gameGoingOn("orphan");
    if (*c.body) hangingHelp(*d, c.body);
    Launch run;
    run.keys = kHelpKeys;
    Running game(*d, "kxbowls", run);
    ASSERT_TRUE(game.waitForFile(c.ready, 60));
    std::vector<pid_t> kids = game.children();
    ASSERT_EQ(kids.size(), 1u);
    kill(game.pid(), SIGKILL);
    EXPECT_TRUE(game.finish(10).killedBySigkill());
    EXPECT_EQ(awaitOrphan(kids[0], 10), c.status);
  }
}

TEST(StopSignals, AHugeDelayStillAnswersEscWithinASecond) {
  // delay_loops 999999999 made one pass last days. A pass now waits one
  // second (70 frames) at most: ESC is answered by the next one, and the
  // setting itself is kept.
  auto d = std::make_unique<GameFolder>("delay", gameFiles());
  packSettings(*d, kxtest::handOffText({{"delay_loops", 999999999.0f}, {"start_count", 5},
                                        {"score_side1", 3}, {"score_side4", 2}}));
  Launch run;
  run.keys = "wait 5\nkey space\nwaitfor Press [ F1 ]\nkey esc\nwait 75\nsnap prompt\n"
             "key space\nwait 75\nsnap late\n";
  Outcome o = runProgram(*d, "kxbowls", run);
  EXPECT_EQ(o.exitStatus, 0) << describe(o);
  EXPECT_TRUE(snapshotShows(*d, "prompt", "Press SPACE-BAR, to Exit Game"));
  EXPECT_FALSE(d->exists("late.txt"));  // the exit came at once
  EXPECT_EQ(savedField(*d, kxtest::fieldPosition("delay_loops")), 999999999.0f);
  EXPECT_EQ(savedField(*d, kStartCountField), 6);
}

// ----------------------------------------------------- companions failing

TEST(CompanionFailure, APreGameCheckThatFailsIsReportedNotPlayedOn) {
  struct Case {
    const char* body;
    const char* said;
  } cases[] = {
      {"exit 1\n", "kxdetail failed (exit status 1): the game cannot start"},
      {"kill -SEGV $$\n", "kxdetail failed (ended by signal 11): the game cannot start"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    GameFolder d("detail", gameFiles());
    const std::string saved = d.read("KXMENU.CFG");
    d.writeScript("kxdetail", c.body);
    Launch run;
    run.keys = "wait 5\nkey space\nwait 20\n";
    Outcome o = runProgram(d, "kxbowls", run);
    EXPECT_EQ(o.exitStatus, 1) << describe(o);
    EXPECT_NE(o.stderrText.find(c.said), std::string::npos) << describe(o);
    EXPECT_TRUE(snapshotShows(d, "final", c.said));
    EXPECT_EQ(d.read("KXMENU.CFG"), saved);
    EXPECT_FALSE(d.exists("KXMENU.TMP"));
  }
}

TEST(CompanionFailure, ACompanionThatCrashesInPlayIsSaidAndTakesNothing) {
  struct Case {
    const char* program;
    const char* key;
    const char* said;
  } cases[] = {
      {"kxmenu", "f2", "kxmenu failed (signal 11): settings kept"},
      {"kxhelp", "f1", "kxhelp failed (signal 11): no help"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    auto d = gameGoingOn("crash");
    // The settings codec's calls (with a tail) still reach the real kxhelp.
    d->wrapProgram(c.program, "[ $# -gt 0 ] && exec \"$(dirname \"$0\")/real/" + std::string(c.program) +
                                  "\" \"$@\"\nkill -SEGV $$\n");
    Launch run;
    run.keys = std::string("wait 5\nkey space\nwaitfor Press [ F1 ]\nkey ") + c.key + "\nwait 30\nsnap after\n";
    Outcome o = runProgram(*d, "kxbowls", run);
    EXPECT_EQ(o.exitStatus, 0) << describe(o);
    EXPECT_TRUE(snapshotShows(*d, "after", c.said)) << describe(o);
    expectSavedAsAtExit(*d);
  }
}

TEST(CompanionFailure, AMissingSceneCheckFileIsNamedNotTakenForTampering) {
  GameFolder d("nocheck", gameFiles());
  const std::string saved = d.read("KXMENU.CFG");
  d.remove("KXloader.dat");
  Launch run;
  run.keys = "wait 5\nkey space\nwait 20\n";
  Outcome o = runProgram(d, "kxbowls", run);
  EXPECT_EQ(o.exitStatus, 1) << describe(o);
  EXPECT_NE(o.stderrText.find("Error 53 at pgm-ctr:open KXloader.dat"), std::string::npos)
      << describe(o);
  // Both on the page shown at the end, and no tampering warning anywhere.
  const kxtest::Snapshot last = kxtest::readSnapshot(d.dir(), "final");
  ASSERT_TRUE(last.ok);
  const int visible = last.visible == 1 && last.active == 1 ? 1 : 0;
  std::string page;
  for (int r = 1; r <= 25; ++r) page += last.row(visible, r) + "\n";
  EXPECT_NE(page.find("Error 53 at pgm-ctr:open KXloader.dat"), std::string::npos) << page;
  EXPECT_NE(page.find("kxloader failed (exit status 2)"), std::string::npos) << page;
  EXPECT_FALSE(snapshotShows(d, "final", "illegaly modified"));
  // Nothing had changed before the first scene: the saved settings stay.
  EXPECT_EQ(d.read("KXMENU.CFG"), saved);
}

TEST(CompanionFailure, ASceneLoaderFailingInPlayEndsTheGameWithItsSettingsSaved) {
  // The loader works for the panel and the first green, fails for F3's.
  auto d = gameGoingOn("loaderfail");
  d->wrapProgram("kxloader",
                 "case \"$1\" in '@  0'|'@  2') exec \"$(dirname \"$0\")/real/kxloader\" \"$@\" ;; esac\n"
                 "exit 2\n");
  Launch run;
  run.keys = "wait 5\nkey space\nwaitfor Press [ F1 ]\nkey f3\nwait 20\n";
  Outcome o = runProgram(*d, "kxbowls", run);
  EXPECT_EQ(o.exitStatus, 1) << describe(o);
  EXPECT_NE(o.stderrText.find("kxloader failed (exit status 2)"), std::string::npos) << describe(o);
  expectSavedAsAtExit(*d);
}

}  // namespace
