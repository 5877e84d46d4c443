// kx_spawn_probe LINE: starts the child program of the command line LINE
// the way the game starts its companions, and notes the child's status on
// stderr.
#include <cstdio>

#include "platform/platform.h"

int main(int argc, char** argv) {
  kx::consoleStart(argc, argv);
  if (argc < 2) kx::runtimeError(5, "usage");
  int status = kx::runChild(argv[1]);
  std::fprintf(stderr, "child status %d\n", status);
  kx::endProgram();
}
