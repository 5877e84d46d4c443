// Build tool: packs the suggested settings into the KXMENU.CFG that ships,
// with the same codec kxhelp uses at the end of every game.
#include <cstdio>

#include "help/codec.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: kxcfggen <settings.tmp> <KXMENU.CFG>\n");
    return 2;
  }
  if (!convertFile(argv[1], argv[2], CodecDirection::Encode)) {
    std::fprintf(stderr, "kxcfggen: %s is missing or has fewer than two lines\n", argv[1]);
    return 1;
  }
  return 0;
}
