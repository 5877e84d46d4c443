#include "tests/companions/run.h"

#include <cstdio>

#include "tests/support/headless.h"

namespace kxtest {

void copyFromDist(const std::string& dir, const std::string& name) {
  writeFile(dir + "/" + name, readFile(distDir() + "/" + name));
}

int runCompanion(const std::string& dir, const std::string& program,
                 const std::vector<std::string>& args, const std::string& script,
                 const std::map<std::string, std::string>& env) {
  Launch launch;
  launch.exe = distDir() + "/" + program;
  launch.args = args;
  launch.env = env;
  // always a script, an empty one too: its end closes the run
  writeFile(dir + "/keys.txt", script);
  launch.env.emplace("KX_KEYS", dir + "/keys.txt");
  launch.timeLimitSeconds = 60;  // a hang guard, not a speed check
  const Outcome o = run(headless(dir, program, launch));
  // what it said stays in the test's log, as when it wrote there itself
  if (!o.stderrText.empty()) std::fputs(o.stderrText.c_str(), stderr);
  return o.timedOut || o.signal ? -1 : o.exitStatus;
}

}  // namespace kxtest
