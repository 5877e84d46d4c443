// kxmenu: settings editor, rating of a won game, world list.
#include "menu/menu.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  kx::consoleStart(argc, argv);
  setUpScreen();
  HandOffRecord rec;
  std::string name, country;
  const bool handedOver = readHandOffFile(rec);
  const bool identified = readPlayerFile(name, country);
  if (!handedOver || !identified) {
    // started by hand, or the files are damaged: leave as after ESC, so that
    // the game keeps its own settings
    markQuit();
    if (identified) writePlayerFile(name, country);
    kx::endProgram();
  }
  startMenu(rec, name, country);
  readWorldFiles();
  drawEditorFrame();
  if (rec.result_pending == 1) rateHandedOverGame();
  runEditor();
}
