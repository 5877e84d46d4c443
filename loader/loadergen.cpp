// Build tool: draws scene 0 from the KXSWAD.KXB in the given folder, the way
// kxloader does, and writes the KXloader.dat that accepts exactly it.
#include <unistd.h>

#include <cstdio>

#include "loader/scene.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: kxloadergen <folder with KXSWAD.KXB>\n");
    return 2;
  }
  if (chdir(argv[1]) != 0) {
    std::perror(argv[1]);
    return 1;
  }
  kx::consoleStartHeadless();
  const std::string name = prepareLoadScreen(0);
  paintScene(0, name);
  if (!writeCheckData("KXloader.dat") || !checkSceneBlock()) {
    std::fprintf(stderr, "kxloadergen: KXloader.dat not written\n");
    return 1;
  }
  return 0;
}
