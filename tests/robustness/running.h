// A program of a run folder started in the background, for what has to
// happen to it while it runs: a signal, a second copy beside it, its parent
// killed under a companion. Started as runProgram starts it (headless, the
// virtual clock, a process group of its own).
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "tests/robustness/robust_support.h"

namespace robust {

class Running {
 public:
  Running(const RunDir& dir, const std::string& program, const Launch& run);
  ~Running();  // whatever is left of its group is killed and waited for
  Running(const Running&) = delete;
  Running& operator=(const Running&) = delete;

  pid_t pid() const { return pid_; }
  // Until the file `name` exists in the folder; false after `seconds`.
  bool waitForFile(const std::string& name, double seconds) const;
  // True when it still runs after `seconds`.
  bool stillRunsAfter(double seconds);
  // Its end, waited for at most `seconds`; then its group is killed and the
  // outcome says it timed out.
  Outcome finish(double seconds);
  // Its children, from /proc.
  std::vector<pid_t> children() const;

 private:
  bool reaped();
  const RunDir& dir_;
  pid_t pid_ = -1;
  bool done_ = false;
  int status_ = 0;
  double startSeconds_ = 0;
  std::string errFile_;
};

// Waits for `pid`, a process orphaned to us (the tests are its subreaper):
// its exit status, 128 + the signal that ended it, or -1 when it is still
// running after `seconds` (it is then killed).
int awaitOrphan(pid_t pid, double seconds);

// KXMENU.CFG in `dir` packed by kxhelp from the hand-off text `handOff`.
void packSettings(const RunDir& dir, const std::string& handOff);
// Field `n` (1..33) of the settings KXMENU.CFG holds, unpacked; NaN when it
// does not decode.
float savedField(const RunDir& dir, int n);

}  // namespace robust
