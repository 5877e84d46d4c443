// A program of a game folder run as the console automation runs it for the
// tests: headless, on the virtual clock, with a seed, snapshots into the
// folder and, when given, a key script.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "tests/support/folder.h"
#include "tests/support/process.h"

namespace kxtest {

struct Launch {
  std::vector<std::string> args;  // the command tail, one argument each
  std::string keys;               // key script; none when empty
  // On top of the headless set; an empty value leaves a variable out.
  std::map<std::string, std::string> env;
  std::string exe;                // a program elsewhere, run in the folder
  unsigned seed = 1;
  double timeLimitSeconds = 120;
  // When at least 0: the whole process group is killed (SIGKILL) this many
  // microseconds after the start.
  long killAfterMicros = -1;
  int uid = -1;  // as Command::uid
};

// dir/program (or run.exe) in the folder `dir` with KX_VIDEO=none,
// KX_CLOCK=virtual, KX_SEED, SDL's dummy drivers and KX_SNAPDIR = the
// folder; the key script, when there is one, is written to `keysFile` there
// and named by KX_KEYS.
Command headless(const std::string& dir, const std::string& program, const Launch& run,
                 const std::string& keysFile = "keys.txt");

// Runs it to its end, the key script in keys.txt.
Outcome runProgram(const TempFolder& dir, const std::string& program, const Launch& run);

}  // namespace kxtest
