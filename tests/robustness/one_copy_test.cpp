// One running copy per game folder. Two copies started together once took
// each other's half-written settings for damaged ones and moved a healthy
// KXMENU.CFG to KXMENU.BAD; now the second says so and touches nothing.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <map>
#include <memory>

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

}  // namespace
