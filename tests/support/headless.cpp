#include "tests/support/headless.h"

namespace kxtest {

Command headless(const TempFolder& dir, const std::string& program, const Launch& run,
                 const std::string& keysFile) {
  Command c;
  c.exe = run.exe.empty() ? dir.path(program) : run.exe;
  c.args = run.args;
  c.dir = dir.dir();
  c.env = {{"KX_VIDEO", "none"},
           {"KX_CLOCK", "virtual"},
           {"KX_SEED", std::to_string(run.seed)},
           {"KX_SNAPDIR", dir.dir()},
           {"SDL_AUDIODRIVER", "dummy"},
           {"SDL_VIDEODRIVER", "dummy"}};
  if (!run.keys.empty()) {
    dir.write(keysFile, run.keys);
    c.env["KX_KEYS"] = dir.path(keysFile);
  }
  for (const auto& [k, v] : run.env) c.env[k] = v;
  c.timeLimitSeconds = run.timeLimitSeconds;
  c.killAfterMicros = run.killAfterMicros;
  return c;
}

Outcome runProgram(const TempFolder& dir, const std::string& program, const Launch& run) {
  return kxtest::run(headless(dir, program, run));
}

namespace {

// Programs running at once in one folder each read a script of their own.
std::string backgroundKeysFile(const std::string& program) {
  static int started = 0;
  return "keys." + program + "." + std::to_string(++started) + ".txt";
}

}  // namespace

Running::Running(const TempFolder& dir, const std::string& program, const Launch& run)
    : Running(headless(dir, program, run, backgroundKeysFile(program))) {}

}  // namespace kxtest
