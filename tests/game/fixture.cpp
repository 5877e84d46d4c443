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
  // The folder is entered on each call because a test may have changed it, and before the data
  // file is read there.
  if (chdir(workDir().c_str()) != 0) std::abort();
  resetGameState();
  readDataFile();
  buildGrassFactorTable();
  buildHeadingAspect();
  // The shipped default settings, as the first start reads them.
  g.set = shippedSettings();
}

void layHead(float jx, float jy, const std::vector<Bowl>& bowls, float othersY) {
  freshGame();
  g.objects[0].x = jx;
  g.objects[0].y = jy;
  g.objects[0].colour = 15;
  for (int b = 1; b <= 8; ++b) {
    RinkObject& o = g.objects[b];
    o.colour = (b % 2 == 1) ? 4 : 1;
    o.x = g.centreX - 45 + 10 * b;
    o.y = othersY;
    o.toucher = 0;
  }
  for (const Bowl& w : bowls) {
    g.objects[w.b].x = w.x;
    g.objects[w.b].y = w.y;
    g.objects[w.b].toucher = w.toucher ? 1 : 0;
  }
}

}  // namespace kxtest
