// Runs of the shipped programs for the robustness tests: each in a folder of
// its own made from dist/, headless on the virtual clock, in a process group
// of its own so that a kill reaches its children too, with a time limit that
// turns a hang into a failure.
#pragma once

#include <csignal>
#include <string>
#include <vector>

namespace robust {

// Files a kxbowls session needs beside the program.
std::vector<std::string> gameFiles();
// Files a kxmenu session needs.
std::vector<std::string> menuFiles();

class RunDir {
 public:
  // A new folder under /tmp holding `files` from dist/ (programs linked,
  // data copied, so that a save never reaches dist/).
  RunDir(const std::string& tag, const std::vector<std::string>& files);
  ~RunDir();  // removed; kept and named when the test failed or KX_KEEP_TEST_DIRS is set
  RunDir(const RunDir&) = delete;
  RunDir& operator=(const RunDir&) = delete;

  const std::string& dir() const { return dir_; }
  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  bool exists(const std::string& name) const;
  std::string read(const std::string& name) const;
  void write(const std::string& name, const std::string& bytes) const;
  void remove(const std::string& name) const;
  // The same file from another folder, or removed here when it has none.
  void takeFrom(const RunDir& other, const std::string& name) const;
  // Names of the folder's files that start with "." (unfinished saves).
  std::vector<std::string> hiddenFiles() const;

  // Every companion moved to real/ behind a small script that passes the
  // crash hook on only to kxhelp's pack or unpack, as KX_PACK_CRASH or
  // KX_UNPACK_CRASH ask, and notes "NAME TAIL STATUS" in children.log when
  // the companion ends.
  void wrapCompanions() const;

 private:
  std::string dir_;
};

struct Launch {
  std::vector<std::string> args;  // the command tail, one argument each
  std::string keys;               // key script; none when empty
  std::vector<std::string> env;   // "NAME=value" on top of the headless set
  std::string exe;                // a program elsewhere, run in the folder
  unsigned seed = 1;
  double timeLimitSeconds = 120;
  // When at least 0: the whole process group is killed (SIGKILL) this many
  // microseconds after the start.
  long killAfterMicros = -1;
};

struct Outcome {
  int exitStatus = -1;     // when it exited
  int signal = 0;          // when a signal ended it
  bool timedOut = false;   // stopped at the time limit
  double seconds = 0;      // real time from start to end
  std::string stderrText;  // what this run wrote to stderr
  bool killedBySigkill() const { return signal == SIGKILL; }
};

// Runs dir/program there: KX_VIDEO=none, KX_CLOCK=virtual, KX_SEED,
// SDL_AUDIODRIVER=dummy, snapshots into dir, no crash hook unless given.
Outcome runProgram(const RunDir& dir, const std::string& program, const Launch& run);

// "exit status N", "killed by signal N" or "timed out", the time and stderr, for messages.
std::string describe(const Outcome& o);

// Text cells of a snapshot's page 0 and 1, as rows of UTF-8 text; empty
// when the snapshot was not written.
std::vector<std::string> snapshotRows(const RunDir& dir, const std::string& name);
bool snapshotShows(const RunDir& dir, const std::string& name, const std::string& text);

// The items of a hand-off file: exactly two lines of numbers in write form,
// 11 and 22 of them; anything else is an error message.
bool checkHandOffText(const std::string& bytes, std::string& error);
// kx-world.txt as kxmenu reads it: 10 lines, then nine entries of four items.
bool checkWorldText(const std::string& bytes, std::string& error);
// KXPLAYER.ID: a name and a country.
bool checkPlayerText(const std::string& bytes, std::string& error);

// KXMENU.CFG unpacked by kxhelp "/ 315867" (KXMENU.TMP is replaced).
bool settingsDecode(const RunDir& dir, std::string& error);

// A kxmenu hand-off with the shipped settings, nothing pending.
std::string plainHandOff();

// A won tournament game against the computer, 21 to 10, waiting for its
// rating: kxmenu writes KXMENU.TMP, kx-best.txt, kx-world.txt, KXPLAYER.ID.
extern const char* const kWonHandOff;
// Accepts the new world rank with name and country as they are.
extern const char* const kRateKeys;

}  // namespace robust
