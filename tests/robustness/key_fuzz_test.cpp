// Random key scripts against kxbowls, kxmenu and kxhelp for a long stretch
// of virtual time: every key name, bursts of keys and typed text, held
// shift states, waits. Each run must end cleanly (no crash, no hang) when the
// script ends with ESC, and leave settings files that still read. Runs of one
// program follow each other: the next starts from the files the last left,
// so settings that random keys have changed are played with too.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <random>

#include "tests/robustness/robust_support.h"

using namespace robust;

namespace {

const char* const kNamedKeys[] = {"esc",  "enter", "tab",  "backspace", "space", "up",  "down", "left",
                                  "right", "home", "end",  "pgup",      "pgdn",  "ins", "del",  "f1",
                                  "f2",   "f3",    "f4",   "f5",        "f6",    "f7",  "f8",   "f9",
                                  "f10",  "f11",   "f12"};
constexpr int kNamedCount = sizeof kNamedKeys / sizeof kNamedKeys[0];
// Shift-state bytes a player may hold: shifts, Ctrl, Alt, the locks.
const int kHeldStates[] = {0, 1, 2, 3, 4, 8, 12, 16, 32, 64, 66, 128};

// A progress mark every so many frames of script time: the last one written
// tells how far a run got before the program ended by itself.
constexpr long kMarkEvery = 1000;

struct Target {
  std::string program;
  // The game's exit prompt ends the game on the space bar: there a random
  // ESC is followed by another key, so that the fuzz goes on.
  bool escOpensExitPrompt = false;
  // Keys that end the program: sent only now and then, so that a run goes
  // on long enough to reach the screens behind the others.
  std::vector<std::string> leavingKeys;
  // The help pages leave after the last one: keys that page back are sent
  // this often (percent of all keys), and typed text stays short.
  std::vector<std::string> backKeys;
  int backShare = 0;
  int longestText = 70;
  // Percent of the script lines: one key, a burst of keys, typed text, a
  // wait; the rest change the shift state. Of the waits, longWaits percent
  // last 500 to 4000 frames.
  int keyShare = 45, burstShare = 13, typeShare = 14, waitShare = 18;
  int longWaits = 10;
  std::string ending;  // leaves from wherever the keys have led
  long framesPerRun = 0;
  long framesInAll = 0;
  int maxRuns = 0;
};

struct Script {
  std::string text;
  long frames = 0;  // at least this many frames pass while it runs
  std::vector<long> marks;  // script frames at progress mark 1, 2, ...
};

std::string anyKeyName(std::mt19937& rng) {
  std::uniform_int_distribution<int> pick(0, kNamedCount + 93);
  int k = pick(rng);
  if (k < kNamedCount) return kNamedKeys[k];
  return std::string(1, static_cast<char>(33 + k - kNamedCount));  // '!' .. '~'
}

Script makeScript(const Target& t, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> percent(0, 99);
  std::uniform_int_distribution<int> permille(0, 999);
  auto leaves = [&t](const std::string& k) {
    return std::find(t.leavingKeys.begin(), t.leavingKeys.end(), k) != t.leavingKeys.end();
  };
  auto randomKeyName = [&]() {
    if (percent(rng) < t.backShare)
      return t.backKeys[std::uniform_int_distribution<size_t>(0, t.backKeys.size() - 1)(rng)];
    for (;;) {
      std::string k = anyKeyName(rng);
      if (!leaves(k) || permille(rng) == 0) return k;
    }
  };
  Script s;
  auto add = [&s](const std::string& line, long frames) {
    s.text += line + "\n";
    long before = s.frames;
    s.frames += frames;
    if (s.frames / kMarkEvery > before / kMarkEvery) {
      s.marks.push_back(s.frames);
      s.text += "snap mark" + std::to_string(s.marks.size()) + "\n";
    }
  };
  auto key = [&](const std::string& name) {
    if (t.escOpensExitPrompt && name == "esc") {
      std::string next;  // the space bar here would be the player's exit
      do next = randomKeyName();
      while (next == "esc" || next == "space");
      add("key esc " + next, 2);
      return;
    }
    add("key " + name, 1);
  };
  while (s.frames < t.framesPerRun) {
    int p = percent(rng);
    if ((p -= t.keyShare) < 0) {
      key(randomKeyName());
    } else if ((p -= t.burstShare) < 0) {
      int n = std::uniform_int_distribution<int>(5, 40)(rng);
      for (int i = 0; i < n; ++i) key(randomKeyName());
    } else if ((p -= t.typeShare) < 0) {
      int n = std::uniform_int_distribution<int>(1, t.longestText)(rng);
      std::string text;
      for (int i = 0; i < n; ++i) {
        char c;
        do c = static_cast<char>(std::uniform_int_distribution<int>(32, 126)(rng));
        while (leaves(c == ' ' ? "space" : std::string(1, c)) && permille(rng) != 0);
        text += c;
      }
      // one blank parts the command from its text: the text starts with none
      if (text[0] == ' ') text[0] = '_';
      add("type " + text, n);
    } else if ((p -= t.waitShare) < 0) {
      int n = percent(rng) >= t.longWaits ? std::uniform_int_distribution<int>(1, 120)(rng)
                                          : std::uniform_int_distribution<int>(500, 4000)(rng);
      add("wait " + std::to_string(n), n);
    } else {
      int f = percent(rng) < 70 ? kHeldStates[std::uniform_int_distribution<int>(0, 11)(rng)]
                                : std::uniform_int_distribution<int>(0, 255)(rng);
      add("flags " + std::to_string(f), 0);
    }
  }
  s.text += "snap fuzzed\n" + t.ending;
  return s;
}

// How many frames of its script a run got through.
long framesReached(const GameFolder& d, const Script& s) {
  if (d.exists("fuzzed.txt")) return s.frames;
  size_t mark = 0;
  while (mark < s.marks.size() && d.exists("mark" + std::to_string(mark + 1) + ".txt")) ++mark;
  return mark == 0 ? 0 : s.marks[mark - 1];
}

// The settings files a run leaves must still be read by the programs.
void expectReadableFiles(const GameFolder& d, const std::string& what) {
  std::string error;
  if (d.exists("KXMENU.CFG")) {
    EXPECT_TRUE(settingsDecode(d, error)) << what << ": KXMENU.CFG: " << error;
  }
  EXPECT_TRUE(checkWorldText(d.read("kx-world.txt"), error)) << what << ": " << error;
  EXPECT_TRUE(checkPlayerText(d.read("KXPLAYER.ID"), error)) << what << ": " << error;
  if (d.exists("KXMENU.TMP")) {
    EXPECT_TRUE(checkHandOffText(d.read("KXMENU.TMP"), error)) << what << ": KXMENU.TMP: " << error;
  }
  // and kxmenu takes them: its editor comes up
  if (!d.exists("KXMENU.TMP")) d.write("KXMENU.TMP", plainHandOff());
  Launch menu;
  menu.keys = "waitfor GAME-SETTINGS\nsnap editor\nkey esc\n";
  Outcome o = runProgram(d, "kxmenu", menu);
  EXPECT_EQ(o.exitStatus, 0) << what << ": kxmenu on the files left: " << describe(o);
  EXPECT_TRUE(snapshotShows(d, "editor", "GAME-SETTINGS")) << what << ": kxmenu did not show its editor";
}

// KX_FUZZ_SCALE=N runs N times as long, for a search beyond the test suite.
long fuzzScale() {
  const char* v = std::getenv("KX_FUZZ_SCALE");
  return v && std::atol(v) > 0 ? std::atol(v) : 1;
}

void fuzz(const Target& t, const std::vector<std::string>& files) {
  long frames = 0;
  int runs = 0;
  const long framesInAll = t.framesInAll * fuzzScale();
  const long maxRuns = t.maxRuns * fuzzScale();
  std::unique_ptr<GameFolder> last;
  for (unsigned seed = 1; frames < framesInAll && runs < maxRuns; ++seed, ++runs) {
    auto d = std::make_unique<GameFolder>("fuzz-" + t.program, files);
    if (last) {
      for (const char* f : {"KXMENU.CFG", "kx-world.txt", "KXPLAYER.ID"}) d->takeFrom(*last, f);
    }
    if (t.program == "kxmenu") {
      // what the last run saved, as the game would hand it back
      if (last && last->exists("KXMENU.TMP")) d->takeFrom(*last, "KXMENU.TMP");
      else d->write("KXMENU.TMP", plainHandOff());
    }
    Script s = makeScript(t, seed);
    Launch r;
    r.keys = s.text;
    r.seed = seed;
    r.timeLimitSeconds = 150;
    std::string cfgBefore = d->exists("KXMENU.CFG") ? d->read("KXMENU.CFG") : "";
    Outcome o = runProgram(*d, t.program, r);
    d->write("fuzz-keys.txt", s.text);
    std::string what = t.program + " seed " + std::to_string(seed) + " (script in " + d->path("fuzz-keys.txt") + ")";
    EXPECT_FALSE(o.timedOut) << what << ": hangs";
    EXPECT_EQ(o.exitStatus, 0) << what << ": " << describe(o);
    EXPECT_FALSE(d->exists("stillrunning.txt")) << what << ": did not leave on ESC";
    // the game took the settings the last run saved
    EXPECT_FALSE(d->exists("KXMENU.BAD")) << what << ": the settings the last run saved were thrown away";
    long reached = framesReached(*d, s);
    frames += reached;
    if (t.program == "kxhelp") {
      EXPECT_EQ(d->read("KXMENU.CFG"), cfgBefore) << what << ": the help pages changed the settings";
    }
    // kept for the next run before the check below rewrites KXMENU.TMP
    auto keep = std::make_unique<GameFolder>("fuzz-kept", std::vector<std::string>{});
    for (const char* f : {"KXMENU.CFG", "kx-world.txt", "KXPLAYER.ID", "KXMENU.TMP"}) keep->takeFrom(*d, f);
    expectReadableFiles(*d, what);
    if (testing::Test::HasFailure()) return;
    last = std::move(keep);
    std::printf("%s seed %u: %ld of %ld frames, %.1f s\n", t.program.c_str(), seed, reached, s.frames, o.seconds);
  }
  std::printf("%s: %d runs, %ld frames of random keys\n", t.program.c_str(), runs, frames);
  EXPECT_GE(frames, framesInAll) << t.program << " ended early in too many runs to cover " << framesInAll << " frames";
}

// Whatever state the keys left: each ESC leaves one level, and the last
// pause shows whether the program is still there.
const std::string kCompanionEnding =
    "flags 0\nkey esc\nwait 70\nkey esc\nwait 70\nkey esc\nwait 70\nkey esc\nwait 700\nsnap stillrunning\n";

}  // namespace

TEST(KeyFuzz, HelpPagesSurviveRandomKeys) {
  Target t;
  t.program = "kxhelp";
  t.leavingKeys = {"esc"};
  t.backKeys = {"home", "pgup", "up"};
  t.backShare = 50;
  t.longestText = 2;
  // a player reading the pages: mostly single keys and long pauses
  t.keyShare = 45;
  t.burstShare = 2;
  t.typeShare = 3;
  t.waitShare = 42;
  t.longWaits = 40;
  t.ending = kCompanionEnding;
  t.framesPerRun = 25000;
  t.framesInAll = 200000;
  t.maxRuns = 20;
  fuzz(t, menuFiles());
}

TEST(KeyFuzz, SettingsEditorSurvivesRandomKeys) {
  Target t;
  t.program = "kxmenu";
  // the space bar selects the save row, where ENTER saves and ends
  t.leavingKeys = {"esc", "K", "@", "space"};
  t.ending = kCompanionEnding;
  t.framesPerRun = 20000;
  t.framesInAll = 200000;
  t.maxRuns = 30;
  fuzz(t, menuFiles());
}

TEST(KeyFuzz, GameSurvivesRandomKeys) {
  Target t;
  t.program = "kxbowls";
  t.escOpensExitPrompt = true;
  // ENTER ends a line being typed in kxmenu, ESC leaves a companion or opens
  // the exit prompt, the space bar answers it; twice over in case the first
  // ESC only left a companion.
  t.ending = "flags 0\nkey enter\nwait 30\nkey esc\nwait 30\nkey space\nwait 70\n"
             "key enter\nwait 30\nkey esc\nwait 30\nkey space\nwait 70\n"
             "key esc\nwait 30\nkey space\nwait 700\nsnap stillrunning\n";
  t.framesPerRun = 25000;
  t.framesInAll = 200000;
  t.maxRuns = 14;
  fuzz(t, gameFiles());
}
