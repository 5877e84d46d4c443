// Child programs in the browser: the page loads the child's module and runs
// it to its end on a copy of this console, while this program is suspended;
// the child's console (screen, marks, keys left, frames) comes back into
// ours, and the game folder is passed along both ways.
#include <cctype>
#include <cstdio>
#include <string>

#include "contract/contract.h"
#include "platform/console/console_runtime.h"
#include "platform/console_state.h"
#include "platform/platform.h"
#include "platform/web/web.h"

namespace kx {
namespace {

// One of the programs the page can run (kPrograms): a name matched as the
// folder's files are on Linux, any case, ".exe" optional.
std::string knownProgram(const std::string& word) {
  std::string name;
  for (char c : word) name += char(std::tolower(static_cast<unsigned char>(c)));
  if (name.size() > 4 && name.compare(name.size() - 4, 4, ".exe") == 0) name.resize(name.size() - 4);
  for (const char* p : kPrograms)
    if (name == p) return name;
  return {};
}

int runProgram(const std::string& commandLine) {
  std::string program, tail;
  rt::splitCommandLine(commandLine, program, tail);
  std::string name = knownProgram(program);
  if (name.empty()) runtimeError(53, program);
  std::fflush(stdout);
  std::fflush(stderr);
  int code = kxweb_run_child(name.c_str(), tail.c_str(), &con(), sizeof(ConsoleState));
  if (code < 0) runtimeError(53, program);
  int abort = con().abortStatus;
  if (abort != 0) rt::endRun(abort);  // a waitfor timeout or bad script ends the whole run
  return code;
}

}  // namespace

// As on Linux, a closing run starts no child but its exit's own; a child
// here runs in the page's turn to its end, with nothing left to bound.
int runChild(const std::string& commandLine) {
  if (closeRequested()) return kChildNotStarted;
  return runProgram(commandLine);
}

int runExitChild(const std::string& commandLine) { return runProgram(commandLine); }

}  // namespace kx
