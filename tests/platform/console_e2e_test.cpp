// Whole runs of kxprobe: as parent and child on one console, driven by key
// scripts, checked through stdout, exit status, snapshots and the sound log.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <png.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "console_harness.h"
#include "platform/console_state.h"

using kxtest::ProbeRun;
using kxtest::TempDir;

namespace {

const std::string kProbe = KX_PROBE;

std::map<std::string, std::string> headless(const TempDir& dir) {
  return {{"KX_VIDEO", "none"}, {"KX_CLOCK", "virtual"}, {"KX_SEED", "7"},
          {"KX_SNAPDIR", dir / "snaps"}};
}

ProbeRun probe(const TempDir& dir, const std::vector<std::string>& args,
          std::map<std::string, std::string> env, const std::string& script = {}) {
  if (!script.empty()) {
    kxtest::writeText(dir / "keys.txt", script);
    env["KX_KEYS"] = dir / "keys.txt";
  }
  return kxtest::runIn(dir.path, kProbe, args, env);
}

// Row `row` (1..25) of page `page` in a snapshot .txt.
std::string snapRow(const std::string& txt, int page, int row) {
  std::vector<std::string> l = kxtest::lines(txt);
  size_t i = size_t(2 + page * 26 + row);
  return i < l.size() ? l[i] : std::string("<missing>");
}

std::string trimRight(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

TEST(ConsoleRun, ChildLeavesMarksThatTheParentReadsBack) {
  TempDir dir;
  ProbeRun r = probe(dir, {"parent"}, headless(dir));
  // The child got "@  3" with both blanks, as one argument, on the shared
  // console: its mark, its pixel and its frames are the parent's.
  EXPECT_NE(r.out.find("child argc=2 tail=[child @  3] top=0\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("mark=250 pixel=12 status=0 frames=5 top=1\n"), std::string::npos) << r.out;
  // A child's run-time error is its own exit status; the parent goes on.
  EXPECT_NE(r.out.find("fail status=2\n"), std::string::npos) << r.out;
  EXPECT_NE(r.err.find("Error 5 at pgm-ctr:PROBE"), std::string::npos) << r.err;
  // A missing program is the parent's run-time error 53.
  EXPECT_NE(r.status, 0);
  EXPECT_EQ(r.out.find("not reached"), std::string::npos);
  EXPECT_NE(r.err.find("Error 53 at pgm-ctr:NOSUCH.EXE"), std::string::npos) << r.err;

  std::string txt = kxtest::readText(dir / "snaps/final.txt");
  EXPECT_EQ(trimRight(snapRow(txt, 0, 1)), "PARENT");
  EXPECT_EQ(trimRight(snapRow(txt, 0, 10)), "\u00B7");  // code 250
  EXPECT_NE(txt.find("Error 53 at pgm-ctr:NOSUCH.EXE"), std::string::npos) << txt;
  kxtest::Png page0;
  ASSERT_TRUE(kxtest::readPng(dir / "snaps/final.0.png", page0));
  EXPECT_EQ(page0.data[200 * 640 + 100], 12);
}

TEST(ConsoleRun, CommandTailJoinsArgumentsWithSingleBlanks) {
  struct Case {
    std::vector<std::string> args;
    std::string tail;
  } cases[] = {
      {{"child", "@  3"}, "child @  3"},
      {{"child", "/", "592031"}, "child / 592031"},
      {{"   child", "x "}, "child x "},
      {{"child"}, "child"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    ProbeRun r = probe(dir, c.args, headless(dir));
    EXPECT_EQ(r.status, 0);
    std::string want = "tail=[" + c.tail + "] top=1\n";
    EXPECT_NE(r.out.find(want), std::string::npos) << r.out << " wanted " << want;
  }
}

TEST(ConsoleRun, KeyScriptDrivesLineInputKeysFlagsAndSnapshots) {
  TempDir dir;
  auto env = headless(dir);
  env["KX_CLOCK_START"] = "08:30:00";
  env["KX_DATE"] = "12-31-1999";
  ProbeRun r = probe(dir, {"keys"}, env,
                "# a comment, then a blank line\n"
                "   \n"
                "waitfor READY\n"
                "type ab c\n"
                "key backspace d enter\n"
                "waitfor LINE[ab d]\n"
                "key up f12 A ~ space f1 del\n"
                "flags 66\n"
                "wait 3\n"
                "snap keys\n"
                "flags 0\n"
                "wait 140\n");
  EXPECT_EQ(r.status, 0) << r.err;
  std::string txt = kxtest::readText(dir / "snaps/keys.txt");
  const char* want[] = {"READY", "ab d", "LINE[ab d]", "K 0 72", "K 0 134", "K 65",
                        "K 126", "K 32", "K 0 59", "K 0 83"};
  for (int row = 1; row <= 10; ++row)
    EXPECT_EQ(trimRight(snapRow(txt, 0, row)), want[row - 1]) << "row " << row;
  EXPECT_EQ(trimRight(snapRow(txt, 0, 25)), "SHIFT 66");
  EXPECT_EQ(kxtest::lines(txt)[0], "visible 0 active 0");
  EXPECT_EQ(kxtest::lines(txt)[1], "palette 0 1 2 3 4 5 20 7 56 57 58 59 60 61 62 63");
  EXPECT_EQ(kxtest::lines(txt).size(), 54u);

  // The end of the script closes the run: the program saw the close, on the
  // virtual clock two seconds and some frames after 08:30:00.
  std::string fin = kxtest::readText(dir / "snaps/final.txt");
  EXPECT_EQ(trimRight(snapRow(fin, 0, 22)).substr(0, 24), "CLOSED 08:30:02 12-31-19") << fin;
  EXPECT_EQ(trimRight(snapRow(fin, 0, 25)), "SHIFT 0");

  kxtest::Png png;
  ASSERT_TRUE(kxtest::readPng(dir / "snaps/keys.0.png", png));
  EXPECT_EQ(png.w, 640);
  EXPECT_EQ(png.h, 350);
  EXPECT_EQ(png.colourType, PNG_COLOR_TYPE_PALETTE);
  EXPECT_EQ(png.bitDepth, 8);
  ASSERT_EQ(png.palette.size(), 16u);
  EXPECT_EQ(png.palette[6], 0xAA5500u);   // EGA 20, brown
  EXPECT_EQ(png.palette[8], 0x555555u);   // EGA 56
  EXPECT_EQ(png.palette[15], 0xFFFFFFu);  // EGA 63
  int lit = 0;  // "READY" in text colour 15 within the first cell row
  for (int y = 0; y < 14; ++y)
    for (int x = 0; x < 40; ++x) lit += png.data[size_t(y) * 640 + size_t(x)] == 15;
  EXPECT_GT(lit, 40);
}

TEST(ConsoleRun, CloseReachesTheChildAsEscapeThenTheParentEnds) {
  TempDir dir;
  ProbeRun r = probe(dir, {"idlechild"}, headless(dir), "waitfor WAITING\nclose\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_NE(r.out.find("child status=0\n"), std::string::npos) << r.out;
  EXPECT_TRUE(std::filesystem::exists(dir / "snaps/final.txt"));
}

TEST(ConsoleRun, WaitforTimeoutEndsTheWholeRunWithStatus3) {
  for (const char* mode : {"idle", "idlechild"}) {
    TempDir dir;
    ProbeRun r = probe(dir, {mode}, headless(dir), "waitfor NEVER SHOWN\nsnap unreached\n");
    EXPECT_EQ(r.status, 3) << mode << r.err;
    EXPECT_EQ(r.out.find("child status"), std::string::npos) << mode;
    EXPECT_NE(kxtest::readText(dir / "snaps/waitfor-timeout.txt").find("WAITING"),
              std::string::npos) << mode;
    EXPECT_TRUE(std::filesystem::exists(dir / "snaps/waitfor-timeout.1.png")) << mode;
    EXPECT_TRUE(std::filesystem::exists(dir / "snaps/final.txt")) << mode;
    EXPECT_FALSE(std::filesystem::exists(dir / "snaps/unreached.txt")) << mode;
  }
}

TEST(ConsoleRun, BadScriptLineIsNamedAndFailsTheRun) {
  struct Case {
    const char* script;
    const char* named;
  } cases[] = {
      {"wait 5\nfrobnicate 3\n", "line 2: unknown command \"frobnicate\": frobnicate 3"},
      {"# fine\nkey enter F1\n", "line 2: unknown key name \"F1\": key enter F1"},
      {"flags 300\n", "line 1: flags needs a number 0 to 255: flags 300"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    ProbeRun r = probe(dir, {"idle"}, headless(dir), c.script);
    EXPECT_NE(r.status, 0) << c.script;
    EXPECT_NE(r.status, -1) << c.script;
    EXPECT_NE(r.err.find(c.named), std::string::npos) << r.err;
  }
}

TEST(ConsoleRun, SoundLogHasEveryEventOfParentAndChildInOrder) {
  TempDir dir;
  auto env = headless(dir);
  env["KX_SOUNDLOG"] = dir / "sound.log";
  kxtest::writeText(dir / "sound.log", "earlier run\n");  // appended to, not replaced
  ProbeRun r = probe(dir, {"sound"}, env);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(kxtest::readText(dir / "sound.log"),
            "earlier run\n"
            "0 tone 38 0.4\n"
            "1 tone 200 1.0\n"
            "1 beep\n"
            "1 fm 176 49\n"
            "4 fm 32 1\n"
            "5 tone 600 2.75\n");
}

TEST(ConsoleRun, ConsoleStateIsAPrivateUnnamedFileSharedWithTheChild) {
  for (bool runtimeDir : {true, false}) {
    TempDir dir;
    auto env = headless(dir);
    std::string rtDir = dir / "run";
    mkdir(rtDir.c_str(), 0700);
    env["XDG_RUNTIME_DIR"] = runtimeDir ? rtDir : "";
    ProbeRun r = probe(dir, {"state"}, env);
    EXPECT_EQ(r.status, 0) << r.err;
    std::vector<std::string> l = kxtest::lines(r.out);
    ASSERT_EQ(l.size(), 2u) << r.out;
    std::string size = " size=" + std::to_string(sizeof(kx::ConsoleState));
    for (const std::string& line : l) {
      EXPECT_NE(line.find(" mode=600"), std::string::npos) << line;
      EXPECT_NE(line.find(size), std::string::npos) << line;
      EXPECT_NE(line.find("(deleted)"), std::string::npos) << line;
      if (runtimeDir) EXPECT_NE(line.find("target=" + rtDir + "/"), std::string::npos) << line;
      else EXPECT_NE(line.find("target=/memfd:"), std::string::npos) << line;
    }
    // Parent and child hold the same file.
    auto target = [](const std::string& s) { return s.substr(s.find("target=")); };
    EXPECT_EQ(target(l[0]), target(l[1]));
    EXPECT_TRUE(std::filesystem::is_empty(rtDir));  // nothing left with a name
  }
}

TEST(ConsoleRun, EndProgramPutsOpenSavesInPlace) {
  TempDir dir;
  ProbeRun r = probe(dir, {"save"}, headless(dir));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(kxtest::readText(dir / "SAVED.TXT"), "kept\r\n");
  for (const auto& e : std::filesystem::directory_iterator(dir.path))  // no temporary file left
    EXPECT_NE(e.path().filename().string().rfind(".SAVED.TXT.", 0), 0u) << e.path();
}

TEST(ConsoleRun, ReturningFromMainStillWritesFinal) {
  TempDir dir;
  ProbeRun r = probe(dir, {"return"}, headless(dir));
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(std::filesystem::exists(dir / "snaps/final.0.png"));
  EXPECT_TRUE(std::filesystem::exists(dir / "snaps/final.txt"));
}

// ------------------------------------------------------------------ window

// The window shot of `name` against the snapshot of the same frame: the
// interior of each coloured quarter shows its palette colour, and the text
// cell has light pixels.
void expectShotMatchesSnapshot(const TempDir& dir, const std::string& name) {
  kxtest::Png shot, page;
  ASSERT_TRUE(kxtest::readPng(dir / ("shots/" + name + ".window.png"), shot));
  ASSERT_TRUE(kxtest::readPng(dir / ("snaps/" + name + ".0.png"), page));
  ASSERT_EQ(shot.colourType, PNG_COLOR_TYPE_RGB);
  // The 4:3 picture, letterboxed in the window.
  int vw = shot.w, vh = shot.h, ox = 0, oy = 0;
  if (vw * 3 > vh * 4) {
    vw = vh * 4 / 3;
    ox = (shot.w - vw) / 2;
  } else {
    vh = vw * 3 / 4;
    oy = (shot.h - vh) / 2;
  }
  auto at = [&](int px, int py) {
    return shot.rgb(ox + (2 * px + 1) * vw / 1280, oy + (2 * py + 1) * vh / 700);
  };
  const int points[][2] = {{40, 30}, {280, 150}, {360, 30}, {600, 150},
                           {40, 200}, {280, 320}, {360, 200}, {600, 320}};
  for (const auto& p : points)
    EXPECT_EQ(at(p[0], p[1]), page.rgb(p[0], p[1])) << p[0] << "," << p[1];
  EXPECT_EQ(page.rgb(600, 320), 0xFFFF55u);  // attribute 14 set to EGA 62
  int light = 0;
  for (int y = 12 * 14; y < 13 * 14; ++y)
    for (int x = 34 * 8; x < 40 * 8; ++x) {
      uint32_t v = at(x, y);
      light += (v >> 16 & 0xFF) >= 0xC0 && (v >> 8 & 0xFF) >= 0xC0 && (v & 0xFF) >= 0xC0;
    }
  EXPECT_GT(light, 20);
}

std::map<std::string, std::string> windowed(const TempDir& dir) {
  auto env = headless(dir);
  env["KX_VIDEO"] = "window";
  env["SDL_AUDIODRIVER"] = "dummy";
  env["KX_WINDOW_SHOT"] = dir / "shots";
  env["XDG_CONFIG_HOME"] = dir / "config";  // the window's settings stay in the test
  env["ASAN_OPTIONS"] = "detect_leaks=0";  // the X and D-Bus client libraries keep theirs
  mkdir((dir / "shots").c_str(), 0755);
  return env;
}

TEST(ConsoleWindow, DummyDriverWindowShowsTheVisiblePage) {
  TempDir dir;
  auto env = windowed(dir);
  env["SDL_VIDEODRIVER"] = "dummy";
  ProbeRun r = probe(dir, {"draw"}, env, "wait 3\nsnap shot\n");
  EXPECT_EQ(r.status, 0) << r.err;
  expectShotMatchesSnapshot(dir, "shot");
}

TEST(ConsoleWindow, RealWindowUnderXvfbShowsTheVisiblePage) {
  const char* xvfb = "/usr/bin/Xvfb";
  if (access(xvfb, X_OK) != 0) GTEST_SKIP() << "Xvfb is not installed";
  int pipeFd[2];
  ASSERT_EQ(pipe(pipeFd), 0);
  pid_t server = fork();
  if (server == 0) {
    close(pipeFd[0]);
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    std::string fd = std::to_string(pipeFd[1]);
    execl(xvfb, "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0",
          "1024x768x24", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(pipeFd[1]);
  std::string display;
  char c = 0;
  while (read(pipeFd[0], &c, 1) == 1 && c != '\n') display += c;
  close(pipeFd[0]);
  if (display.empty()) {
    kill(server, SIGKILL);
    waitpid(server, nullptr, 0);
    GTEST_SKIP() << "Xvfb did not start";
  }
  TempDir dir;
  auto env = windowed(dir);
  env["SDL_VIDEODRIVER"] = "x11";
  env["DISPLAY"] = ":" + display;
  ProbeRun r = probe(dir, {"draw"}, env, "wait 3\nsnap shot\nwait 3\n");
  kill(server, SIGTERM);
  waitpid(server, nullptr, 0);
  EXPECT_EQ(r.status, 0) << r.err;
  expectShotMatchesSnapshot(dir, "shot");
}

}  // namespace

namespace {

// SDL's disk driver records what the mixer plays, as 16-bit mono samples.
struct Recording {
  std::vector<int16_t> s;
  size_t first = 0;  // first sample of the sound
  static constexpr int kRate = 48000;
  // Zero crossings between `from` and `to` seconds after the sound starts.
  double pitch(double from, double to) const {
    size_t a = first + size_t(from * kRate), b = first + size_t(to * kRate);
    if (b > s.size()) return -1.0;
    int crossings = 0;
    for (size_t i = a + 1; i < b; ++i) crossings += (s[i - 1] < 0) != (s[i] < 0);
    return crossings / 2.0 / (to - from);
  }
};

bool record(const TempDir& dir, const std::string& mode, bool virtualClock, Recording& rec) {
  auto env = headless(dir);
  env["KX_VIDEO"] = "window";
  env["KX_CLOCK"] = virtualClock ? "virtual" : "real";
  env["SDL_VIDEODRIVER"] = "dummy";
  env["SDL_AUDIODRIVER"] = "disk";
  env["SDL_DISKAUDIOFILE"] = dir / "audio.raw";
  ProbeRun r = probe(dir, {mode}, env);
  EXPECT_EQ(r.status, 0) << r.err;
  std::string raw = kxtest::readText(dir / "audio.raw");
  if (raw.empty()) return false;
  rec.s.resize(raw.size() / 2);
  std::memcpy(rec.s.data(), raw.data(), rec.s.size() * 2);
  while (rec.first < rec.s.size() && std::abs(rec.s[rec.first]) < 300) ++rec.first;
  EXPECT_LT(rec.first, rec.s.size()) << "silence";
  return true;
}

// The speaker's tones come out one after another at their pitch (the beep
// at 800 Hz), none cut short by the program's end.
TEST(ConsoleSound, TonesPlayInOrderThroughTheMixer) {
  TempDir dir;
  Recording rec;
  if (!record(dir, "sound", true, rec)) GTEST_SKIP() << "SDL has no disk audio driver";
  // 38 Hz for 0.4 ticks, 200 Hz for 1 tick, the beep (0.25 s), 600 Hz for
  // 2.75 ticks: 0.022, 0.055, 0.25 and 0.151 s back to back.
  EXPECT_NEAR(rec.pitch(0.030, 0.070), 200, 15);
  EXPECT_NEAR(rec.pitch(0.100, 0.300), 800, 15);
  EXPECT_NEAR(rec.pitch(0.340, 0.460), 600, 15);
}

// A held FM note sounds at the chip's own pitch: the emulator runs at the
// device's rate, its time moving with the samples rendered.
TEST(ConsoleSound, FmNoteSoundsAtTheChipsPitch) {
  TempDir dir;
  Recording rec;
  if (!record(dir, "fm", false, rec)) GTEST_SKIP() << "SDL has no disk audio driver";
  EXPECT_NEAR(rec.pitch(0.05, 0.25), 309.5, 8);
}

}  // namespace
