// How a run ends when it is told to from outside: terminating signals take
// the road of the window's close, a child that stops answering is ended,
// a child whose parent was killed ends too, a run-time error is shown where
// the player looks, and a runtime folder without room is no crash.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "console_harness.h"
#include "platform/console_state.h"

using kxtest::ProbeRun;
using kxtest::TempDir;

namespace {

const std::string kProbe = KX_PROBE;

std::map<std::string, std::string> headless(const TempDir& dir) {
  return {{"KX_VIDEO", "none"}, {"KX_CLOCK", "virtual"}, {"KX_SEED", "7"},
          {"KX_SNAPDIR", dir.path}};
}

// kxprobe to start in the background, for what must happen while it runs;
// the key script in keys.txt.
kxtest::Command probe(const TempDir& dir, const std::vector<std::string>& args,
                      std::map<std::string, std::string> env, const std::string& script,
                      bool ignoreHangup = false) {
  kxtest::writeFile(dir / "keys.txt", script);
  env["KX_KEYS"] = dir / "keys.txt";
  kxtest::Command c;
  c.exe = kProbe;
  c.args = args;
  c.dir = dir.path;
  c.env = env;
  c.ignoreHangup = ignoreHangup;
  return c;
}

// The only child of `parent`; -1 when it has none.
pid_t childOf(pid_t parent) {
  const std::vector<pid_t> children = kxtest::childrenOf(parent);
  return children.empty() ? -1 : children[0];
}

const char* const kReadyScript = "waitfor WAITING\nsnap ready\nwait 100000000\n";

TEST(ConsoleSignals, EachEndsTheRunAsTheWindowsCloseDoes) {
  // In "idlechild" the signal comes while a child runs: the child leaves as
  // with ESC (status 0, not a signal's), then the parent ends.
  for (int sig : {SIGTERM, SIGHUP, SIGINT}) {
    for (const char* mode : {"idle", "idlechild"}) {
      SCOPED_TRACE(testing::Message() << strsignal(sig) << " " << mode);
      TempDir dir;
      kxtest::Running run(probe(dir, {mode}, headless(dir), kReadyScript));
      ASSERT_TRUE(run.waitForFile("ready.txt", 60)) << run.stderrSoFar();
      std::filesystem::remove(dir / "final.txt");
      kill(run.pid(), sig);
      EXPECT_EQ(run.finish(20).status(), 0) << run.stderrSoFar();
      EXPECT_TRUE(std::filesystem::exists(dir / "final.txt"));  // the program's own end
      if (std::string(mode) == "idlechild") {
        EXPECT_NE(run.stdoutSoFar().find("child status=0\n"), std::string::npos) << run.stdoutSoFar();
      }
    }
  }
}

TEST(ConsoleSignals, AHangupIgnoredByWhoeverStartedUsStaysIgnored) {
  TempDir dir;
  kxtest::Running run(probe(dir, {"idle"}, headless(dir), kReadyScript, true));
  ASSERT_TRUE(run.waitForFile("ready.txt", 60)) << run.stderrSoFar();
  kill(run.pid(), SIGHUP);
  EXPECT_TRUE(run.stillRunsAfter(0.5));
  kill(run.pid(), SIGTERM);
  EXPECT_EQ(run.finish(20).status(), 0) << run.stderrSoFar();
}

TEST(ConsoleChildren, AChildThatStopsAnsweringAfterACloseIsEnded) {
  // The child sets the close flag as the window would, then neither polls
  // nor ends: after half the grace it gets SIGTERM, which it shrugs off,
  // and after the grace SIGKILL; the parent then goes on and ends.
  TempDir dir;
  auto env = headless(dir);
  env["KX_CHILD_GRACE_MS"] = "200";
  ProbeRun r = kxtest::runIn(dir.path, kProbe, {"hangchild"}, env, 30);
  EXPECT_EQ(r.status, 0) << r.err;
  ASSERT_NE(r.out.find("hanging\n"), std::string::npos) << r.out;
  size_t at = r.out.find("child status=137 seconds=");
  ASSERT_NE(at, std::string::npos) << r.out;
  double seconds = std::stod(r.out.substr(at + 25));
  EXPECT_GE(seconds, 0.29);  // not before the grace: 100 ms, then 200 ms more
  EXPECT_LT(seconds, 10.0);
}

TEST(ConsoleChildren, AClosingRunStartsOnlyItsExitsChildAndEndsThatOneOnTime) {
  TempDir dir;
  auto env = headless(dir);
  env["KX_CHILD_GRACE_MS"] = "200";
  ProbeRun r = kxtest::runIn(dir.path, kProbe, {"afterclose"}, env, 30);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("refused status=" + std::to_string(kx::kChildNotStarted) + "\n"), std::string::npos)
      << r.out;
  EXPECT_EQ(r.out.find("child argc="), std::string::npos) << r.out;  // never started
  EXPECT_NE(r.out.find("hanging\n"), std::string::npos) << r.out;     // the exit's child was
  EXPECT_NE(r.out.find("exit child status=137\n"), std::string::npos) << r.out;
}

TEST(ConsoleChildren, AChildEndsWithItsKilledParent) {
  struct Case {
    const char* mode;
    const char* script;
    const char* readyFile;    // the child is running once this exists,
    const char* readyOutput;  // or once the probe has printed this
    int childStatus;
  } cases[] = {
      // a child that polls leaves as with ESC, at once
      {"idlechild", kReadyScript, "ready.txt", nullptr, 0},
      // one stuck outside the console is ended by its own time limit
      {"hangchild", "", nullptr, "hanging\n", 128 + SIGALRM},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    TempDir dir;
    kxtest::Running run(probe(dir, {c.mode}, headless(dir), c.script));
    const bool ready = c.readyFile ? run.waitForFile(c.readyFile, 60) : run.waitForOutput(c.readyOutput, 60);
    ASSERT_TRUE(ready) << run.stderrSoFar();
    pid_t child = childOf(run.pid());
    ASSERT_GT(child, 0);
    kill(run.pid(), SIGKILL);
    EXPECT_EQ(run.finish(10).status(), 128 + SIGKILL);
    EXPECT_EQ(kxtest::awaitOrphan(child, 10), c.childStatus);
  }
}

TEST(ConsoleErrors, RuntimeErrorIsShownOnTheVisiblePageInWhite) {
  TempDir dir;
  ProbeRun r = kxtest::runIn(dir.path, kProbe, {"hiddenfail"}, headless(dir));
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("Error 53 at pgm-ctr:open MISSING.DAT"), std::string::npos) << r.err;
  std::vector<std::string> l = kxtest::lines(kxtest::readFile(dir / "final.txt"));
  ASSERT_EQ(l.size(), 54u);
  EXPECT_EQ(l[0], "visible 1 active 1");
  EXPECT_EQ(l[1].substr(0, 10), "palette 0 ");
  EXPECT_EQ(l[1].substr(l[1].size() - 3), " 63");
  std::string page1;
  for (size_t i = 29; i < 54; ++i) page1 += l[i] + "\n";
  EXPECT_NE(page1.find("Error 53 at pgm-ctr:open MISSING.DAT"), std::string::npos) << page1;
  EXPECT_NE(l[7].find("HIDDEN"), std::string::npos);  // page 0 kept what was drawn
}

// ------------------------------------------------------ the state's file

// kxprobe `mode` in a private mount namespace with a tmpfs of `size` as
// XDG_RUNTIME_DIR; false when no such namespace can be made here.
bool probeWithSmallRuntimeDir(const TempDir& dir, const std::string& size, const std::string& mode,
                              ProbeRun& r) {
  mkdir((dir / "small").c_str(), 0700);
  auto env = headless(dir);
  env["XDG_RUNTIME_DIR"] = dir / "small";
  kxtest::writeFile(dir / "keys.txt", "wait 2\n");
  env["KX_KEYS"] = dir / "keys.txt";
  r = kxtest::runIn(dir.path, "/usr/bin/unshare",
                    {"-m", "sh", "-c",
                     "mount -t tmpfs -o size=" + size + " kxsmall small || exit 99; "
                     "echo mounted; exec \"$0\" " + mode,
                     kProbe},
                    env);
  return r.out.rfind("mounted\n", 0) == 0;
}

TEST(ConsoleStateFile, ARuntimeFolderWithoutRoomFallsBackToMemory) {
  if (access("/usr/bin/unshare", X_OK) != 0) GTEST_SKIP() << "no unshare";
  // Room for the file's name, not for its pages: a sparse file would map,
  // and die of SIGBUS as soon as a whole page is drawn.
  {
    TempDir dir;
    ProbeRun r;
    if (!probeWithSmallRuntimeDir(dir, "64k", "draw", r)) GTEST_SKIP() << "no mount namespace: " << r.err;
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(std::filesystem::exists(dir / "final.0.png"));
  }
  TempDir dir;
  ProbeRun r;
  ASSERT_TRUE(probeWithSmallRuntimeDir(dir, "64k", "state", r)) << r.err;
  EXPECT_EQ(r.status, 0) << r.err;
  std::vector<std::string> l = kxtest::lines(r.out);
  ASSERT_EQ(l.size(), 3u) << r.out;
  for (size_t i = 1; i < 3; ++i) {
    EXPECT_NE(l[i].find("target=/memfd:"), std::string::npos) << l[i];
    EXPECT_NE(l[i].find(" size=" + std::to_string(sizeof(kx::ConsoleState))), std::string::npos);
  }
}

TEST(ConsoleStateFile, NoRoomAnywhereIsAClearErrorNamingBoth) {
  // A file size limit far below the state's size stops both the file and
  // the memfd (SIGXFSZ ignored, so that the calls fail instead).
  TempDir dir;
  mkdir((dir / "run").c_str(), 0700);
  auto env = headless(dir);
  env["XDG_RUNTIME_DIR"] = dir / "run";
  ProbeRun r = kxtest::runIn(dir.path, "/bin/sh",
                             {"-c", "trap '' XFSZ; ulimit -f 8 && exec \"$0\" state", kProbe}, env);
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("cannot create the console state (" +
                       std::to_string(sizeof(kx::ConsoleState)) + " bytes): " + (dir / "run") + ": "),
            std::string::npos) << r.err;
  EXPECT_NE(r.err.find("; memory: "), std::string::npos) << r.err;
}

}  // namespace
