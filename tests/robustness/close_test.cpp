// A close while a companion hangs: kxhelp stuck on its unpack at the start,
// on its pack at the exit, or on the help pages, and either going at
// SIGTERM or shrugging it off. The game always ends, starts no companion
// after the close but its exit's pack, says what was kept, ends with a
// status that tells whether everything was saved, and leaves nothing of
// its run behind.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

#include "tests/robustness/robust_support.h"
#include "tests/support/xvfb.h"

using namespace robust;
namespace fs = std::filesystem;

namespace {

// The companion calls of the start's unpack and the exit's pack.
const std::string kUnpackTail = kxtest::unpackTail();
const std::string kPackTail = kxtest::packTail();
const char* const kHelpTail = "";  // F1

// Past the pre-game check, then nothing more for a long while: the start
// goes on to its unpack.
const char* const kStartKeys = "wait 5\nkey space\nwait 100000000\n";
// Into play, and nothing more.
const char* const kPlayKeys = "wait 5\nkey space\nwaitfor Press [ F1 ]\nsnap ready\nwait 100000000\n";
// Into play, then left with ESC and the space bar.
const char* const kLeaveKeys = "wait 5\nkey space\nwaitfor Press [ F1 ]\nkey esc\nwait 5\nkey space\nwait 100000000\n";
// Into play, then the help pages.
const char* const kHelpKeys = "wait 5\nkey space\nwaitfor Press [ F1 ]\nkey f1\nwait 100000000\n";

// kxhelp stuck in its own way, writing its pid to hang.pid and touching
// "hanging" once it is stuck: one that goes at SIGTERM, and one that takes
// it (touching got-term) and goes on, leaving a sleeper behind for every
// SIGTERM, each pid in sleepers.
const char* const kPolite = "echo $$ > hang.pid\ntouch hanging\nexec sleep 1000\n";
const char* const kStubborn =
    "trap 'touch got-term' TERM\necho $$ > hang.pid\n"
    "while :; do sleep 1000 & echo $! >> sleepers; touch hanging; wait; done\n";

std::unique_ptr<GameFolder> gameGoingOn(const std::string& tag) {
  auto d = std::make_unique<GameFolder>(tag, gameFiles());
  packSettings(*d, kGoingOnHandOff);
  return d;
}

// Every companion behind a script that notes "NAME TAIL" in started.log and
// becomes the real one (the same pid); kxhelp's call with `hangTail` runs
// `hang` instead.
void noteStarts(const GameFolder& d, const std::string& hangTail, const std::string& hang) {
  for (const char* name : {"kxdetail", "kxhelp", "kxloader", "kxmenu"}) {
    std::string body = "echo \"" + std::string(name) + " $1\" >> started.log\n";
    if (std::string(name) == "kxhelp") body += "if [ \"$1\" = \"" + hangTail + "\" ]; then\n" + hang + "fi\n";
    body += "exec \"$(dirname \"$0\")/real/" + std::string(name) + "\" \"$@\"\n";
    d.wrapProgram(name, body);
  }
}

// The companions back to the real ones.
void realCompanions(const GameFolder& d) {
  for (const char* name : {"kxdetail", "kxhelp", "kxloader", "kxmenu"})
    d.writeScript(name, "exec \"$(dirname \"$0\")/real/" + std::string(name) + "\" \"$@\"\n");
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The companions started from the hanging one on, that one first.
std::vector<std::string> startsFrom(const GameFolder& d, const std::string& hanging) {
  std::vector<std::string> all = linesOf(d.exists("started.log") ? d.read("started.log") : "");
  for (size_t i = 0; i < all.size(); ++i)
    if (all[i] == hanging) return std::vector<std::string>(all.begin() + long(i), all.end());
  return {};
}

// State letter, parent and group of `pid`; false when it is gone.
bool statOf(pid_t pid, char& state, pid_t& group) {
  std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
  std::string stat;
  if (!std::getline(f, stat)) return false;
  const size_t close = stat.rfind(')');
  if (close == std::string::npos) return false;
  std::istringstream rest(stat.substr(close + 1));
  long ppid = 0, pgrp = 0;
  if (!(rest >> state >> ppid >> pgrp)) return false;
  group = pid_t(pgrp);
  return true;
}

bool running(pid_t pid) {
  char state = 0;
  pid_t group = 0;
  return statOf(pid, state, group) && state != 'Z';
}

// What still runs of the process group `pgid` (a zombie has ended).
std::vector<pid_t> runningInGroup(pid_t pgid) {
  std::vector<pid_t> found;
  for (const auto& e : fs::directory_iterator("/proc")) {
    const std::string name = e.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    char state = 0;
    pid_t group = 0;
    const pid_t pid = pid_t(std::stol(name));
    if (statOf(pid, state, group) && group == pgid && state != 'Z') found.push_back(pid);
  }
  return found;
}

// The stuck kxhelp and all it started are gone, and so is every other
// process of the run's group.
void expectNothingLeft(const GameFolder& d, pid_t group) {
  std::vector<std::string> pids = linesOf(d.read("hang.pid"));
  if (d.exists("sleepers"))
    for (const std::string& p : linesOf(d.read("sleepers"))) pids.push_back(p);
  for (const std::string& p : pids) EXPECT_FALSE(running(pid_t(std::stol(p)))) << "still running: " << p;
  EXPECT_EQ(runningInGroup(group), std::vector<pid_t>{}) << "left of the run's group";
}

// Where the session is once the game has ended.
enum class Kept {
  AsItWas,    // KXMENU.CFG untouched, and nothing beside it
  Saved,      // packed into KXMENU.CFG by the exit
  InHandOff,  // in KXMENU.TMP, KXMENU.CFG untouched; the next start packs it
};

void expectKept(const GameFolder& d, Kept kept, const std::string& savedBefore) {
  EXPECT_FALSE(d.exists("KXMENU.BAD"));
  if (kept == Kept::Saved) {
    EXPECT_FALSE(d.exists("KXMENU.TMP"));
    EXPECT_EQ(savedField(d, kStartCountField), 6);
    EXPECT_EQ(savedField(d, kBlueScoreField), 3);
    EXPECT_EQ(savedField(d, kRedScoreField), 2);
    return;
  }
  EXPECT_EQ(d.read("KXMENU.CFG"), savedBefore);
  if (kept == Kept::AsItWas) {
    EXPECT_FALSE(d.exists("KXMENU.TMP"));
    return;
  }
  ASSERT_TRUE(d.exists("KXMENU.TMP"));
  std::string error;
  EXPECT_TRUE(checkHandOffText(d.read("KXMENU.TMP"), error)) << error;
  realCompanions(d);
  Launch next;
  next.keys = "wait 5\nkey space\nwaitfor Press [ F1 ]\nkey esc\nwait 5\nkey space\n";
  Outcome again = runProgram(d, "kxbowls", next);
  EXPECT_EQ(again.exitStatus, 0) << describe(again);
  EXPECT_FALSE(d.exists("KXMENU.TMP"));
  EXPECT_EQ(savedField(d, kStartCountField), 7);  // the stuck run counted, then this one
  EXPECT_EQ(savedField(d, kBlueScoreField), 3);
  EXPECT_EQ(savedField(d, kRedScoreField), 2);
}

struct HangCase {
  const char* name;
  std::string hangTail;
  const char* keys;
  const char* ready;      // file that says the game is where `closeBefore` goes
  int closeBefore;        // a signal sent there, 0: none
  int closeWhile;         // a signal sent once kxhelp hangs, 0: none
  int status;
  const char* said;
  Kept kept;
  std::vector<std::string> starts;  // the companions started from the stuck one on
};

const std::vector<HangCase>& hangCases() {
  static const std::vector<HangCase> cases = {
      // At the start nothing has changed yet: the saved settings stay as
      // they are, and the game goes no further.
      {"unpack", kUnpackTail, kStartKeys, nullptr, 0, SIGHUP, 0, "Settings not read: KXMENU.CFG kept",
       Kept::AsItWas, {"kxhelp " + kUnpackTail}},
      // The pack of the game's exit, stuck after ESC and after a close: the
      // session stays in KXMENU.TMP.
      {"pack after ESC", kPackTail, kLeaveKeys, nullptr, 0, SIGTERM, 1, "Settings not saved: KXMENU.TMP kept",
       Kept::InHandOff, {"kxhelp " + kPackTail}},
      {"pack after a close", kPackTail, kPlayKeys, "ready.txt", SIGHUP, 0, 1,
       "Settings not saved: KXMENU.TMP kept", Kept::InHandOff, {"kxhelp " + kPackTail}},
      // The help pages: the close stops them, and the exit still saves.
      {"help", kHelpTail, kHelpKeys, nullptr, 0, SIGINT, 0, "kxhelp stopped at the close: settings saved",
       Kept::Saved, {"kxhelp ", "kxhelp " + kPackTail}},
  };
  return cases;
}

TEST(CloseWhileKxhelpHangs, TheGameEndsSaysWhatWasKeptAndLeavesNothingRunning) {
  for (const HangCase& c : hangCases()) {
    for (const char* hang : {kPolite, kStubborn}) {
      SCOPED_TRACE(std::string(c.name) + (hang == kPolite ? ", goes at SIGTERM" : ", takes SIGTERM"));
      auto d = gameGoingOn("hang");
      const std::string saved = d->read("KXMENU.CFG");
      noteStarts(*d, c.hangTail, hang);
      Launch run;
      run.keys = c.keys;
      run.env = {{"KX_CHILD_GRACE_MS", "400"}};
      Running game(*d, "kxbowls", run);
      if (c.closeBefore) {
        ASSERT_TRUE(game.waitForFile(c.ready, 60)) << game.stderrSoFar();
        kill(game.pid(), c.closeBefore);
      }
      ASSERT_TRUE(game.waitForFile("hanging", 60)) << game.stderrSoFar();
      if (c.closeWhile) kill(game.pid(), c.closeWhile);
      Outcome o = game.finish(60);
      ASSERT_FALSE(o.timedOut) << describe(o);
      EXPECT_EQ(o.exitStatus, c.status) << describe(o);
      EXPECT_NE(o.stderrText.find(c.said), std::string::npos) << describe(o);
      EXPECT_TRUE(snapshotShows(*d, "final", c.said));
      EXPECT_EQ(startsFrom(*d, c.starts.front()), c.starts) << d->read("started.log");
      expectNothingLeft(*d, game.pid());
      expectKept(*d, c.kept, saved);
    }
  }
}

// A second close kills the stuck kxhelp at once: it never sees the SIGTERM
// that half the grace would bring (a grace far longer than the game's own
// end limit, so that waiting it out cannot pass).
TEST(CloseWhileKxhelpHangs, ASecondSignalKillsItAtOnce) {
  struct Case {
    const char* name;
    std::string hangTail;
    const char* keys;
    const char* ready;
    int first;     // before kxhelp hangs (with `ready`) or once it hangs
    int second;    // once it hangs
    int status;
    const char* said;
    Kept kept;
  } cases[] = {
      {"unpack", kUnpackTail, kStartKeys, nullptr, SIGHUP, SIGTERM, 0, "Settings not read: KXMENU.CFG kept",
       Kept::AsItWas},
      {"pack", kPackTail, kPlayKeys, "ready.txt", SIGHUP, SIGINT, 1, "Settings not saved: KXMENU.TMP kept",
       Kept::InHandOff},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto d = gameGoingOn("hurry");
    const std::string saved = d->read("KXMENU.CFG");
    noteStarts(*d, c.hangTail, kStubborn);
    Launch run;
    run.keys = c.keys;
    run.env = {{"KX_CHILD_GRACE_MS", "40000"}};
    Running game(*d, "kxbowls", run);
    if (c.ready) {
      ASSERT_TRUE(game.waitForFile(c.ready, 60)) << game.stderrSoFar();
      kill(game.pid(), c.first);
      ASSERT_TRUE(game.waitForFile("hanging", 60)) << game.stderrSoFar();
    } else {
      ASSERT_TRUE(game.waitForFile("hanging", 60)) << game.stderrSoFar();
      kill(game.pid(), c.first);
    }
    kill(game.pid(), c.second);
    Outcome o = game.finish(60);
    ASSERT_FALSE(o.timedOut) << describe(o);
    EXPECT_EQ(o.status(), c.status) << describe(o);
    EXPECT_NE(o.stderrText.find(c.said), std::string::npos) << describe(o);
    EXPECT_FALSE(d->exists("got-term"));
    const std::string stuck = std::string("kxhelp ") + c.hangTail;
    EXPECT_EQ(startsFrom(*d, stuck), std::vector<std::string>{stuck}) << d->read("started.log");
    expectNothingLeft(*d, game.pid());
    expectKept(*d, c.kept, saved);
  }
}

// The same through the window under Xvfb, closed as a window manager's
// close button closes it: one close asks kxhelp to go (SIGTERM at half the
// grace), a second kills it at once.
TEST(CloseWhileKxhelpHangs, AWindowCloseEndsItAndASecondKillsItAtOnce) {
  const std::string closer = KX_CLOSE_WINDOW;
  if (closer.empty()) GTEST_SKIP() << "built without X11";
  kxtest::Xvfb x;
  if (x.display.empty()) GTEST_SKIP() << "Xvfb is not installed or did not start";
  struct Case {
    int closes;
    const char* grace;
    bool termSeen;
  } cases[] = {{1, "400", true}, {2, "40000", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.closes << " closes");
    auto d = gameGoingOn("window");
    const std::string saved = d->read("KXMENU.CFG");
    noteStarts(*d, kUnpackTail, kStubborn);
    Launch run;
    run.keys = kStartKeys;
    run.env = {{"KX_VIDEO", "window"},
               {"SDL_VIDEODRIVER", ""},
               {"DISPLAY", x.display},
               {"XDG_CONFIG_HOME", d->path("config")},  // the window's settings stay in the test
               {"ASAN_OPTIONS", "detect_leaks=0"},      // the X and D-Bus client libraries keep theirs
               {"KX_CHILD_GRACE_MS", c.grace}};
    Running game(*d, "kxbowls", run);
    ASSERT_TRUE(game.waitForFile("hanging", 60)) << game.stderrSoFar();
    kxtest::Command close;
    close.exe = closer;
    close.args = {std::to_string(c.closes)};
    close.dir = d->dir();
    close.env = {{"DISPLAY", x.display}, {"ASAN_OPTIONS", "detect_leaks=0"}};
    Outcome closed = kxtest::run(close);
    ASSERT_EQ(closed.exitStatus, 0) << describe(closed);
    Outcome o = game.finish(60);
    ASSERT_FALSE(o.timedOut) << describe(o);
    EXPECT_EQ(o.status(), 0) << describe(o);
    EXPECT_NE(o.stderrText.find("Settings not read: KXMENU.CFG kept"), std::string::npos) << describe(o);
    EXPECT_EQ(d->exists("got-term"), c.termSeen);
    EXPECT_EQ(startsFrom(*d, "kxhelp " + kUnpackTail), std::vector<std::string>{"kxhelp " + kUnpackTail})
        << d->read("started.log");
    expectNothingLeft(*d, game.pid());
    expectKept(*d, Kept::AsItWas, saved);
  }
}

// Paused in a real window (Xvfb), the window's close button still runs the
// game's exit: the session is packed as after ESC and the space bar.
TEST(CloseWhilePaused, TheWindowsCloseSavesTheSession) {
  const std::string closer = KX_CLOSE_WINDOW;
  if (closer.empty()) GTEST_SKIP() << "built without X11";
  kxtest::Xvfb x;
  if (x.display.empty()) GTEST_SKIP() << "Xvfb is not installed or did not start";
  auto d = gameGoingOn("pausedwindow");
  Launch run;
  run.keys =
      "wait 5\nkey space\nwaitfor Press [ F1 ]\nkey p\nwait 10\nsnap paused\nwait 100000000\n";
  run.env = {{"KX_VIDEO", "window"},
             {"SDL_VIDEODRIVER", ""},
             {"DISPLAY", x.display},
             {"XDG_CONFIG_HOME", d->path("config")},
             {"ASAN_OPTIONS", "detect_leaks=0"}};
  Running game(*d, "kxbowls", run);
  ASSERT_TRUE(game.waitForFile("paused.txt", 60)) << game.stderrSoFar();
  EXPECT_NE(d->read("paused.txt").find("PAUSED"), std::string::npos);
  kxtest::Command close;
  close.exe = closer;
  close.args = {"1"};
  close.dir = d->dir();
  close.env = {{"DISPLAY", x.display}, {"ASAN_OPTIONS", "detect_leaks=0"}};
  Outcome closed = kxtest::run(close);
  ASSERT_EQ(closed.exitStatus, 0) << describe(closed);
  Outcome o = game.finish(60);
  ASSERT_FALSE(o.timedOut) << describe(o);
  EXPECT_EQ(o.status(), 0) << describe(o);
  EXPECT_EQ(runningInGroup(game.pid()), std::vector<pid_t>{}) << "left of the run's group";
  expectKept(*d, Kept::Saved, "");
}

}  // namespace
