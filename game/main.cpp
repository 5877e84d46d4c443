// kxbowls and kxlearn: the game, hub of the system.
#include "game/game.h"

int main(int argc, char** argv) {
  kx::consoleStart(argc, argv);
  startUp();
  for (;;) mainLoopPass();
}
