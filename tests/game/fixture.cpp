/*
 * Gives each test the same start: the console is started once, then each call enters the private
 * folder, resets the state, reads the data file and builds the tables.
 */
#include "tests/game/fixture.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

namespace kxtest {

namespace fs = std::filesystem;

const std::string& workDir() {
  static std::string dir = [] {
    char tmpl[] = "/tmp/kxgame-test-XXXXXX";
    char* made = mkdtemp(tmpl);
    std::string d = made ? made : "/tmp";
    fs::copy_file(std::string(KX_SOURCE_DIR) + "/data/KXBOWLS.INI", d + "/KXBOWLS.INI",
                  fs::copy_options::overwrite_existing);
    return d;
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

}  // namespace kxtest
