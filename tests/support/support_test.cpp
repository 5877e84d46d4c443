// The test support itself: a game folder never lets a write reach the
// build, and nothing a test starts outlives it, whichever way it ends.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "tests/support/files.h"
#include "tests/support/folder.h"
#include "tests/support/headless.h"
#include "tests/support/process.h"
#include "tests/support/snapshot.h"

using namespace kxtest;

namespace {

// lstat does not follow symbolic links, so equal inodes mean a hard link and not a symlink to the
// same file. The result is 0 when the path cannot be examined.
ino_t inode(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// A stand-in for dist/: one program and one data file.
struct FakeDist {
  TempFolder dist{"fakedist"};
  FakeDist() {
    dist.writeScript("kxhelp", "exit 0\n");
    dist.write("KXMENU.CFG", "saved\r\n");
  }
};

// Only the folder's path is copied into the command, so `dir` must outlive the run.
Command shell(const TempFolder& dir, const std::string& script) {
  Command c;
  c.exe = "/bin/sh";
  c.args = {"-c", script};
  c.dir = dir.dir();
  c.timeLimitSeconds = 30;
  return c;
}

// Whether `pid` is gone: not even a zombie waiting to be reaped.
bool gone(pid_t pid) { return kill(pid, 0) != 0 && errno == ESRCH; }

TEST(GameFolder, ProgramsAreLinkedAndDataCopied) {
  FakeDist from;
  GameFolder d("linked", {"kxhelp", "KXMENU.CFG"}, from.dist.dir());
  EXPECT_EQ(inode(d.path("kxhelp")), inode(from.dist.path("kxhelp")));
  EXPECT_NE(inode(d.path("KXMENU.CFG")), inode(from.dist.path("KXMENU.CFG")));
  EXPECT_EQ(d.read("KXMENU.CFG"), "saved\r\n");
}

TEST(GameFolder, NoWayOfPuttingAFileUnderAProgramsNameReachesTheBuild) {
  struct Case {
    const char* how;
    void (*put)(const GameFolder& d, const TempFolder& other);
  } cases[] = {
      {"write", [](const GameFolder& d, const TempFolder&) { d.write("kxhelp", "planted"); }},
      {"writeScript", [](const GameFolder& d, const TempFolder&) { d.writeScript("kxhelp", "exit 9\n"); }},
      {"takeFrom", [](const GameFolder& d, const TempFolder& other) { d.takeFrom(other, "kxhelp"); }},
      {"wrapProgram", [](const GameFolder& d, const TempFolder&) { d.wrapProgram("kxhelp", "exit 9\n"); }},
      {"writeFile", [](const GameFolder& d, const TempFolder&) { writeFile(d.path("kxhelp"), "planted"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.how);
    FakeDist from;
    // Read before the game folder exists, so the later comparison is with the untouched program.
    const std::string built = from.dist.read("kxhelp");
    GameFolder d("cow", {"kxhelp"}, from.dist.dir());
    TempFolder other("other");
    other.write("kxhelp", "another folder's");
    ASSERT_EQ(inode(d.path("kxhelp")), inode(from.dist.path("kxhelp")));  // the link is there to write through
    c.put(d, other);
    EXPECT_EQ(from.dist.read("kxhelp"), built);
    // Without this, a put that did nothing at all would pass the check above.
    EXPECT_NE(d.read("kxhelp"), built);
  }
}

TEST(GameFolder, AWrappedProgramStaysReachableBehindItsScript) {
  FakeDist from;
  GameFolder d("wrap", {"kxhelp"}, from.dist.dir());
  d.wrapProgram("kxhelp", "exec \"$(dirname \"$0\")/real/kxhelp\" \"$@\"\n");
  // Wrapping again must replace the script but leave real/kxhelp alone. If the first script were
  // moved there, the inode below would differ from the built program's.
  d.wrapProgram("kxhelp", "echo second; exec \"$(dirname \"$0\")/real/kxhelp\" \"$@\"\n");
  EXPECT_EQ(inode(d.path("real/kxhelp")), inode(from.dist.path("kxhelp")));  // moved once, not over itself
  Outcome o = run(shell(d, "./kxhelp"));
  EXPECT_EQ(o.exitStatus, 0) << describe(o);
  EXPECT_EQ(o.stdoutText, "second\n");
}

TEST(Running, HowARunEndedIsToldApart) {
  TempFolder d("ends");
  struct Case {
    const char* script;
    int exitStatus, signal, status;
    const char* out;
    const char* err;
  } cases[] = {
      {"exit 0", 0, 0, 0, "", ""},
      {"exit 3", 3, 0, 3, "", ""},
      {"kill -TERM $$", -1, SIGTERM, 128 + SIGTERM, "", ""},
      {"echo out; echo err >&2; exit 1", 1, 0, 1, "out\n", "err\n"},
      {"(echo from a child >&2); read x; echo \"[$x]\"", 0, 0, 0, "[]\n", "from a child\n"},
  };
  // In the last case stdin is /dev/null, so `read x` meets end of file and leaves x empty, which
  // prints "[]". After a signal exitStatus keeps its initial -1, and status() gives 128 plus the
  // signal.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    Outcome o = run(shell(d, c.script));
    EXPECT_FALSE(o.timedOut);
    EXPECT_EQ(o.exitStatus, c.exitStatus);
    EXPECT_EQ(o.signal, c.signal);
    EXPECT_EQ(o.status(), c.status);
    EXPECT_EQ(o.stdoutText, c.out);
    EXPECT_EQ(o.stderrText, c.err);
  }
  EXPECT_TRUE(d.hiddenFiles().empty()) << "the captured output is no file of the folder";
}

TEST(Running, AHangIsStoppedAtTheTimeLimit) {
  TempFolder d("hang");
  Command c = shell(d, "sleep 1000");
  c.timeLimitSeconds = 0.3;
  Outcome o = run(c);
  EXPECT_TRUE(o.timedOut);
  EXPECT_EQ(o.status(), -1);
  // A loose bound for a slow machine, yet far below the 1000 seconds of the sleep.
  EXPECT_LT(o.seconds, 20);
}

// A test that leaves early (a failed ASSERT returns) leaves nothing of what
// it started, however deep: the program and what it started in turn.
TEST(Running, LeavingTheTestEndsTheWholeGroup) {
  TempFolder d("group");
  pid_t leader = 0, inBackground = 0;
  // A failed ASSERT returns from the lambda only, and leaving the lambda destroys r. The checks
  // after it therefore see what the destructor left.
  [&] {
    // `exec` turns the shell itself into the second sleep, so r.pid() is a live group leader with
    // a background child beside it.
    Running r(shell(d, "sleep 1000 & echo $! > bg.pid; exec sleep 1000"));
    ASSERT_TRUE(r.waitForFile("bg.pid", 20));
    // The shell creates bg.pid before echo writes to it. Waiting for the newline keeps std::stol
    // from getting an empty or partial number.
    ASSERT_TRUE(waitUntil([&] { return d.read("bg.pid").find('\n') != std::string::npos; }, 20));
    leader = r.pid();
    inBackground = pid_t(std::stol(d.read("bg.pid")));
  }();
  // Still 0 if the lambda returned early; kill(0, 0) would then ask about the test's own process
  // group.
  ASSERT_GT(inBackground, 0);
  EXPECT_TRUE(gone(leader));
  // Needs the subreaper: once the leader is dead, the background sleep becomes the test's child,
  // and endGroup can reap it. Left as a zombie it would not count as gone.
  EXPECT_TRUE(gone(inBackground));
}

TEST(Running, FinishLeavesTheRestOfTheGroupUntilTheRunningGoes) {
  TempFolder d("orphan");
  Running r(shell(d, "sleep 1000 & echo $! > bg.pid"));
  // The shell exits right after echo, so finish reaps the leader while the sleep lives on in the
  // same process group.
  Outcome o = r.finish(20);
  EXPECT_EQ(o.exitStatus, 0) << describe(o);
  // No wait for the file is needed here, as the shell ended only after writing it.
  const pid_t bg = pid_t(std::stol(d.read("bg.pid")));
  EXPECT_FALSE(gone(bg)) << "a child of an ended program is the test's to look at";
  r.endGroup();
  EXPECT_TRUE(gone(bg));
}

// The test process itself killed (ctest's timeout, Ctrl-C): its programs
// die with it instead of spinning on alone.
TEST(Running, ProgramsDieWithTheTestProcess) {
  // Set here because this process has made no Running of its own in this test; the one below is
  // made in the forked child, and the setting does not pass between the two.
  ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);  // the orphan comes back to us
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  TempFolder d("testdies");
  const pid_t testProcess = fork();
  if (testProcess == 0) {
    close(fds[0]);
    // started for sure (past its request to die with us) before we go
    Running* r = new Running(shell(d, "touch started; exec sleep 1000"));
    // A pid of -1 tells the parent that the program never got going, and its ASSERT_GT then fails.
    const pid_t started = r->waitForFile("started", 20) ? r->pid() : -1;
    if (write(fds[1], &started, sizeof started) != sizeof started) _exit(1);
    _exit(0);  // no destructor runs, as when killed
  }
  // With the parent's write end closed, read returns end of file instead of blocking if the child
  // dies without writing.
  close(fds[1]);
  pid_t started = 0;
  ASSERT_EQ(read(fds[0], &started, sizeof started), ssize_t(sizeof started));
  close(fds[0]);
  ASSERT_EQ(waitpid(testProcess, nullptr, 0), testProcess);
  ASSERT_GT(started, 0);
  // The kernel's parent-death SIGKILL gives 128 + 9 = 137. A program that survived would make
  // awaitOrphan time out and return -1.
  EXPECT_EQ(awaitOrphan(started, 20), 128 + SIGKILL);
}

TEST(Environment, OnlyWhatTheTestSaysReachesTheRun) {
  TempFolder d("env");
  // KX_DATE is set both here and in c.env with different values, so the test shows which one the
  // run gets.
  setenv("KX_DATE", "01-02-1990", 1);
  setenv("DISPLAY", ":77", 1);
  setenv("KX_TEST_LEFT_OVER", "1", 1);
  Command c = shell(d, "env");
  c.env = {{"KX_SEED", "5"}, {"HOME", ""}, {"KX_DATE", "12-31-1999"}};
  Outcome o = run(c);
  // Unset before any expectation, so the planted values do not stay behind for later tests in this
  // process.
  unsetenv("KX_DATE");
  unsetenv("DISPLAY");
  unsetenv("KX_TEST_LEFT_OVER");
  // The leading newline lets the first variable match too, since every search below starts with
  // "\n" to pin the name to the start of a line.
  const std::string env = "\n" + o.stdoutText;
  EXPECT_NE(env.find("\nKX_SEED=5\n"), std::string::npos) << env;
  EXPECT_NE(env.find("\nKX_DATE=12-31-1999\n"), std::string::npos) << env;
  // PATH shows that the rest of the test's environment is still passed on.
  EXPECT_NE(env.find("\nPATH="), std::string::npos) << env;
  for (const char* absent : {"\nKX_TEST_LEFT_OVER=", "\nDISPLAY=", "\nHOME="})
    EXPECT_EQ(env.find(absent), std::string::npos) << absent;
}

TEST(Environment, AHeadlessRunGetsTheAutomationSetAndItsScript) {
  GameFolder d("headless", {});
  Launch run;
  // With env as the program, its stdout is the very environment that the run was given.
  run.exe = "/usr/bin/env";
  run.keys = "wait 3\nkey esc\n";
  run.seed = 7;
  // One entry sets a value, the other is empty and so must leave its variable out.
  run.env = {{"KX_CLOCK", "real"}, {"SDL_VIDEODRIVER", ""}};
  Outcome o = runProgram(d, "env", run);
  const std::string env = "\n" + o.stdoutText;
  for (const std::string& want : std::vector<std::string>{"KX_VIDEO=none", "KX_CLOCK=real", "KX_SEED=7", "SDL_AUDIODRIVER=dummy",
                                  "KX_SNAPDIR=" + d.dir(), "KX_KEYS=" + d.path("keys.txt")})
    EXPECT_NE(env.find("\n" + want + "\n"), std::string::npos) << want << " in" << env;
  EXPECT_EQ(env.find("\nSDL_VIDEODRIVER="), std::string::npos);
  EXPECT_EQ(d.read("keys.txt"), run.keys);
}

// A snapshot's text as the console writes it, page 1 told from page 0.
std::string snapshotText(const std::string& page1Row3) {
  // Entry 6 is 20 and the entries from 8 on start at 56, so a palette filled with mere indices
  // would be noticed.
  std::string t = "visible 1 active 0\npalette 0 1 2 3 4 5 20 7 56 57 58 59 60 61 62 63\npage 0\n";
  // Empty rows still get their newline, which keeps the total at the 54 lines readSnapshot asks
  // for.
  for (int r = 1; r <= 25; ++r) t += (r == 3 ? "page zero row three" : std::string()) + "\n";
  t += "page 1\n";
  for (int r = 1; r <= 25; ++r) t += (r == 3 ? page1Row3 : std::string()) + "\n";
  return t;
}

TEST(Snapshots, TextCellsOfEachPage) {
  TempFolder d("snap");
  // Four characters in seven bytes (1 + 2 + 3 + 1), so cells 2 and 3 come out right only if
  // counted by character.
  d.write("s.txt", snapshotText("a\u00B7\u2191b"));
  Snapshot s = readSnapshot(d.dir(), "s");
  ASSERT_TRUE(s.ok);
  EXPECT_EQ(s.visible, 1);
  EXPECT_EQ(s.active, 0);
  EXPECT_EQ(s.palette[6], 20);
  EXPECT_EQ(s.palette[15], 63);
  EXPECT_EQ(s.row(0, 3), "page zero row three");
  EXPECT_EQ(s.row(1, 3), "a\u00B7\u2191b");
  EXPECT_EQ(s.cell(1, 3, 2), "\u00B7");
  EXPECT_EQ(s.cell(1, 3, 3), "\u2191");
  EXPECT_EQ(s.text(1, 3, 2, 3), "\u00B7\u2191b");
  EXPECT_EQ(s.cell(1, 3, 5), "");
  EXPECT_EQ(s.cell(1, 26, 1), "");
  EXPECT_TRUE(s.pageHas(0, "zero"));
  EXPECT_FALSE(s.pageHas(1, "zero"));
  EXPECT_TRUE(s.has("\u2191b"));
}

TEST(Snapshots, AnythingButAWholeSnapshotIsNotOk) {
  TempFolder d("badsnap");
  // Page 1 ends in 22 empty rows, so cutting 10 characters takes off only newlines and the line
  // count gives it away. The "page 9" and "colours" replacements keep the length and line count,
  // so those cases reach the checks of the words themselves.
  const std::string whole = snapshotText("x");
  struct Case {
    const char* what;
    std::string text;
  } cases[] = {
      {"missing", ""},
      {"cut short", whole.substr(0, whole.size() - 10)},
      {"a line too many", whole + "\n"},
      {"no page line", std::string(whole).replace(whole.find("page 1"), 6, "page 9")},
      {"no palette", std::string(whole).replace(whole.find("palette"), 7, "colours")},
  };
  for (const Case& c : cases) {
    // Empty text stands for no file at all; the other cases overwrite the same s.txt.
    if (!c.text.empty()) d.write("s.txt", c.text);
    else d.remove("s.txt");
    EXPECT_FALSE(readSnapshot(d.dir(), "s").ok) << c.what;
  }
}

}  // namespace
