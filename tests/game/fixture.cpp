#include "tests/game/fixture.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace kxtest {

namespace fs = std::filesystem;

namespace {

std::string& madeDir() {
  static std::string dir;
  return dir;
}

pid_t maker = 0;

// The folder goes when the program that made it ends (the benchmarks share
// it too); a death test's child that exits leaves it to its parent.
void removeWorkDir() {
  if (madeDir().empty() || getpid() != maker) return;
  if (std::getenv("KX_KEEP_TEST_DIRS")) {
    std::fprintf(stderr, "test folder kept: %s\n", madeDir().c_str());
    return;
  }
  std::error_code ec;
  fs::remove_all(madeDir(), ec);
}

}  // namespace

const std::string& workDir() {
  static std::string dir = [] {
    const char* tmp = std::getenv("TMPDIR");
    std::string tmpl = std::string(tmp && *tmp ? tmp : "/tmp") + "/kxgame-test-XXXXXX";
    if (!mkdtemp(tmpl.data())) {
      std::perror(tmpl.c_str());
      std::abort();
    }
    madeDir() = tmpl;
    maker = getpid();
    std::atexit(removeWorkDir);
    fs::copy_file(std::string(KX_SOURCE_DIR) + "/data/KXBOWLS.INI", tmpl + "/KXBOWLS.INI",
                  fs::copy_options::overwrite_existing);
    return tmpl;
  }();
  return dir;
}

void freshGame() {
  static bool started = false;
  if (!started) {
    kx::consoleStartHeadless();
    started = true;
  }
  if (chdir(workDir().c_str()) != 0) std::abort();
  resetGameState();
  readDataFile();
  buildGrassFactorTable();
  buildHeadingAspect();
  // The shipped default settings, as the first start reads them.
  g.set = shippedSettings();
}

}  // namespace kxtest
