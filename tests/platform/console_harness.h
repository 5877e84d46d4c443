// The console tests' words for what tests/support does: kxprobe (or any
// program) run in a fresh folder with a chosen environment, and the files
// it leaves. A run's environment is the test's own without KX_ variables
// and the display, plus `env` (an empty value removes a variable).
#pragma once

#include <map>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/folder.h"
#include "tests/support/process.h"
#include "tests/support/snapshot.h"

namespace kxtest {

// A temporary folder for one test; kept when the test failed.
struct TempDir {
  TempFolder folder{"con"};
  const std::string path = folder.dir();
  std::string operator/(const std::string& name) const { return folder.path(name); }
};

struct ProbeRun {
  int status = -1;  // exit status, 128 + signal; -1 when killed for taking too long
  std::string out;
  std::string err;
};

// Runs `program` with `args` in `dir`; nothing of it is left afterwards.
inline ProbeRun runIn(const std::string& dir, const std::string& program,
                      const std::vector<std::string>& args,
                      const std::map<std::string, std::string>& env, int timeoutSeconds = 120) {
  Command c;
  c.exe = program;
  c.args = args;
  c.dir = dir;
  c.env = env;
  c.timeLimitSeconds = timeoutSeconds;
  const Outcome o = run(c);
  return {o.status(), o.stdoutText, o.stderrText};
}

}  // namespace kxtest
