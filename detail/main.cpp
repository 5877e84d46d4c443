// kxdetail: the pre-game check the play edition runs before anything else.
#include "detail/pregame.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  kx::consoleStart(argc, argv);
  runPreGameCheck();
  kx::endProgram();
}
