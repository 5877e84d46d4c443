#include "tests/game/fixture.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/files.h"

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
  if (chdir(workDir().c_str()) != 0) std::abort();
  resetGameState();
  readDataFile();
  buildGrassFactorTable();
  buildHeadingAspect();
  // The shipped default settings, as the first start reads them.
  kx::TextIn in;
  in.openText(
      "14,0,0,1,1,2,0,0,0,.5,.5\r\n"
      "2,1,1,21,25,30,45,0,40,60,98,3,19,160,38,150,0,98,0,4,1,0\r\n");
  for (int i = 1; i <= kHandOffFields; ++i) handOffField(g.set, i) = in.readNumber();
}

}  // namespace kxtest
