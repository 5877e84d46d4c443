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
#include <memory>

#include <algorithm>
#if KX_HAVE_X11
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#endif

#include "console_harness.h"
#include "tests/support/xvfb.h"
#include "picture_check.h"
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
    kxtest::writeFile(dir / "keys.txt", script);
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

  std::string txt = kxtest::readFile(dir / "snaps/final.txt");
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
  std::string txt = kxtest::readFile(dir / "snaps/keys.txt");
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
  std::string fin = kxtest::readFile(dir / "snaps/final.txt");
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
    EXPECT_NE(kxtest::readFile(dir / "snaps/waitfor-timeout.txt").find("WAITING"),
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
  kxtest::writeFile(dir / "sound.log", "earlier run\n");  // appended to, not replaced
  ProbeRun r = probe(dir, {"sound"}, env);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(kxtest::readFile(dir / "sound.log"),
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
  EXPECT_EQ(kxtest::readFile(dir / "SAVED.TXT"), "kept\r\n");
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

using kxtest::Xvfb;

TEST(ConsoleWindow, RealWindowUnderXvfbShowsTheVisiblePage) {
  Xvfb x;
  if (x.display.empty()) GTEST_SKIP() << "Xvfb is not installed or did not start";
  TempDir dir;
  auto env = windowed(dir);
  env["SDL_VIDEODRIVER"] = "";  // the desktop's own driver, as a player gets it
  env["DISPLAY"] = x.display;
  ProbeRun r = probe(dir, {"draw"}, env, "wait 3\nsnap shot\nwait 3\n");
  EXPECT_EQ(r.status, 0) << r.err;
  expectShotMatchesSnapshot(dir, "shot");
}

// What the window shows, checked against the page it shows: in any window
// size every source pixel is a solid block of its colour, mixed only where
// a block edge crosses a window pixel, in the 4:3 picture, letterboxed;
// nearest scaling keeps to the frame's 16 colours. The size, full screen
// and scaling come from the settings file, and the size is kept there.
TEST(ConsoleWindow, RealWindowIsSharpAndFourByThreeAtEverySize) {
  Xvfb x("1280x1024x24");
  if (x.display.empty()) GTEST_SKIP() << "Xvfb is not installed or did not start";
  struct Case {
    const char* settings;
    int w, h;
    bool nearest;
    bool mixes;  // window pixels of colours beyond the palette
  } cases[] = {
      {"width=960\nheight=720\n", 960, 720, false, true},
      {"width=1280\nheight=960\n", 1280, 960, false, true},
      {"width=934\nheight=700\n", 934, 700, false, true},
      {"width=1000\nheight=600\n", 1000, 600, false, true},
      {"width=960\nheight=720\nscaling=nearest\n", 960, 720, true, false},
      {"width=800\nheight=600\nfullscreen=1\n", 1280, 1024, false, true},
  };
  for (const Case& c : cases) {
    TempDir dir;
    auto env = windowed(dir);
    env["SDL_VIDEODRIVER"] = "";
    env["DISPLAY"] = x.display;
    mkdir((dir / "config").c_str(), 0700);
    mkdir((dir / "config/kx-bowls").c_str(), 0700);
    kxtest::writeFile(dir / "config/kx-bowls/window.conf", c.settings);
    ProbeRun r = probe(dir, {"pattern"}, env, "wait 3\nsnap shot\nwait 2\n");
    ASSERT_EQ(r.status, 0) << c.settings << r.err;
    kxtest::Png shot, page;
    ASSERT_TRUE(kxtest::readPng(dir / "shots/shot.window.png", shot)) << c.settings;
    ASSERT_TRUE(kxtest::readPng(dir / "snaps/shot.0.png", page));
    EXPECT_EQ(shot.w, c.w) << c.settings;
    EXPECT_EQ(shot.h, c.h) << c.settings;
    uint32_t rgb[16];
    for (int i = 0; i < 16; ++i) rgb[i] = page.palette.at(size_t(i));
    kxtest::PictureCheck check = kxtest::checkPicture(
        [&](int px, int py) { return shot.rgb(px, py); }, shot.w, shot.h,
        [&](int px, int py) { return int(page.data[size_t(py) * 640 + size_t(px)]); }, rgb,
        c.nearest);
    EXPECT_TRUE(check.ok()) << c.settings << check.first;
    EXPECT_EQ(check.mixedPixels > 0, c.mixes) << c.settings << check.mixedPixels;
    if (c.nearest) {
      EXPECT_LE(check.colours.size(), 16u) << c.settings;
    }
    // Kept for the next run: the windowed size, even from full screen.
    std::string kept = kxtest::readFile(dir / "config/kx-bowls/window.conf");
    std::string size = c.settings;
    size = size.substr(0, size.find("\nheight")) + "\nheight=" +
           std::to_string(std::atoi(size.c_str() + size.find("height=") + 7));
    EXPECT_NE(kept.find(size), std::string::npos) << kept;
    EXPECT_NE(kept.find(std::string("fullscreen=") + (c.w == 1280 && c.h == 1024 ? "1" : "0")),
              std::string::npos)
        << kept;
  }
}

#if KX_HAVE_X11
// The game's window below `under`, also inside a window manager's frame.
Window gameWindowBelow(Display* dpy, Window under) {
  Window root = 0, parent = 0, *kids = nullptr, found = 0;
  unsigned n = 0;
  if (!XQueryTree(dpy, under, &root, &parent, &kids, &n)) return 0;
  for (unsigned i = 0; i < n && !found; ++i) {
    char* name = nullptr;
    if (XFetchName(dpy, kids[i], &name) && name) {
      if (std::string(name) == "K-X Lawn Bowls") found = kids[i];
      XFree(name);
    }
    if (!found) found = gameWindowBelow(dpy, kids[i]);
  }
  if (kids) XFree(kids);
  return found;
}

Window gameWindow(Display* dpy) {
  Window win = 0;
  for (int tries = 0; tries < 500 && !win; ++tries) {
    win = gameWindowBelow(dpy, DefaultRootWindow(dpy));
    if (!win) usleep(10000);
  }
  return win;
}

// Key presses sent to the game's window as an X server delivers them.
void typeIntoWindow(const std::string& display,
                    const std::vector<std::pair<KeySym, unsigned>>& keys) {
  Display* dpy = XOpenDisplay(display.c_str());
  ASSERT_NE(dpy, nullptr);
  Window win = gameWindow(dpy);
  ASSERT_NE(win, 0u) << "no game window";
  usleep(300000);  // the program is past its start
  Time t = 1000;
  for (auto [sym, state] : keys) {
    XKeyEvent e {};
    e.display = dpy;
    e.window = win;
    e.root = DefaultRootWindow(dpy);
    e.same_screen = True;
    auto send = [&](KeySym k, int type) {
      e.keycode = XKeysymToKeycode(dpy, k);
      e.type = type;
      e.time = t += 100;
      XSendEvent(dpy, win, True, type == KeyPress ? KeyPressMask : KeyReleaseMask,
                 reinterpret_cast<XEvent*>(&e));
    };
    if (state & Mod1Mask) send(XK_Alt_L, KeyPress);  // held around the key
    e.state = state;
    send(sym, KeyPress);
    send(sym, KeyRelease);
    e.state = 0;
    if (state & Mod1Mask) send(XK_Alt_L, KeyRelease);
    XFlush(dpy);
    usleep(150000);
  }
  XCloseDisplay(dpy);
}

// F11 and Alt+Enter switch full screen and F12 the scaling; none of them
// reaches the program, which still gets the keys around them. Both
// choices are kept for the next run.
TEST(ConsoleWindow, WindowKeysSwitchFullScreenAndScalingAndStayTheWindows) {
  Xvfb x("1280x1024x24");
  if (x.display.empty()) GTEST_SKIP() << "Xvfb is not installed or did not start";
  struct Case {
    std::vector<std::pair<KeySym, unsigned>> keys;
    const char* kept;
  } cases[] = {
      {{{XK_Return, 0}, {XK_a, 0}, {XK_F11, 0}, {XK_F12, 0}, {XK_b, 0}}, "fullscreen=1\nscaling=nearest\n"},
      {{{XK_Return, 0}, {XK_a, 0}, {XK_Return, Mod1Mask}, {XK_b, 0}}, "fullscreen=1\nscaling=sharp\n"},
      {{{XK_Return, 0}, {XK_a, 0}, {XK_F11, 0}, {XK_F11, 0}, {XK_F12, 0}, {XK_F12, 0}, {XK_b, 0}},
       "fullscreen=0\nscaling=sharp\n"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    auto env = windowed(dir);
    env["SDL_VIDEODRIVER"] = "";
    env["DISPLAY"] = x.display;
    env["KX_CLOCK"] = "real";
    kxtest::Command command;
    command.exe = kProbe;
    command.args = {"keys"};
    command.dir = dir.path;
    command.env = env;
    command.timeLimitSeconds = 60;
    kxtest::Running run(command);
    typeIntoWindow(x.display, c.keys);
    usleep(300000);
    kill(run.pid(), SIGTERM);  // the run ends as a closed window ends it
    kxtest::Outcome o = run.finish(30);
    EXPECT_EQ(o.status(), 0) << kxtest::describe(o);
    std::string fin = kxtest::readFile(dir / "snaps/final.txt");
    EXPECT_EQ(trimRight(snapRow(fin, 0, 3)), "LINE[]") << fin;
    EXPECT_EQ(trimRight(snapRow(fin, 0, 4)), "K 97") << fin;
    EXPECT_EQ(trimRight(snapRow(fin, 0, 5)), "K 98") << fin;  // nothing came between
    std::string kept = kxtest::readFile(dir / "config/kx-bowls/window.conf");
    EXPECT_NE(kept.find(c.kept), std::string::npos) << kept;
  }
}

// What the X server holds of the game's window: its place on the screen,
// its size and its pixels (0xRRGGBB).
struct XLook {
  int x = 0, y = 0, w = 0, h = 0;
  std::vector<uint32_t> px;
  uint32_t at(int px_, int py) const { return px[size_t(py) * size_t(w) + size_t(px_)]; }
};

XLook lookAtWindow(const std::string& display, bool pixels) {
  XLook l;
  Display* dpy = XOpenDisplay(display.c_str());
  if (!dpy) return l;
  Window win = gameWindow(dpy), child = 0;
  XWindowAttributes a;
  if (win && XGetWindowAttributes(dpy, win, &a)) {
    XTranslateCoordinates(dpy, win, DefaultRootWindow(dpy), 0, 0, &l.x, &l.y, &child);
    l.w = a.width;
    l.h = a.height;
    XImage* image =
        pixels ? XGetImage(dpy, win, 0, 0, unsigned(l.w), unsigned(l.h), AllPlanes, ZPixmap)
               : nullptr;
    if (image) {
      l.px.resize(size_t(l.w) * size_t(l.h));
      for (int y = 0; y < l.h; ++y)
        for (int x = 0; x < l.w; ++x)
          l.px[size_t(y) * size_t(l.w) + size_t(x)] = uint32_t(XGetPixel(image, x, y)) & 0xFFFFFFu;
      XDestroyImage(image);
    }
  }
  XCloseDisplay(dpy);
  return l;
}

// The window once it is w x h, waited for a few seconds; its pixels after
// the program has had frames enough to draw it.
XLook windowOfSize(const std::string& display, int w, int h) {
  XLook l;
  for (int tries = 0; tries < 300; ++tries) {
    l = lookAtWindow(display, false);
    if (l.w == w && l.h == h) break;
    usleep(10000);
  }
  if (l.w != w || l.h != h) return l;
  usleep(400000);
  return lookAtWindow(display, true);
}

// A window manager on the test's X server, when one is installed: openbox,
// which takes full screen as EWMH asks and puts a window back where it was.
struct WindowManager {
  pid_t pid = -1;
  explicit WindowManager(const std::string& display) {
    const char* exe = "/usr/bin/openbox";
    if (access(exe, X_OK) != 0) return;
    pid = fork();
    if (pid == 0) {
      int null = open("/dev/null", O_RDWR);
      dup2(null, 1);
      dup2(null, 2);
      setenv("DISPLAY", display.c_str(), 1);
      execl(exe, "openbox", "--sm-disable", static_cast<char*>(nullptr));
      _exit(127);
    }
    // Running once it names its check window on the root window.
    Display* dpy = XOpenDisplay(display.c_str());
    for (int tries = 0; dpy && tries < 500; ++tries) {
      Atom check = XInternAtom(dpy, "_NET_SUPPORTING_WM_CHECK", False), type = None;
      int format = 0;
      unsigned long n = 0, after = 0;
      unsigned char* data = nullptr;
      XGetWindowProperty(dpy, DefaultRootWindow(dpy), check, 0, 1, False, AnyPropertyType, &type,
                         &format, &n, &after, &data);
      if (data) XFree(data);
      if (n == 1) break;
      usleep(10000);
    }
    if (dpy) XCloseDisplay(dpy);
  }
  ~WindowManager() {
    if (pid <= 0) return;
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
  }
  bool running() const { return pid > 0; }
};

// F11 makes the window cover the display and the picture fill it, 4:3 and
// centred, with or without a window manager (none takes the request on a
// bare X server: there the window does it itself); F11 again brings back
// the windowed size at its old place. The windowed size is what is kept,
// also when the run ends in full screen.
TEST(ConsoleWindow, FullScreenCoversTheDisplayWithOrWithoutAWindowManager) {
  for (bool manager : {false, true}) {
    SCOPED_TRACE(manager ? "under a window manager" : "on a bare X server");
    Xvfb x("1280x1024x24");
    if (x.display.empty()) GTEST_SKIP() << "Xvfb is not installed or did not start";
    std::unique_ptr<WindowManager> wm;
    if (manager) {
      wm = std::make_unique<WindowManager>(x.display);
      if (!wm->running()) GTEST_SKIP() << "no window manager is installed (openbox)";
    }
    // Each case: the window.conf it starts from, the F11 presses, and
    // whether the run ends in full screen.
    const struct {
      const char* conf;
      int presses;
      bool endsFull;
    } cases[] = {
        {"width=960\nheight=720\n", 2, false},
        {"width=960\nheight=720\n", 1, true},
        {"width=960\nheight=720\nfullscreen=1\n", 1, false},
    };
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.conf) + std::to_string(c.presses) + " presses");
      TempDir dir;
      auto env = windowed(dir);
      env["SDL_VIDEODRIVER"] = "";
      env["DISPLAY"] = x.display;
      env["KX_CLOCK"] = "real";
      mkdir((dir / "config").c_str(), 0700);
      mkdir((dir / "config/kx-bowls").c_str(), 0700);
      kxtest::writeFile(dir / "config/kx-bowls/window.conf", c.conf);
      kxtest::writeFile(dir / "keys.txt", "snap page\nwait 100000\n");
      env["KX_KEYS"] = dir / "keys.txt";
      kxtest::Command command;
      command.exe = kProbe;
      command.args = {"pattern"};
      command.dir = dir.path;
      command.env = env;
      command.timeLimitSeconds = 60;
      kxtest::Running run(command);
      ASSERT_TRUE(run.waitForFile("snaps/page.0.png", 20));
      kxtest::Png page;
      ASSERT_TRUE(kxtest::readPng(dir / "snaps/page.0.png", page));
      uint32_t rgb[16];
      for (int i = 0; i < 16; ++i) rgb[i] = page.palette.at(size_t(i));
      // The window at the size full screen or windowed gives, showing the
      // whole page; false when it never came to that size.
      XLook windowedLook;
      auto expectWindow = [&](bool full) {
        const XLook l = windowOfSize(x.display, full ? 1280 : 960, full ? 1024 : 720);
        EXPECT_EQ(l.w, full ? 1280 : 960) << (full ? "full screen" : "windowed");
        EXPECT_EQ(l.h, full ? 1024 : 720) << (full ? "full screen" : "windowed");
        if (l.px.size() != size_t(l.w) * size_t(l.h) || l.px.empty()) return;
        if (full) {
          EXPECT_EQ(l.x, 0);
          EXPECT_EQ(l.y, 0);
        } else if (windowedLook.w != 0) {
          EXPECT_EQ(l.x, windowedLook.x) << "back in its old place";
          EXPECT_EQ(l.y, windowedLook.y) << "back in its old place";
        } else {
          windowedLook = l;
        }
        kxtest::PictureCheck check = kxtest::checkPicture(
            [&](int px, int py) { return l.at(px, py); }, l.w, l.h,
            [&](int px, int py) { return int(page.data[size_t(py) * 640 + size_t(px)]); }, rgb,
            false);
        EXPECT_TRUE(check.ok()) << l.w << "x" << l.h << ": " << check.first;
      };
      bool full = std::string(c.conf).find("fullscreen=1") != std::string::npos;
      expectWindow(full);
      for (int i = 0; i < c.presses; ++i) {
        typeIntoWindow(x.display, {{XK_F11, 0}});
        full = !full;
        expectWindow(full);
      }
      kill(run.pid(), SIGTERM);
      kxtest::Outcome o = run.finish(30);
      EXPECT_EQ(o.status(), 0) << kxtest::describe(o);
      std::string kept = kxtest::readFile(dir / "config/kx-bowls/window.conf");
      EXPECT_NE(
          kept.find(std::string("width=960\nheight=720\nfullscreen=") + (c.endsFull ? "1" : "0")),
          std::string::npos)
          << kept;
    }
  }
}
#endif

// No run nobody sees: a program asked for a window, or left to choose with
// no display it can open, says so in one line and ends with status 1; with
// no display and a key script it runs headless, as the contract has it.
TEST(ConsoleWindow, NoDisplayIsSaidInOneLineAndEndsTheRun) {
  struct Case {
    const char* video;
    const char* display;
    bool script;
    int status;
  } cases[] = {
      {"window", ":99", false, 1},  // no server there: SDL must not fall back to offscreen
      {"", ":99", false, 1},
      {"window", "", false, 1},
      {"", "", false, 1},           // nothing to show on and nothing to drive it
      {"", "", true, 0},
      {"none", ":99", true, 0},
  };
  for (const Case& c : cases) {
    TempDir dir;
    auto env = headless(dir);
    env["KX_VIDEO"] = c.video;
    env["DISPLAY"] = c.display;
    env["WAYLAND_DISPLAY"] = "";
    env["SDL_VIDEODRIVER"] = "";
    env["XDG_CONFIG_HOME"] = dir / "config";
    env["ASAN_OPTIONS"] = "detect_leaks=0";
    // Without a script the run would wait for ever: it must end by itself.
    ProbeRun r = c.script ? probe(dir, {"idle"}, env, "wait 3\n")
                          : kxtest::runIn(dir.path, kProbe, {"idle"}, env, 20);
    const std::string label = std::string("KX_VIDEO=") + c.video + " DISPLAY=" + c.display;
    EXPECT_EQ(r.status, c.status) << label << "\n" << r.err;
    if (c.status == 0) continue;
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << label << "\n" << r.err;
    EXPECT_NE(r.err.find("no window"), std::string::npos) << label << "\n" << r.err;
    EXPECT_NE(r.err.find("KX_VIDEO=none"), std::string::npos) << label << "\n" << r.err;
  }
}

// A machine without a sound device starts quietly: no library prints on
// the terminal, at most one line says that sound is off.
TEST(ConsoleWindow, NoSoundDeviceStartsQuietly) {
  Xvfb x;
  if (x.display.empty()) GTEST_SKIP() << "Xvfb is not installed or did not start";
  TempDir dir;
  auto env = windowed(dir);
  env["SDL_VIDEODRIVER"] = "";
  env["SDL_AUDIODRIVER"] = "";  // SDL tries the machine's own sound drivers
  env["DISPLAY"] = x.display;
  ProbeRun r = probe(dir, {"idle"}, env, "wait 3\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_LE(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
  EXPECT_EQ(r.err.find("ALSA lib"), std::string::npos) << r.err;
  if (!r.err.empty()) {
    EXPECT_EQ(r.err, "Sound is off: no sound device.\n");
  }
}

// The companions draw on the game's console and link no window library, so
// each one starts in a millisecond or two.
TEST(ConsoleWindow, CompanionsLinkNoSdl) {
  for (const char* program : {"kxmenu", "kxhelp", "kxloader", "kxdetail", "kxbowls"}) {
    const std::string path = std::string(KX_DIST) + "/" + program;
    if (access(path.c_str(), X_OK) != 0) GTEST_SKIP() << path << " is not built";
    FILE* p = popen(("readelf -d '" + path + "' 2>&1").c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string out;
    char buf[4096];
    for (size_t n; (n = fread(buf, 1, sizeof buf, p)) > 0;) out.append(buf, n);
    ASSERT_EQ(pclose(p), 0) << out;
    ASSERT_NE(out.find("NEEDED"), std::string::npos) << out;
    const bool sdl = out.find("libSDL2") != std::string::npos;
    EXPECT_EQ(sdl, std::string(program) == "kxbowls") << program;
  }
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
  std::string raw = kxtest::readFile(dir / "audio.raw");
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
