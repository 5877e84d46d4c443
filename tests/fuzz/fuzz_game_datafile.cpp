// The game's reader of KXBOWLS.INI (readDataFile) on any file, then every FM
// effect of what it read played. A file that runs out is the run-time error
// "past the end" (62), by design; here that error is caught (the target links
// with the platform's runtimeError wrapped, see CMakeLists.txt) so the parse
// runs in-process. Any other run-time error, or a crash, is a fault.
#include <cmath>
#include <string>

#include "game/game.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

struct RuntimeError {
  int number;
};

}  // namespace

// Every call of kx::runtimeError from the game and the platform lands here.
extern "C" [[noreturn]] void __wrap__ZN2kx12runtimeErrorEiRKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEE(
    int number, const std::string&) {
  throw RuntimeError{number};
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kxfuzz::startConsole();
  kxfuzz::writeFile("KXBOWLS.INI", data, size);
  try {
    readDataFile();
  } catch (const RuntimeError& e) {
    FUZZ_CHECK(e.number == 62);
    return 0;
  }
  for (float v : g.ringAspectTable) FUZZ_CHECK(std::isfinite(v));
  for (float v : g.rinkTable) FUZZ_CHECK(std::isfinite(v));
  for (float v : g.stepTable) FUZZ_CHECK(std::isfinite(v));
  FUZZ_CHECK(std::isfinite(g.stepDivisor) && std::isfinite(g.speedScale));
  for (const std::string& s : g.pcRemarks) FUZZ_CHECK(s.find_first_of("\r\n") == std::string::npos);
  for (int n = 0; n < static_cast<int>(g.fmEffects.size()); ++n) playFmEffect(n);
  return 0;
}
