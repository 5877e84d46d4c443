// The console runtime on a private headless console: keyboard queue, line
// entry, key script parsing and stepping, clocks, random source, snapshot
// text, sound log number forms and child program lookup.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

#include "console_harness.h"
#include "platform/console/console_runtime.h"
#include "platform/platform.h"

namespace rt = kx::rt;

namespace {

// The length is given because the string starts with a NUL byte; built from the bare literal it
// would be empty. An extended key is this pair: NUL, then the scan code, here 'H' = 72.
const std::string kUp("\0H", 2);

// Starts the console afresh before each test, so a test can count on an empty key queue. Tests
// that need a second clean state halfway through call consoleStartHeadless() again themselves.
class Console : public ::testing::Test {
 protected:
  void SetUp() override { kx::consoleStartHeadless(); }
};

// ---------------------------------------------------------------- keyboard

TEST_F(Console, KeysComeOutInOrderWithExtendedKeysWhole) {
  ASSERT_TRUE(rt::pushKey("a"));
  ASSERT_TRUE(rt::pushKey(kUp));
  ASSERT_TRUE(rt::pushKey("\r"));
  EXPECT_EQ(kx::inkey(), "a");
  EXPECT_EQ(kx::inkey(), kUp);
  EXPECT_EQ(kx::inkey(), "\r");
  // An empty string means no key is waiting; inkey() does not block.
  EXPECT_EQ(kx::inkey(), "");
}

TEST_F(Console, FullQueueDropsKeysButNeverSplitsOne) {
  // Counts what fits instead of assuming it: the queue holds kKeyQueueSize - 1 bytes, and each "x"
  // takes one.
  int pushed = 0;
  while (rt::pushKey("x")) ++pushed;
  EXPECT_EQ(pushed, kx::kKeyQueueSize - 1);
  EXPECT_EQ(kx::inkey(), "x");         // one byte free now
  EXPECT_FALSE(rt::pushKey(kUp));      // an extended key needs two
  EXPECT_TRUE(rt::pushKey("y"));
  // After the one read above, pushed - 1 of the "x" keys are left with "y" behind them. Finding
  // exactly these shows that the refused extended key left no half of itself in the queue.
  for (int i = 0; i < pushed - 1; ++i) EXPECT_EQ(kx::inkey(), "x");
  EXPECT_EQ(kx::inkey(), "y");
  EXPECT_EQ(kx::inkey(), "");
}

TEST_F(Console, AnAutoRepeatIsToldFromANewPress) {
  ASSERT_TRUE(rt::pushKey(kUp));
  ASSERT_TRUE(rt::pushKey(kUp, true));
  ASSERT_TRUE(rt::pushKey("a", true));
  ASSERT_TRUE(rt::pushKey("a"));
  // The mark belongs to each key press, not to the key: kUp and "a" both occur with and without
  // it. keyIsRepeat() speaks of the latest inkey(), so it has to be asked after that read and
  // before the next.
  const bool repeats[] = {false, true, true, false};
  for (bool repeat : repeats) {
    EXPECT_NE(kx::inkey(), "");
    EXPECT_EQ(kx::keyIsRepeat(), repeat);
  }
  EXPECT_EQ(kx::inkey(), "");
  EXPECT_FALSE(kx::keyIsRepeat()) << "no key, no repeat";
}

TEST_F(Console, CloseMakesEveryReadAnEscape) {
  rt::pushKey("a");
  // The "a" pushed before the close never comes out: a pending close takes precedence over queued
  // keys. waitKey() returns too, so a program waiting for a key gets to see the close.
  kx::con().closeRequested = 1;
  EXPECT_TRUE(kx::closeRequested());
  for (int i = 0; i < 3; ++i) EXPECT_EQ(kx::inkey(), "\x1b");
  EXPECT_EQ(kx::waitKey(), "\x1b");
}

TEST_F(Console, LineInputEchoesErasesAndEndsOnEnterOrEscape) {
  struct Case {
    std::vector<std::string> keys;
    std::string line;
    std::string screen;  // row 5 from column 3
  } cases[] = {
      {{"a", "b", "\b", "c", "\r"}, "ac", "ac  "},
      {{"\b", "\b", "x", "y", "\r"}, "xy", "xy  "},
      {{"h", "i", "\x1b"}, "", "    "},  // ESC takes the typing back
      {{"q", kUp, std::string("\0;", 2), "\t", "z", "\r"}, "qz", "qz  "},  // keys ignored
  };
  for (const Case& c : cases) {
    // A fresh start for each case, so that neither the screen text nor unread keys of the case
    // before can leak into this one.
    kx::consoleStartHeadless();
    kx::screen(0, 0);
    // The whole typing is queued before lineInput() runs, because that call returns only on Enter
    // or Escape and nothing else here would supply keys.
    for (const std::string& k : c.keys) ASSERT_TRUE(rt::pushKey(k));
    kx::locate(5, 3);
    EXPECT_EQ(kx::lineInput(), c.line);
    std::string shown;
    // Reads two or more cells past the line as well, so erased characters must really be blank. In
    // the first case "b" stands in column 4, is erased and replaced by "c"; columns 5 and 6 stay
    // empty and the cursor ends at 3 + 2 = 5.
    for (int col = 3; col < 3 + int(c.screen.size()); ++col) {
      int code = kx::screenChar(5, col);
      // A cell may hold code 0 as well as a space; both look blank, so they count as the same.
      shown += code == 0 ? ' ' : char(code);
    }
    EXPECT_EQ(shown, c.screen);
    EXPECT_EQ(kx::cursorCol(), 3 + int(c.line.size()));
  }
}

// ------------------------------------------------------------- key script

struct GoodLine {
  const char* line;
  rt::ScriptOp op;
  // Frames for wait and hold, the shift state for flags, otherwise 0.
  int number;
  // One entry for each key press, an extended key being a single two-byte entry.
  std::vector<std::string> keys;
  // The text to look for or the snapshot's name, otherwise empty.
  std::string text;
};

TEST(KeyScript, ParsesEveryCommand) {
  const GoodLine cases[] = {
      {"wait 12", rt::ScriptOp::Wait, 12, {}, ""},
      {"  wait 0\r", rt::ScriptOp::Wait, 0, {}, ""},
      {"key up A ~ \" esc", rt::ScriptOp::Keys, 0, {kUp, "A", "~", "\"", "\x1b"}, ""},
      {"key f10 f11 f12 del", rt::ScriptOp::Keys, 0,
       {std::string("\0D", 2), std::string("\0\x85", 2), std::string("\0\x86", 2),
        std::string("\0S", 2)}, ""},
      {"key enter tab backspace space", rt::ScriptOp::Keys, 0, {"\r", "\t", "\b", " "}, ""},
      {"type a b", rt::ScriptOp::Keys, 0, {"a", " ", "b"}, ""},
      {"type  x", rt::ScriptOp::Keys, 0, {" ", "x"}, ""},
      {"type \u2248", rt::ScriptOp::Keys, 0, {"\xF7"}, ""},
      {"flags 64", rt::ScriptOp::Flags, 64, {}, ""},
      {"waitfor Score:  3 ", rt::ScriptOp::WaitFor, 0, {}, "Score:  3 "},
      {"snap end-1", rt::ScriptOp::Snap, 0, {}, "end-1"},
      {"close", rt::ScriptOp::Close, 0, {}, ""},
      {"hold up 140", rt::ScriptOp::Hold, 140, {kUp}, ""},
      {"hold \" 0", rt::ScriptOp::Hold, 0, {"\""}, ""},
      {"   # key nonsense", rt::ScriptOp::Nothing, 0, {}, ""},
      {"", rt::ScriptOp::Nothing, 0, {}, ""},
  };
  for (const GoodLine& c : cases) {
    rt::ScriptCommand cmd;
    std::string why;
    ASSERT_TRUE(rt::parseScriptLine(c.line, cmd, why)) << c.line << ": " << why;
    // All four fields are compared for each command, so those it does not use must keep their
    // empty values.
    EXPECT_EQ(cmd.op, c.op) << c.line;
    EXPECT_EQ(cmd.number, c.number) << c.line;
    EXPECT_EQ(cmd.keys, c.keys) << c.line;
    EXPECT_EQ(cmd.text, c.text) << c.line;
  }
}

// Every key name with the bytes the PC keyboard gives for it.
TEST(KeyScript, EveryKeyNameGivesItsBytes) {
  std::vector<std::pair<std::string, std::string>> names = {
      {"esc", "\x1b"}, {"enter", "\r"}, {"tab", "\t"}, {"backspace", "\b"}, {"space", " "}};
  const std::pair<const char*, int> extended[] = {
      {"up", 72},    {"down", 80}, {"left", 75}, {"right", 77}, {"home", 71},  {"end", 79},
      {"pgup", 73},  {"pgdn", 81}, {"ins", 82},  {"del", 83},   {"f11", 133}, {"f12", 134}};
  for (const auto& [name, scan] : extended) names.push_back({name, std::string(1, '\0') + char(scan)});
  // F1 to F10 have consecutive scan codes from 59, so f10 is 68, the 'D' of the test above. F11
  // and F12 do not continue the run and stand in the table.
  for (int f = 1; f <= 10; ++f)
    names.push_back({"f" + std::to_string(f), std::string(1, '\0') + char(58 + f)});
  // Every printable ASCII character names itself. The space (32) is left out since it separates
  // names, and has the name "space" instead.
  for (int c = 33; c <= 126; ++c) names.push_back({std::string(1, char(c)), std::string(1, char(c))});
  for (const auto& [name, bytes] : names) {
    rt::ScriptCommand cmd;
    std::string why;
    // As the only key and among others: "#" is a key here, not a comment.
    ASSERT_TRUE(rt::parseScriptLine("key " + name + " a", cmd, why)) << name << ": " << why;
    ASSERT_EQ(cmd.keys.size(), 2u) << name;
    EXPECT_EQ(cmd.keys[0], bytes) << name;
  }
  // Names are case-sensitive, and a name of several characters must be a known one: "ab" is not
  // read as two keys.
  for (const char* bad : {"key \xC3\xA9", "key \x7F", "key f13", "key f0", "key Esc", "key ab"}) {
    rt::ScriptCommand cmd;
    std::string why;
    EXPECT_FALSE(rt::parseScriptLine(bad, cmd, why)) << bad;
  }
}

TEST(KeyScript, RejectsLinesItCannotUnderstand) {
  for (const char* line : {"wait", "wait -1", "wait x", "wait 1 2", "key", "key foo", "key F1", "flags 256", "flags", "waitfor", "waitfor ", "snap",
                           "snap a/b", "snap a b", "close now", "jump 3", "type", "type ", "hold", "hold up", "hold 5",
                           "hold up x", "hold up 3 4", "hold sideways 3", "hold up -1",
                           "Wait 3"}) {
    rt::ScriptCommand cmd;
    std::string why;
    EXPECT_FALSE(rt::parseScriptLine(line, cmd, why)) << line;
    EXPECT_FALSE(why.empty()) << line;
  }
  std::vector<rt::ScriptCommand> cmds;
  EXPECT_EQ(rt::parseScript("wait 1\n\n# c\nkey up\r\nkey sideways\nclose\n", cmds),
            "key script line 5: unknown key name \"sideways\": key sideways");
  EXPECT_EQ(rt::parseScript("wait 1\nclose\n", cmds), "");
  EXPECT_EQ(cmds.size(), 2u);
  // A byte order mark some editors put first is no part of the first line.
  EXPECT_EQ(rt::parseScript("\xEF\xBB\xBFwait 1\r\nclose\r\n", cmds), "");
  // Still two commands, not four: parseScript() replaces what the vector held from the call
  // before.
  ASSERT_EQ(cmds.size(), 2u);
  EXPECT_EQ(cmds[0].op, rt::ScriptOp::Wait);
}

class Script : public Console {
 protected:
  void use(const char* text) {
    std::vector<rt::ScriptCommand> cmds;
    // A failed ASSERT leaves only this function, not the calling test; the test then runs on
    // without a script.
    ASSERT_EQ(rt::parseScript(text, cmds), "");
    rt::scriptUse(std::move(cmds));
  }
  // One frame as waitFrame() makes it for a scripted program.
  void frame() {
    // The clock moves first, then the script acts on the new frame count. Calling scriptStep()
    // alone is therefore a second step within the same frame.
    kx::waitFrame();
    rt::scriptStep();
  }
};

TEST_F(Script, KeysWaitForAnEmptyQueueAndAFrameEach) {
  use("key a b\nkey c\n");
  frame();
  EXPECT_EQ(kx::inkey(), "a");
  rt::scriptStep();            // read at once, yet the same frame brings no other key
  EXPECT_EQ(kx::inkey(), "");
  frame();
  frame();                     // "b" still unread: nothing more goes in
  EXPECT_EQ(kx::inkey(), "b");
  EXPECT_EQ(kx::inkey(), "");
  frame();
  EXPECT_EQ(kx::inkey(), "c");
  EXPECT_FALSE(kx::closeRequested());
  frame();                     // past the last line: the run closes
  EXPECT_TRUE(kx::closeRequested());
}

TEST_F(Script, WaitLetsFramesPassAndFlagsTakeEffectAtOnce) {
  // The first frame runs "flags 2" and also starts the wait, so the wait ends on the fourth frame,
  // three later. That same step then sets flags 64 and presses "x": only keys and waits cost
  // frames.
  use("flags 2\nwait 3\nflags 64\nkey x\n");
  frame();
  EXPECT_EQ(kx::shiftState(), 2);
  frame();
  frame();
  EXPECT_EQ(kx::shiftState(), 2);
  frame();                     // three frames of waiting are over
  EXPECT_EQ(kx::shiftState(), 64);
  EXPECT_EQ(kx::inkey(), "x");
}

TEST_F(Script, WaitforMatchesTheVisiblePageText) {
  // The script has the arrow as UTF-8, while the screen holds it as code 18 hex; the match works
  // on the translated text.
  use("waitfor \u2191 ok\nkey z\n");
  kx::screen(1, 0);            // drawing on the hidden page does not count
  kx::print("\x18 ok");
  for (int i = 0; i < 5; ++i) frame();
  EXPECT_EQ(kx::inkey(), "");
  // The first argument is the page drawn on, the second the page shown. Before this, text went to
  // page 1 while page 0 was visible.
  kx::screen(0, 0);
  kx::locate(7, 20);
  kx::print("\x18 ok");
  frame();
  EXPECT_EQ(kx::inkey(), "z");
}

// A held key: the press at once, auto-repeats 35 frames later and every 3
// frames while it is held, each marked as a repeat; the next key command is
// a new press again, a frame after the last repeat.
TEST_F(Script, HoldPressesAtOnceThenRepeatsUntilReleased) {
  // The final wait keeps the script from running out within the 60 frames, which would request a
  // close.
  use("hold up 45\nkey up\nwait 100\n");
  std::vector<std::pair<int64_t, bool>> got;  // frame, repeat
  int64_t start = -1;
  for (int i = 0; i < 60; ++i) {
    frame();
    // Reads until the queue is empty so that each key is noted in the frame it arrived. The limit
    // of 10 ends the loop even after a close, when inkey() would return Escape forever.
    for (std::string k = kx::inkey(); !k.empty() && got.size() < 10; k = kx::inkey()) {
      EXPECT_EQ(k, kUp);
      // Times are counted from the frame of the first press, so they do not depend on when the
      // script started.
      if (start < 0) start = kx::frameCount();
      got.push_back({kx::frameCount() - start, kx::keyIsRepeat()});
    }
  }
  const std::vector<std::pair<int64_t, bool>> want = {
      {0, false}, {35, true}, {38, true}, {41, true}, {44, true}, {45, false}};
  EXPECT_EQ(got, want);
}

TEST_F(Script, HeldKeysGoOnRepeatingIntoAFullBufferAndALateClockSkipsRepeats) {
  // Nobody reads: the press waits for nothing, the repeats fill the buffer
  // and the surplus is dropped, and the hold still ends on time.
  use("hold x 300\nkey y\nwait 100\n");
  // The last of these frames is 299 after the press. Repeats at 35, 38, ... 299 make 89, with the
  // press 90 keys offered, of which the queue keeps kKeyQueueSize - 1.
  for (int i = 0; i < 300; ++i) frame();
  int keys = 0;
  while (kx::inkey() == "x") ++keys;
  EXPECT_EQ(keys, kx::kKeyQueueSize - 1);
  // The 300 frames of the hold are over now. The queue was emptied above, which "key y" needs
  // before it can press.
  frame();
  EXPECT_EQ(kx::inkey(), "y");
  EXPECT_FALSE(kx::keyIsRepeat());

  // Ten frames a step: one repeat a step, not the three that fell due.
  kx::consoleStartHeadless();
  use("hold x 95\nwait 100\n");
  int repeats = 0;
  // The first step makes the press and the other nine come 10 to 90 frames after it. Those at 10,
  // 20 and 30 are too early for a repeat, which leaves six.
  for (int step = 0; step < 10; ++step) {
    kx::con().frames += 9;
    frame();
    while (kx::inkey() == "x") repeats += kx::keyIsRepeat();
  }
  EXPECT_EQ(repeats, 6);  // due from frame 35 on: steps at 40, 50, ... 90
}

// A real clock running late moves several frames per step: "wait" and the
// "waitfor" limit count those frames, not the steps.
TEST_F(Script, WaitAndWaitforCountFramesNotSteps) {
  auto lateFrame = [this](int frames) {
    // frame() adds the last frame itself, hence one less here.
    kx::con().frames += frames - 1;
    frame();
  };
  use("wait 30\nkey x\nwaitfor NEVER\n");
  // The wait begins in the first of these steps, so only 20 of its 30 frames have passed after the
  // third.
  for (int i = 0; i < 3; ++i) lateFrame(10);
  EXPECT_EQ(kx::inkey(), "");
  lateFrame(10);  // 30 frames since the wait began
  EXPECT_EQ(kx::inkey(), "x");
  kxtest::TempDir dir;
  // The exit happens in a child process, so this test goes on and its environment is unchanged.
  // 200 steps of 1000 frames are twice the limit of 100000; a limit counted in steps would not be
  // reached.
  EXPECT_EXIT(
      {
        setenv("KX_SNAPDIR", dir.path.c_str(), 1);
        for (int i = 0; i < 200; ++i) lateFrame(1000);
      },
      [](int st) { return WIFEXITED(st) && WEXITSTATUS(st) == 3; }, "not seen after 100000 frames");
}

// ------------------------------------------------------- clocks and random

TEST_F(Console, VirtualClockAdvancesBySeventiethsAndWrapsAtMidnight) {
  struct Case {
    int startSec;
    int64_t frames;
    const char* text;
  } cases[] = {
      {12 * 3600, 0, "12:00:00"},  {12 * 3600, 69, "12:00:00"}, {12 * 3600, 70, "12:00:01"},
      {12 * 3600, 70 * 61, "12:01:01"}, {86399, 69, "23:59:59"},  {86399, 70, "00:00:00"},
      {0, 70 * 86400 * 2 + 70 * 3600, "01:00:00"},
  };
  // The time is the start second plus frames / 70, rounded down, modulo one day: 69 frames after
  // noon still show 12:00:00, and the 70th brings the next second.
  for (const Case& c : cases) {
    kx::con().clockStartSec = c.startSec;
    kx::con().frames = c.frames;
    EXPECT_EQ(kx::timeText(), c.text) << c.startSec << " + " << c.frames;
  }
  // The frame count still stands at two days and an hour from the last case, yet the date has not
  // moved: midnight wraps the time only.
  EXPECT_EQ(kx::dateText(), "01-01-2000");
  kx::con().frames = 0;
  kx::waitFrames(3);
  EXPECT_EQ(kx::frameCount(), 3);
}

TEST(Random, SameSeedSameNumbersAllBelowOne) {
  // The seed is read when the console starts, so it must be set before the start, here and below.
  setenv("KX_SEED", "12345", 1);
  kx::consoleStartHeadless();
  std::vector<float> first;
  double sum = 0;
  for (int i = 0; i < 200000; ++i) {
    float v = kx::rnd();
    ASSERT_GE(v, 0.0f);
    // The bound is strict on the float itself: a double just under one, such as 1 - 2^-26, would
    // round up to 1.0f.
    ASSERT_LT(v, 1.0f);
    sum += v;
    if (i < 100) first.push_back(v);
  }
  // The mean of 200000 even random numbers strays by about 0.0006, so 0.005 leaves ample room yet
  // catches a lopsided source.
  EXPECT_NEAR(sum / 200000, 0.5, 0.005);
  kx::consoleStartHeadless();
  for (float v : first) EXPECT_EQ(kx::rnd(), v);
  setenv("KX_SEED", "12346", 1);
  kx::consoleStartHeadless();
  EXPECT_NE(kx::rnd(), first[0]);
  // The environment outlives the test; without this, later tests in the process would start with
  // this seed.
  unsetenv("KX_SEED");
}

// -------------------------------------------------------------- snapshots

TEST_F(Console, SnapshotTextShowsCellsAsCodePage437) {
  // Draws on page 0 while page 1 is shown, so the text must turn up under "page 0" and leave the
  // visible page blank.
  kx::screen(0, 1);
  kx::palette(3, 42);
  kx::locate(2, 79);
  kx::print(std::string("A\x18\xFA", 3));  // wraps onto row 3
  std::vector<std::string> l = kxtest::lines(rt::snapshotText());
  // Two heading lines, then for each of the two pages a title and 25 rows: 2 + 2 * 26 = 54. Row r
  // of page 0 is therefore l[r + 2], and row 2 is l[4].
  ASSERT_EQ(l.size(), 54u);
  EXPECT_EQ(l[0], "visible 1 active 0");
  EXPECT_EQ(l[1], "palette 0 1 2 42 4 5 20 7 56 57 58 59 60 61 62 63");
  EXPECT_EQ(l[2], "page 0");
  EXPECT_EQ(l[4], std::string(78, ' ') + "A\u2191");
  EXPECT_EQ(l[5], "\u00B7" + std::string(79, ' '));
  EXPECT_EQ(l[28], "page 1");
  EXPECT_EQ(l[29], std::string(80, ' '));
}

TEST(Snapshot, EgaColoursAsRgb) {
  struct Case {
    int ega;
    uint32_t rgb;
  } cases[] = {{0, 0x000000}, {1, 0x0000AA}, {4, 0xAA0000}, {7, 0xAAAAAA}, {20, 0xAA5500},
               {56, 0x555555}, {57, 0x5555FF}, {62, 0xFFFF55}, {63, 0xFFFFFF}, {9, 0x0000FF}};
  // The low three bits add AA to blue, green and red, the next three add 55 to the same colours.
  // 20 is 16 + 4: 55 green and AA red, giving AA5500; 9 is 8 + 1: 55 + AA = FF blue.
  for (const Case& c : cases) EXPECT_EQ(rt::egaRgb(c.ega), c.rgb) << c.ega;
}

TEST(SoundLog, NumberForms) {
  struct Case {
    float v;
    const char* ticks;
    const char* hz;
  } cases[] = {{1.0f, "1.0", "1"}, {0.4f, "0.4", "0.4"}, {0.6f, "0.6", "0.6"},
               {2.75f, "2.75", "2.75"}, {0.1234f, "0.123", "0.123"}, {38.0f, "38.0", "38"},
               {0.0f, "0.0", "0"}, {4.55f, "4.55", "4.55"}};
  // Both forms round to three decimals and drop trailing zeros, which also hides that 4.55 has no
  // exact float. They differ for whole numbers: ticks keep one decimal, "38.0", and hertz drop the
  // point, "38".
  for (const Case& c : cases) {
    EXPECT_EQ(rt::ticksText(c.v), c.ticks);
    EXPECT_EQ(rt::hzText(c.v), c.hz);
  }
}

// --------------------------------------------------------- child programs

TEST(ChildProgram, CommandLineSplitsIntoProgramAndTail) {
  struct Case {
    const char* line;
    const char* program;
    const char* tail;
  } cases[] = {
      {"KXHELP.EXE / 592031", "KXHELP.EXE", "/ 592031"},
      {"  kxloader.exe @  3", "kxloader.exe", "@  3"},
      {"kxmenu", "kxmenu", ""},
      {"kxmenu    ", "kxmenu", ""},
      {"", "", ""},
  };
  // Blanks before the program and between it and the tail are dropped, but those inside the tail
  // stay, as in "@  3".
  for (const Case& c : cases) {
    std::string program, tail;
    rt::splitCommandLine(c.line, program, tail);
    EXPECT_EQ(program, c.program) << c.line;
    EXPECT_EQ(tail, c.tail) << c.line;
  }
}

TEST(ChildProgram, ProgramIsFoundBesideUsInAnyCase) {
  kxtest::TempDir dir;
  auto make = [&](const char* name, mode_t mode) {
    kxtest::writeFile(dir / name, "#!/bin/sh\n");
    // Sets the mode outright, since only files with execute permission are to be found.
    chmod((dir / name).c_str(), mode);
  };
  make("kxhelp", 0755);
  make("KXMenu", 0755);
  make("notes.txt", 0644);
  make("tool.EXE", 0755);
  // A directory has execute permission too, so that check alone would take this one for a program.
  mkdir((dir / "kxdata").c_str(), 0755);
  struct Case {
    const char* asked;
    const char* found;
  } cases[] = {
      {"KXHELP.EXE", "kxhelp"}, {"kxhelp", "kxhelp"},   {"kxmenu.exe", "KXMenu"},
      {"TOOL.exe", "tool.EXE"}, {"notes.txt", ""},      {"kxdata", ""},
      {"../kxhelp", ""},        {"kxhelp.exe.exe", ""}, {"", ""},
      {"sh", ""},
  };
  // The result is the name as spelled on disk. One ".exe" may be missing from the file, but not
  // two. A path is refused, and "sh" shows that only the given folder is searched, not the
  // system's program path.
  for (const Case& c : cases) EXPECT_EQ(rt::findProgram(dir.path, c.asked), c.found) << c.asked;
}

}  // namespace
