/*
 * Turns a Launch into a Command with fixed headless settings, then runs it to its end or in the
 * background. Both ways go through headless, so they differ only in the key script's name.
 */
#include "tests/support/headless.h"

#include "tests/support/files.h"

namespace kxtest {

Command headless(const std::string& dir, const std::string& program, const Launch& run,
                 const std::string& keysFile) {
  Command c;
  c.exe = run.exe.empty() ? dir + "/" + program : run.exe;
  c.args = run.args;
  c.dir = dir;
  c.env = {{"KX_VIDEO", "none"},
           {"KX_CLOCK", "virtual"},
           {"KX_SEED", std::to_string(run.seed)},
           {"KX_SNAPDIR", dir},
           {"SDL_AUDIODRIVER", "dummy"},
           {"SDL_VIDEODRIVER", "dummy"}};
  if (!run.keys.empty()) {
    writeFile(dir + "/" + keysFile, run.keys);
    c.env["KX_KEYS"] = dir + "/" + keysFile;
  }
  // Last, so a test can override anything above, KX_KEYS included; empty values stay in the map
  // until environmentOf drops them.
  for (const auto& [k, v] : run.env) c.env[k] = v;
  c.timeLimitSeconds = run.timeLimitSeconds;
  c.killAfterMicros = run.killAfterMicros;
  c.uid = run.uid;
  return c;
}

Outcome runProgram(const TempFolder& dir, const std::string& program, const Launch& run) {
  // Qualified because the parameter `run` hides the function.
  return kxtest::run(headless(dir.dir(), program, run));
}

namespace {

// Programs running at once in one folder each read a script of their own.
std::string backgroundKeysFile(const std::string& program) {
  // Shared by all programs, so no name repeats within one test process.
  static int started = 0;
  return "keys." + program + "." + std::to_string(++started) + ".txt";
}

}  // namespace

Running::Running(const TempFolder& dir, const std::string& program, const Launch& run)
    : Running(headless(dir.dir(), program, run, backgroundKeysFile(program))) {}

}  // namespace kxtest
