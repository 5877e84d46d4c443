// Replays of whole games. A game is played on the real clock in a window of
// an X server of the test's own, through X key events as a player's keyboard
// gives them; its replay, run on the virtual clock, must give the same
// screens, sound and saved files byte for byte, and --verify must call it
// clean. Replay files are outside input: damaged, hostile and foreign ones
// are refused in one line, and none makes the game write outside its
// scratch folder.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/folder.h"
#include "tests/support/process.h"
#include "tests/support/xvfb.h"

namespace fs = std::filesystem;

namespace {

const std::string kKxbowls = kxtest::distDir() + "/kxbowls";

// What a player's keyboard does, as the X server sends it to the window:
// a press and a release of KEY, or `ms` milliseconds of nothing.
struct Stroke {
  KeySym key;
  int ms;
  bool heldOnly = false;  // a shift key pressed and released alone
  int repeats = 0;        // the key held: its auto-repeats before the release
  bool close = false;     // the window closed, as a window manager's close button does
};

void closeWindow(Display* dpy, Window win) {
  XEvent e{};
  e.xclient.type = ClientMessage;
  e.xclient.window = win;
  e.xclient.message_type = XInternAtom(dpy, "WM_PROTOCOLS", False);
  e.xclient.format = 32;
  e.xclient.data.l[0] = long(XInternAtom(dpy, "WM_DELETE_WINDOW", False));
  e.xclient.data.l[1] = CurrentTime;
  XSendEvent(dpy, win, False, NoEventMask, &e);
  XFlush(dpy);
}

Window findGameWindow(Display* dpy) {
  for (int tries = 0; tries < 1000; ++tries) {
    Window root = DefaultRootWindow(dpy), parent = 0, *kids = nullptr, found = 0;
    unsigned n = 0;
    if (XQueryTree(dpy, root, &root, &parent, &kids, &n))
      for (unsigned i = 0; i < n && !found; ++i) {
        char* name = nullptr;
        if (XFetchName(dpy, kids[i], &name) && name) {
          if (std::string(name) == "K-X Lawn Bowls") found = kids[i];
          XFree(name);
        }
      }
    if (kids) XFree(kids);
    if (found) return found;
    usleep(10000);
  }
  return 0;
}

void play(const std::string& display, const std::vector<Stroke>& strokes) {
  Display* dpy = XOpenDisplay(display.c_str());
  ASSERT_NE(dpy, nullptr);
  Window win = findGameWindow(dpy);
  ASSERT_NE(win, 0u) << "no game window";
  Time t = 1000;
  for (const Stroke& s : strokes) {
    if (s.close) closeWindow(dpy, win);
    if (s.key != NoSymbol) {
      XKeyEvent e{};
      e.display = dpy;
      e.window = win;
      e.root = DefaultRootWindow(dpy);
      e.same_screen = True;
      e.keycode = XKeysymToKeycode(dpy, s.key);
      std::vector<int> types(size_t(1 + s.repeats), KeyPress);
      types.push_back(KeyRelease);
      for (int type : types) {
        e.type = type;
        e.time = t += 50;
        e.state = s.heldOnly && type == KeyRelease ? ShiftMask : 0;
        XSendEvent(dpy, win, True, type == KeyPress ? KeyPressMask : KeyReleaseMask,
                   reinterpret_cast<XEvent*>(&e));
        XFlush(dpy);
        usleep(40000);
      }
    }
    usleep(useconds_t(s.ms) * 1000);
  }
  XCloseDisplay(dpy);
}

// The regular files of a folder that are no program and no hidden file,
// by name: what a run saved, or left as it was.
std::map<std::string, std::string> savedFiles(const std::string& dir) {
  std::map<std::string, std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) {
    const std::string name = e.path().filename();
    struct stat st;
    if (name[0] == '.' || lstat(e.path().c_str(), &st) != 0 || !S_ISREG(st.st_mode) || (st.st_mode & 0111))
      continue;
    out[name] = kxtest::readFile(e.path());
  }
  return out;
}

std::vector<std::string> replaysIn(const std::string& dir) {
  std::vector<std::string> out;
  if (!fs::is_directory(dir)) return out;
  for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename());
  return out;
}

kxtest::Outcome runReplay(const std::string& mode, const std::string& file, const std::string& cwd,
                          std::map<std::string, std::string> env = {}) {
  kxtest::Command c;
  c.exe = kKxbowls;
  c.args = {mode, file};
  c.dir = cwd;
  c.env = std::move(env);
  c.env["KX_VIDEO"] = "none";
  c.timeLimitSeconds = 240;
  return kxtest::run(c);
}

// Plays `strokes` in a window of its own on the real clock in `game` (with
// its snapshots and sound log), then replays the replay it left on the
// virtual clock and holds the two runs to the same bytes: the final
// snapshot, the sound log and every saved file. Gives the replay's text.
std::string playAndReplay(const kxtest::GameFolder& game, const std::vector<Stroke>& strokes) {
  kxtest::Xvfb x("1024x768x24");
  if (x.display.empty()) return {};
  fs::create_directory(game / "snaps");
  fs::create_directory(game / "config");
  kxtest::Command c;
  c.exe = game / "kxbowls";
  c.dir = game.dir();
  c.env = {{"DISPLAY", x.display},          {"SDL_VIDEODRIVER", ""},
           {"KX_CLOCK", "real"},            {"KX_SNAPDIR", game / "snaps"},
           {"KX_SOUNDLOG", game / "sound.log"}, {"XDG_CONFIG_HOME", game / "config"},
           {"SDL_AUDIODRIVER", "dummy"},
           {"ASAN_OPTIONS", "detect_leaks=0"}};  // the X and D-Bus client libraries keep theirs
  c.timeLimitSeconds = 120;
  {
    kxtest::Running run(c);
    play(x.display, strokes);
    kxtest::Outcome played = run.finish(60);
    EXPECT_EQ(played.status(), 0) << kxtest::describe(played);
  }

  std::vector<std::string> replays = replaysIn(game / "replays");
  EXPECT_EQ(replays.size(), 1u);
  if (replays.size() != 1) return {};
  const std::string file = game / ("replays/" + replays[0]);
  const std::string text = kxtest::readFile(file);
  // Named by the date and the player, a few kilobytes, with its end.
  EXPECT_EQ(replays[0].size(), std::string("2000-01-01-120000-Player.kxr").size()) << replays[0];
  EXPECT_LT(text.size(), 16000u);
  EXPECT_NE(text.find("\nend "), std::string::npos) << text;

  kxtest::TempFolder again("replay-again");
  fs::create_directory(again / "snaps");
  kxtest::Outcome replayed = runReplay("--replay", file, again.dir(),
                                       {{"KX_SNAPDIR", again / "snaps"},
                                        {"KX_SOUNDLOG", again / "sound.log"},
                                        {"KX_REPLAY_FOLDER", again / "game"}});
  EXPECT_EQ(replayed.status(), 0) << kxtest::describe(replayed) << replayed.stdoutText << text;
  EXPECT_NE(replayed.stdoutText.find("ran clean"), std::string::npos) << replayed.stdoutText;
  for (const std::string snap : {"final.txt", "final.0.png", "final.1.png"})
    EXPECT_EQ(kxtest::readFile(again / ("snaps/" + snap)), kxtest::readFile(game / ("snaps/" + snap))) << snap;
  EXPECT_EQ(kxtest::readFile(again / "sound.log"), kxtest::readFile(game / "sound.log"));
  std::map<std::string, std::string> saved = savedFiles(game.dir());
  saved.erase("sound.log");
  EXPECT_EQ(savedFiles(again / "game"), saved);

  kxtest::Outcome verified = runReplay("--verify", file, again.dir());
  EXPECT_EQ(verified.status(), 0) << kxtest::describe(verified);
  EXPECT_NE(verified.stdoutText.find("the replay ran clean to its end"), std::string::npos)
      << verified.stdoutText;
  // Nothing of the replays was left in the player's folder.
  EXPECT_EQ(replaysIn(game / "replays").size(), 1u);
  EXPECT_EQ(savedFiles(game.dir()).size(), saved.size() + 1);
  return text;
}

// A game played through window keys: kxdetail's picture left with the
// space bar, a shift key, the sound switched on in the settings editor
// (keys that companions take while the game waits for them), two players,
// the aim moved with a held key, a bowl delivered with sound, and the game
// left with Esc and the space bar.
TEST(Replay, AGamePlayedInAWindowReplaysByteForByte) {
  kxtest::GameFolder game("replay-played", kxtest::distFiles());
  const std::string text = playAndReplay(game, {{NoSymbol, 800},
                                                {XK_space, 3000},
                                                {XK_Shift_L, 300, true},
                                                {XK_F2, 2500},
                                                {XK_Up, 150},
                                                {XK_Up, 150},
                                                {XK_Up, 150},
                                                {XK_Up, 150},
                                                {XK_Return, 400},
                                                {XK_1, 300},
                                                {XK_Return, 400},
                                                {XK_space, 300},
                                                {XK_Return, 2500},
                                                {XK_apostrophe, 500},
                                                {XK_Left, 300, false, 6},
                                                {XK_Up, 2000},
                                                {XK_Up, 6000},
                                                {XK_Escape, 400},
                                                {XK_space, 0}});
  if (text.empty() && !HasFailure()) GTEST_SKIP() << "Xvfb is not installed or did not start";
  for (const char* line : {" key space\n", " flags 2\n", " key f2\n", " key 1\n", " key '\n",
                           " key left repeat\n", " key up\n", " key esc\n"})
    EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
  EXPECT_NE(kxtest::readFile(game / "sound.log").size(), 0u);
}

// The window closed while a companion (the settings editor) has it: the
// close is an input like a key, and the game's exit after it replays too.
TEST(Replay, AGameClosedWhileACompanionRunsReplaysByteForByte) {
  kxtest::GameFolder game("replay-closed", kxtest::distFiles());
  const std::string text = playAndReplay(game, {{NoSymbol, 800},
                                                {XK_space, 3000},
                                                {XK_F2, 2500},
                                                {XK_Down, 300},
                                                {NoSymbol, 2000, false, 0, true}});
  if (text.empty() && !HasFailure()) GTEST_SKIP() << "Xvfb is not installed or did not start";
  EXPECT_NE(text.find(" close\n"), std::string::npos) << text;
}

// A head and inputs that the game accepts; cases below change one part.
std::string header(const std::string& extra = {}) {
  return "replay 1\nedition kxbowls\nversion 1.0.0\ndate 01-05-2027\nclockstart 04:15:36\n"
         "seed 7\n" + extra;
}

TEST(Replay, DamagedHostileAndForeignFilesAreRefusedInOneLine) {
  kxtest::TempFolder dir("replay-hostile");
  fs::create_directory(dir / "afolder");
  struct Case {
    const char* what;
    std::string text;   // the file's content; empty: the file is the folder
    const char* said;   // in the one line on stderr
  } cases[] = {
      {"an empty file", "\n", "no \"replay 1\" line"},
      {"another format", "replay 2\n", "a replay format this game does not know"},
      {"no replay at all", "wait 5\nkey space\n", "not a replay"},
      {"cut in its header", "replay 1\nedition kxbowls\nversion 1.0.0\nda", "unknown command"},
      {"no seed", "replay 1\nedition kxbowls\nversion 1.0.0\ndate 01-05-2027\nclockstart 04:15:36\n",
       "no seed line"},
      {"another edition", "replay 1\nedition kxfoo\n", "edition is neither"},
      {"another version", header("end 10 0\n").replace(header().find("1.0.0"), 5, "0.9.1"),
       "made by version 0.9.1"},
      {"a path up", header("file ../../KXMENU.CFG 41\n"), "names no file of the player's"},
      {"a path elsewhere", header("file /tmp/kx-evil 41\n"), "names no file of the player's"},
      {"a file of the game", header("file kxbowls 41\n"), "names no file of the player's"},
      {"a file given twice", header("file KXPLAYER.ID 41\nfile kxplayer.id 42\n"), "given twice"},
      {"bad hex", header("file KXPLAYER.ID 4g\n"), "not in hex"},
      {"inputs out of order", header("at 50 key a\nat 40 key b\n"), "out of order"},
      {"a skip back", header("at 50 skip 20\n"), "skip needs a later frame"},
      {"an unknown key", header("at 50 key shift\n"), "unknown key name"},
      {"a huge frame", header("at 99999999999999999999 key a\n"), "at needs a frame"},
      {"a character 0", header("at 5 char 0\n"), "char needs a number 1 to 255"},
      {"a control character", header("player A\x01" "B\n"), "a control character"},
      {"after its end", header("end 10 0\nat 20 key a\n"), "after the end"},
      {"a folder", "", "not a regular file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string path = dir / "afolder";
    if (!c.text.empty()) {
      path = dir / "case.kxr";
      dir.write("case.kxr", c.text);
    }
    kxtest::Outcome o = runReplay("--verify", path, dir.dir());
    EXPECT_EQ(o.status(), 2) << kxtest::describe(o);
    EXPECT_NE(o.stderrText.find(c.said), std::string::npos) << o.stderrText;
    EXPECT_EQ(std::count(o.stderrText.begin(), o.stderrText.end(), '\n'), 1) << o.stderrText;
    EXPECT_FALSE(fs::exists("/tmp/kx-evil"));
  }
}

// Replays that parse but do not run to their recorded end: each is run,
// closed or given up in bounded time, and said not clean, status 1.
TEST(Replay, AReplayThatDoesNotRunToItsEndIsNotClean) {
  kxtest::TempFolder dir("replay-unclean");
  struct Case {
    const char* what;
    std::string text;
    const char* said;
  } cases[] = {
      {"no end line (a game cut short)", header("at 300 close\n"), "has no end"},
      {"an end long after the close", header("at 300 close\nend 2000 0\n"), "recorded at 2000"},
      {"no close before the end", header("end 400 0\n"), "went on past the recorded end"},
      {"keys after the game ended", header("at 300 close\nat 900000 key a\nend 900000 0\n"),
       "before its recorded inputs"},
      {"another result", header("at 300 close\nnote 200 end 7 0\nend 300 0\n"), "another result"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dir.write("case.kxr", c.text);
    kxtest::Outcome o = runReplay("--verify", dir / "case.kxr", dir.dir());
    EXPECT_EQ(o.status(), 1) << kxtest::describe(o) << o.stdoutText;
    EXPECT_NE(o.stdoutText.find("did not run clean"), std::string::npos) << o.stdoutText;
    EXPECT_NE(o.stdoutText.find(c.said), std::string::npos) << o.stdoutText;
  }
}

}  // namespace

namespace {

// A game on the real clock, closed by a signal after a second.
kxtest::Outcome playBriefly(const kxtest::GameFolder& game, std::map<std::string, std::string> env) {
  kxtest::Command c;
  c.exe = game / "kxbowls";
  c.dir = game.dir();
  c.env = std::move(env);
  c.env["KX_VIDEO"] = "none";
  c.timeLimitSeconds = 60;
  kxtest::Running run(c);
  usleep(1000000);
  kill(run.pid(), SIGTERM);
  return run.finish(30);
}

// The last 200 replays are kept: the oldest go, but never one the player
// named keep-; and a run driven by a key script records nothing.
TEST(Replay, TheLast200AreKeptAndThoseMarkedKeepStay) {
  kxtest::GameFolder game("replay-kept", kxtest::distFiles());
  fs::create_directory(game / "replays");
  for (int i = 0; i < 200; ++i) {
    char name[64];
    std::snprintf(name, sizeof name, "replays/2000-01-01-%06d-Player.kxr", i);
    game.write(name, "old");
  }
  game.write("replays/keep-1999-12-31-000000-Player.kxr", "kept");
  kxtest::Outcome o = playBriefly(game, {{"KX_CLOCK", "real"}});
  ASSERT_EQ(o.status(), 0) << kxtest::describe(o);
  std::vector<std::string> names = replaysIn(game / "replays");
  std::sort(names.begin(), names.end());
  ASSERT_EQ(names.size(), 201u);
  EXPECT_EQ(names[0], "2000-01-01-000001-Player.kxr");  // the oldest went, and only it
  EXPECT_EQ(names[200], "keep-1999-12-31-000000-Player.kxr");
  const std::string mine = game / ("replays/" + names[199]);
  EXPECT_EQ(kxtest::readFile(mine).rfind("# K-X Lawn Bowls replay", 0), 0u) << names[199];
  kxtest::Outcome verified = runReplay("--verify", mine, game.dir());
  EXPECT_EQ(verified.status(), 0) << kxtest::describe(verified) << verified.stdoutText;

  kxtest::GameFolder scripted("replay-scripted", kxtest::distFiles());
  scripted.write("keys.txt", "wait 300\n");
  o = playBriefly(scripted, {{"KX_CLOCK", "real"}, {"KX_KEYS", scripted / "keys.txt"}});
  EXPECT_EQ(o.status(), 0) << kxtest::describe(o);
  EXPECT_FALSE(fs::exists(scripted / "replays"));
  kxtest::GameFolder off("replay-off", kxtest::distFiles());
  o = playBriefly(off, {{"KX_CLOCK", "real"}, {"KX_RECORD", "0"}});
  EXPECT_EQ(o.status(), 0) << kxtest::describe(o);
  EXPECT_FALSE(fs::exists(off / "replays"));
}

}  // namespace
