// Saves that a crash cannot tear. Each save chain (kxhelp packing the
// settings, kxmenu saving, kxmenu rating a won game, the game's exit) is run
// once without harm to learn the new files, then killed after its 1st, 2nd,
// 3rd ... write until a run gets through, and killed by SIGKILL at random
// moments. Every watched file must afterwards be byte for byte the old one
// or the new one, and the next start must work on what is left.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>

#include "help/codec.h"
#include "tests/robustness/robust_support.h"

using namespace robust;

namespace {

// The wind now below its limit: kxmenu saves both as the limit.
const std::string kWindyHandOff = kxtest::handOffText({{"wind_now", 0.3f}});
// Row 18, ENTER: KXMENU.TMP and KXPLAYER.ID.
const char* const kMenuSaveKeys = "waitfor GAME-SETTINGS\nkey space\nkey enter\n";

// Line ends the save does not keep, so that the new file always differs.
const char* const kOldPlayer = "Player\nAustralia\n";
const char* const kOldBest = "an older best\r\n";

enum class NextStart { Game, Menu };

struct Chain {
  std::string name;
  std::vector<std::string> files;                // from dist/
  std::function<void(const GameFolder&)> prepare;  // the old state
  std::string program;
  Launch run;
  // Hook variables, in the order the chain writes: the program's own, then
  // kxhelp's pack for the game (its companions are wrapped for that).
  std::vector<std::string> hooks;
  std::vector<std::string> watched;   // each old or new after any kill
  // Of those, the ones read and deleted at start: before the new one they
  // may also be missing.
  std::vector<std::string> consumed;
  std::vector<std::string> changing;  // of those, the ones the save changes
  NextStart next;
};

std::vector<Chain> chains() {
  auto menuOld = [](const std::string& handOff) {
    return [handOff](const GameFolder& d) {
      d.write("KXMENU.TMP", handOff);
      d.write("KXPLAYER.ID", kOldPlayer);
      d.write("kx-best.txt", kOldBest);
    };
  };
  std::vector<Chain> list;
  Chain pack;
  pack.name = "kxhelp-pack";
  pack.files = gameFiles();
  pack.prepare = [](const GameFolder& d) { d.write("KXMENU.TMP", kGoingOnHandOff); };
  pack.program = "kxhelp";
  pack.run.args = {kxtest::packTail()};
  pack.hooks = {"KX_CRASH_AFTER_WRITES"};
  pack.watched = {"KXMENU.CFG"};
  pack.changing = {"KXMENU.CFG"};
  pack.next = NextStart::Game;
  list.push_back(pack);

  Chain save;
  save.name = "kxmenu-save";
  save.files = menuFiles();
  save.prepare = menuOld(kWindyHandOff);
  save.program = "kxmenu";
  save.run.keys = kMenuSaveKeys;
  save.hooks = {"KX_CRASH_AFTER_WRITES"};
  save.watched = {"KXMENU.TMP", "KXPLAYER.ID", "kx-world.txt", "kx-best.txt"};
  save.consumed = {"KXMENU.TMP"};
  save.changing = {"KXMENU.TMP", "KXPLAYER.ID"};
  save.next = NextStart::Menu;
  list.push_back(save);

  Chain rate = save;
  rate.name = "kxmenu-rating";
  rate.prepare = menuOld(kWonHandOff);
  rate.run.keys = kRateKeys;
  rate.changing = rate.watched;
  list.push_back(rate);

  Chain game;
  game.name = "kxbowls-exit";
  game.files = gameFiles();
  game.prepare = [](const GameFolder&) {};
  game.program = "kxbowls";
  game.run.keys = kGameExitKeys;
  game.hooks = {"KX_CRASH_AFTER_WRITES", "KX_PACK_CRASH"};
  game.watched = {"KXMENU.CFG", "kx-world.txt", "KXPLAYER.ID"};
  game.changing = {"KXMENU.CFG"};
  game.next = NextStart::Game;
  list.push_back(game);
  return list;
}

// The start of a game that goes on from saved settings, with kxhelp's
// unpack killed after each of its writes.
Chain gameStartChain() {
  Chain start;
  start.name = "kxbowls-start";
  start.files = gameFiles();
  start.prepare = [](const GameFolder& d) {
    d.write("KXMENU.TMP", kGoingOnHandOff);
    Launch pack;
    pack.args = {kxtest::packTail()};
    runProgram(d, "kxhelp", pack);
    d.remove("KXMENU.TMP");
  };
  start.program = "kxbowls";
  // no waiting for the status line: a notice may stand in its place
  start.run.keys = "wait 5\nkey space\nwait 400\nkey esc\nwait 5\nkey space\n";
  start.hooks = {"KX_UNPACK_CRASH"};
  start.watched = {"KXMENU.CFG"};
  start.changing = {"KXMENU.CFG"};
  start.next = NextStart::Game;
  return start;
}

// The watched files after a run; a missing file has no entry.
struct Files {
  std::map<std::string, std::string> bytes;
};

Files watchedFiles(const Chain& c, const GameFolder& d) {
  Files f;
  for (const std::string& name : c.watched)
    if (d.exists(name)) f.bytes[name] = d.read(name);
  return f;
}

// Whether a watched file is the same in both, a missing file included.
bool sameFile(const std::string& name, const Files& a, const Files& b) {
  auto x = a.bytes.find(name), y = b.bytes.find(name);
  if (x == a.bytes.end() || y == b.bytes.end()) return x == a.bytes.end() && y == b.bytes.end();
  return x->second == y->second;
}

// "old", "new" or "TORN" for one file.
std::string stateOf(const std::string& name, const Files& now, const Files& before, const Files& after) {
  if (sameFile(name, now, before)) return "old";
  if (sameFile(name, now, after)) return "new";
  return "TORN";
}

// A file for a message: the packed settings unpacked, bytes other than
// printable ASCII escaped, a long file cut short.
std::string showBytes(const Files& f, const std::string& name) {
  auto it = f.bytes.find(name);
  if (it == f.bytes.end()) return "(no file)";
  std::string text = it->second;
  std::string shown = name == "KXMENU.CFG" ? "(unpacked) " : "";
  if (name == "KXMENU.CFG") {
    CodecRun run;
    std::string plain;
    size_t pos = 0;
    for (size_t lf; (lf = text.find("\r\n", pos)) != std::string::npos; pos = lf + 2)
      plain += codeLine(std::string_view(text).substr(pos, lf - pos), run, CodecDirection::Decode) + "\r\n";
    text = plain + text.substr(pos);
  }
  for (size_t i = 0; i < text.size() && i < 400; ++i) {
    unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == '\n') shown += "\\n";
    else if (c == '\r') shown += "\\r";
    else if (c >= 32 && c < 127) shown += static_cast<char>(c);
    else shown += "\\x" + std::string(1, "0123456789abcdef"[c >> 4]) + "0123456789abcdef"[c & 15];
  }
  if (text.size() > 400) shown += "...";
  return shown + " (" + std::to_string(it->second.size()) + " bytes)";
}

// A killed save's temporary file without the part that is new each time:
// ".kx-world.txt.Xy12Ab.tmp" is ".kx-world.txt.*.tmp", one kind of leftover.
std::string kindOfLeftover(const std::string& name) {
  const size_t unique = 6, tail = unique + 4;
  if (name.size() > tail + 1 && name.compare(name.size() - 4, 4, ".tmp") == 0 && name[name.size() - tail - 1] == '.')
    return name.substr(0, name.size() - tail) + "*.tmp";
  return name;
}

// Whether the run's hook killed the process it was meant for.
bool killedBy(const std::string& hook, const Outcome& o, const GameFolder& d) {
  if (hook == "KX_PACK_CRASH") return d.read("children.log").find("kxhelp " + kxtest::packTail() + " 137") != std::string::npos;
  if (hook == "KX_UNPACK_CRASH") return d.read("children.log").find("kxhelp " + kxtest::unpackTail() + " 137") != std::string::npos;
  return o.killedBySigkill();
}

class ChainRunner {
 public:
  explicit ChainRunner(const Chain& c) : c_(c) {}

  // The game's hooks reach into kxhelp, through the companions' wrappers.
  bool wrapped() const { return c_.program == "kxbowls"; }

  // A fresh folder in the old state.
  std::unique_ptr<GameFolder> oldFolder(bool wrapped) const {
    auto d = std::make_unique<GameFolder>(c_.name, c_.files);
    c_.prepare(*d);
    if (wrapped) wrapCompanions(*d);
    return d;
  }

  // The old files and, from a run without the hook, the new ones.
  void learn() {
    auto d = oldFolder(false);
    before_ = watchedFiles(c_, *d);
    Outcome o = runProgram(*d, c_.program, c_.run);
    ASSERT_EQ(o.exitStatus, 0) << c_.name << ": " << describe(o);
    after_ = watchedFiles(c_, *d);
    cleanSeconds_ = o.seconds;
    // The premise of every later comparison: the same run saves the same bytes.
    auto again = oldFolder(wrapped());
    ASSERT_EQ(runProgram(*again, c_.program, c_.run).exitStatus, 0);
    for (const std::string& name : c_.watched)
      ASSERT_TRUE(sameFile(name, watchedFiles(c_, *again), after_))
          << c_.name << ": " << name << " differs between two runs without the hook";
    for (const std::string& name : c_.changing)
      ASSERT_FALSE(sameFile(name, before_, after_)) << c_.name << ": " << name << " is not saved";
    std::string error;
    if (after_.bytes.count("kx-world.txt")) {
      EXPECT_TRUE(checkWorldText(after_.bytes["kx-world.txt"], error)) << error;
    }
    if (after_.bytes.count("KXPLAYER.ID")) {
      EXPECT_TRUE(checkPlayerText(after_.bytes["KXPLAYER.ID"], error)) << error;
    }
    if (after_.bytes.count("KXMENU.TMP")) {
      EXPECT_TRUE(checkHandOffText(after_.bytes["KXMENU.TMP"], error)) << error;
    }
  }

  // Every watched file old or new; the next start once per kind of leftover.
  // Returns the states, e.g. "KXMENU.CFG=old KXPLAYER.ID=new".
  std::string check(const GameFolder& d, const std::string& how) {
    Files now = watchedFiles(c_, d);
    std::string states;
    for (const std::string& name : c_.watched) {
      std::string s = stateOf(name, now, before_, after_);
      bool isConsumed = std::find(c_.consumed.begin(), c_.consumed.end(), name) != c_.consumed.end();
      if (s == "TORN" && isConsumed && !now.bytes.count(name)) s = "read";
      EXPECT_NE(s, "TORN") << c_.name << ", " << how << ": " << name << " is neither the old nor the new file: "
                           << showBytes(now, name) << "\nold: " << showBytes(before_, name)
                           << "\nnew: " << showBytes(after_, name);
      states += name + "=" + s + " ";
    }
    // What the next start finds: the watched files and whatever a killed
    // save left beside them.
    std::string leftovers = d.exists("KXMENU.TMP") ? "KXMENU.TMP " : "";
    for (const std::string& h : d.hiddenFiles()) leftovers += kindOfLeftover(h) + " ";
    if (startsChecked_.insert(states + "| " + leftovers).second) nextStart(d, how + " (" + states + leftovers + ")");
    return states;
  }

  void nextStart(const GameFolder& d, const std::string& how) {
    ++nextStarts_;
    if (c_.next == NextStart::Game) {
      Launch start;
      start.keys = "wait 5\nkey space\nwaitfor Press [ F1 ]\nsnap started\nkey esc\nwait 5\nkey space\n";
      Outcome o = runProgram(d, "kxbowls", start);
      EXPECT_EQ(o.exitStatus, 0) << c_.name << ", next start after " << how << ": " << describe(o);
      EXPECT_TRUE(snapshotShows(d, "started", "Press [ F1 ]")) << c_.name << ": no status line after " << how;
      EXPECT_FALSE(d.exists("KXMENU.BAD")) << c_.name << ": the settings were thrown away after " << how;
      // and what that run saved unpacks into settings kxmenu takes
      std::string error;
      EXPECT_TRUE(settingsDecode(d, error)) << c_.name << ", after the next start: " << error;
      menuStarts(d, how);
    } else {
      // The game hands over its own settings unless kxmenu has just saved.
      if (stateOf("KXMENU.TMP", watchedFiles(c_, d), before_, after_) != "new") d.write("KXMENU.TMP", plainHandOff());
      menuStarts(d, how);
    }
  }

  // kxmenu shows its editor and the world list.
  void menuStarts(const GameFolder& d, const std::string& how) {
    Launch start;
    start.keys = "waitfor GAME-SETTINGS\nsnap editor\nkey w\nwaitfor KX-BOWL WORLD RANKING\nsnap ranking\n"
                 "key space\nwait 5\nkey esc\n";
    Outcome o = runProgram(d, "kxmenu", start);
    EXPECT_EQ(o.exitStatus, 0) << c_.name << ", kxmenu after " << how << ": " << describe(o);
    EXPECT_TRUE(snapshotShows(d, "editor", "GAME-SETTINGS")) << c_.name << ": no editor after " << how;
    EXPECT_TRUE(snapshotShows(d, "ranking", "Top 9 Players")) << c_.name << ": no world list after " << how;
  }

  // Kill after the 1st, 2nd, ... write of each stage until one gets through.
  int killAtEveryWrite() {
    int killPoints = 0;
    std::map<std::string, bool> seenNew;  // once new, a file stays new
    for (size_t stage = 0; stage < c_.hooks.size(); ++stage) {
      for (int n = 1;; ++n) {
        if (n > 2000) {
          ADD_FAILURE() << c_.name << ": no end to the writes of " << c_.hooks[stage];
          return killPoints;
        }
        auto d = oldFolder(wrapped());
        Launch r = c_.run;
        r.env[c_.hooks[stage]] = std::to_string(n);
        Outcome o = runProgram(*d, c_.program, r);
        EXPECT_FALSE(o.timedOut) << c_.name << " " << c_.hooks[stage] << "=" << n;
        bool killed = killedBy(c_.hooks[stage], o, *d);
        if (!killed) {
          EXPECT_EQ(o.exitStatus, 0) << c_.name << " " << c_.hooks[stage] << "=" << n << ": " << describe(o);
          if (stage + 1 == c_.hooks.size()) {
            // through: exactly the new files
            Files now = watchedFiles(c_, *d);
            for (const std::string& name : c_.watched)
              EXPECT_TRUE(sameFile(name, now, after_))
                  << c_.name << ": " << name << " after the run past every kill point: " << showBytes(now, name)
                  << "\nnew: " << showBytes(after_, name);
          }
          break;
        }
        ++killPoints;
        std::string how = c_.hooks[stage] + "=" + std::to_string(n);
        std::string states = check(*d, how);
        for (const std::string& name : c_.watched) {
          bool isNew = states.find(name + "=new") != std::string::npos;
          EXPECT_FALSE(seenNew[name] && !isNew) << c_.name << ", " << how << ": " << name << " went back to the old file";
          if (isNew) seenNew[name] = true;
        }
      }
    }
    return killPoints;
  }

  // SIGKILL to the whole run at random moments of a clean run's length;
  // every other one late in it, where the saves are.
  std::map<std::string, int> killAtRandom(int runs, std::mt19937& rng) {
    std::map<std::string, int> seen;
    std::uniform_real_distribution<double> any(0.0, 1.1 * cleanSeconds_);
    std::uniform_real_distribution<double> late(0.6 * cleanSeconds_, 1.05 * cleanSeconds_);
    for (int i = 0; i < runs; ++i) {
      auto d = oldFolder(false);
      Launch r = c_.run;
      r.killAfterMicros = static_cast<long>((i % 2 ? late(rng) : any(rng)) * 1e6);
      runProgram(*d, c_.program, r);
      ++seen[check(*d, "SIGKILL after " + std::to_string(r.killAfterMicros) + " us")];
    }
    return seen;
  }

  int nextStarts() const { return nextStarts_; }

 private:
  const Chain& c_;
  Files before_, after_;
  double cleanSeconds_ = 0;
  std::set<std::string> startsChecked_;
  int nextStarts_ = 0;
};

}  // namespace

TEST(CrashSafeSaves, KilledAfterEveryWriteLeavesOldOrNewFiles) {
  for (const Chain& c : chains()) {
    SCOPED_TRACE(c.name);
    ChainRunner runner(c);
    runner.learn();
    if (testing::Test::HasFatalFailure()) return;
    int points = runner.killAtEveryWrite();
    // one kill point per write: at least two lines in every file saved
    EXPECT_GE(points, 2 * static_cast<int>(c.changing.size())) << c.name;
    std::printf("%s: %d kill points, %d next starts\n", c.name.c_str(), points, runner.nextStarts());
  }
}

TEST(CrashSafeSaves, KilledAtRandomMomentsLeavesOldOrNewFiles) {
  std::mt19937 rng(20240611);
  for (const Chain& c : chains()) {
    SCOPED_TRACE(c.name);
    ChainRunner runner(c);
    runner.learn();
    if (testing::Test::HasFatalFailure()) return;
    std::map<std::string, int> seen = runner.killAtRandom(26, rng);
    std::printf("%s, 26 random kills:\n", c.name.c_str());
    for (const auto& [states, count] : seen) std::printf("  %3d x %s\n", count, states.c_str());
  }
}

// kxhelp killed while it unpacks KXMENU.CFG at the start: a failed unpack
// is not a bad file. Taken for one, the intact file would go to KXMENU.BAD
// and the shipped settings be saved over it at exit (a second such start
// overwriting KXMENU.BAD too), and the player's settings, scores and
// ratings would be gone; the saved settings must stay the old or the new
// ones.
TEST(CrashSafeSaves, UnpackKilledAtStartKeepsTheSavedSettings) {
  Chain c = gameStartChain();
  ChainRunner runner(c);
  runner.learn();
  if (testing::Test::HasFatalFailure()) return;
  int points = runner.killAtEveryWrite();
  EXPECT_GE(points, 2);
  std::printf("%s: %d kill points, %d next starts\n", c.name.c_str(), points, runner.nextStarts());
}
