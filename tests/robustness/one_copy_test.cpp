// One running copy per game folder. Two copies started together once took
// each other's half-written settings for damaged ones and moved a healthy
// KXMENU.CFG to KXMENU.BAD; now the second says so and touches nothing.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <memory>

#include "platform/platform.h"
#include "tests/robustness/robust_support.h"

using namespace robust;
namespace fs = std::filesystem;

namespace {

const char* const kPlayOnKeys = "wait 5\nkey space\nwaitfor Press [ F1 ]\nsnap ready\nwait 100000000\n";
const char* const kRefusal = "The game is already running in this folder.\n";

std::vector<std::string> bothEditions() {
  std::vector<std::string> files = gameFiles();
  files.push_back("kxlearn");
  return files;
}

// The folder's files and their bytes, snapshots and our run files aside.
std::map<std::string, std::string> folderFiles(const GameFolder& d) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::directory_iterator(d.dir())) {
    std::string name = e.path().filename().string();
    if (name.rfind("final.", 0) == 0 || name.rfind("ready.", 0) == 0 ||
        name.rfind("stderr.", 0) == 0 || name.rfind("keys.", 0) == 0)
      continue;
    files[name] = e.is_regular_file() ? d.read(name) : "(not a file)";
  }
  return files;
}

TEST(OneCopy, ASecondCopySaysSoInOneLineAndTouchesNothing) {
  GameFolder d("second", bothEditions());
  Launch first;
  first.keys = kPlayOnKeys;
  Running game(d, "kxbowls", first);
  ASSERT_TRUE(game.waitForFile("ready.txt", 60));
  const auto before = folderFiles(d);
  // kxbowls and kxlearn share the settings, so either edition is a second copy.
  for (const char* second : {"kxbowls", "kxlearn"}) {
    SCOPED_TRACE(second);
    Launch run;
    run.keys = "wait 5\nkey space\nwait 300\n";
    Outcome o = runProgram(d, second, run);
    EXPECT_EQ(o.exitStatus, 1) << describe(o);
    EXPECT_EQ(o.stderrText, kRefusal);
    EXPECT_TRUE(snapshotShows(d, "final", "The game is already running in this folder."));
    EXPECT_EQ(folderFiles(d), before);
  }
  EXPECT_TRUE(game.stillRunsAfter(0)) << "the first copy plays on";
  kill(game.pid(), SIGTERM);
  Outcome o = game.finish(30);
  EXPECT_EQ(o.exitStatus, 0) << describe(o);
  std::string error;
  EXPECT_TRUE(settingsDecode(d, error)) << error;
}

TEST(OneCopy, TwoStartedTogetherNeverBothRun) {
  for (int round = 0; round < 6; ++round) {
    SCOPED_TRACE(round);
    GameFolder d("together", bothEditions());
    Launch run;
    run.keys = kPlayOnKeys;
    run.seed = unsigned(round + 1);
    const char* second = round % 2 ? "kxlearn" : "kxbowls";
    auto a = std::make_unique<Running>(d, "kxbowls", run);
    auto b = std::make_unique<Running>(d, second, run);
    // The one refused ends on its own; the other plays on until stopped.
    Running* refused = nullptr;
    for (int i = 0; i < 600 && !refused; ++i) {
      if (!a->stillRunsAfter(0.05)) refused = a.get();
      else if (!b->stillRunsAfter(0)) refused = b.get();
    }
    ASSERT_NE(refused, nullptr) << "both copies run";
    Running* player = refused == a.get() ? b.get() : a.get();
    Outcome no = refused->finish(1);
    EXPECT_EQ(no.exitStatus, 1) << describe(no);
    EXPECT_EQ(no.stderrText, kRefusal);
    EXPECT_TRUE(player->stillRunsAfter(0.2));
    kill(player->pid(), SIGTERM);
    Outcome yes = player->finish(30);
    EXPECT_EQ(yes.exitStatus, 0) << describe(yes);
    EXPECT_FALSE(d.exists("KXMENU.BAD"));
    std::string error;
    EXPECT_TRUE(settingsDecode(d, error)) << error;
  }
}

// Someone else's lock is no lock of ours: a lock on the folder itself, as
// any user who may open the folder can take, leaves the game free to start.
// A lock file that is not the player's plain file (a link planted under its
// name, a file another user owns) is refused with the cause, and what the
// link names is left as it was.
TEST(OneCopy, NoOneElseCanTakeTheLock) {
  GameFolder d("otherlock", gameFiles());
  const char* const kStartKeys = "wait 5\nkey space\nwaitfor Press [ F1 ]\nkey esc\nwait 5\nkey space\n";
  {
    const int folder = open(d.dir().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(folder, 0);
    ASSERT_EQ(flock(folder, LOCK_EX | LOCK_NB), 0);
    Launch run;
    run.keys = kStartKeys;
    Outcome o = runProgram(d, "kxbowls", run);
    EXPECT_EQ(o.exitStatus, 0) << describe(o);
    EXPECT_EQ(o.stderrText.find("already running"), std::string::npos) << o.stderrText;
    close(folder);
  }
  struct Case {
    const char* tag;
    bool link;  // else a file of another user (needs root to make)
  } cases[] = {{"link", true}, {"owner", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    if (!c.link && geteuid() != 0) continue;  // only root can give a file away
    GameFolder e(std::string("lock") + c.tag, gameFiles());
    const std::string lock = e.path(kx::kGameLockFile);
    fs::remove(lock);
    if (c.link) {
      e.write("elsewhere", "untouched");
      ASSERT_EQ(symlink(e.path("elsewhere").c_str(), lock.c_str()), 0);
    } else {
      e.write(kx::kGameLockFile, "");
      ASSERT_EQ(chown(lock.c_str(), 65534, 65534), 0);
    }
    const auto before = folderFiles(e);
    Launch run;
    run.keys = kStartKeys;
    Outcome o = runProgram(e, "kxbowls", run);
    EXPECT_EQ(o.exitStatus, 1) << describe(o);
    EXPECT_NE(o.stderrText.find("The game's lock file .kx-lock is not yours"), std::string::npos) << o.stderrText;
    EXPECT_EQ(folderFiles(e), before) << "a refused start touched the folder";
    if (c.link) {
      EXPECT_EQ(e.read("elsewhere"), "untouched");
    }
  }
}

}  // namespace
