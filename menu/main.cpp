// kxmenu: settings editor, rating of a won game, world list.
#include "menu/menu.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  kx::consoleStart(argc, argv);
  setUpScreen();
  HandOffRecord rec;
  std::string name, country;
  // Settings handed over that cannot be read leave nothing to edit: kxmenu
  // says so and leaves as after ESC, with the file as it was.
  if (noteUnreadable(kHandOffFile)) {
    showSaveFailures();
    markQuit();
    kx::endProgram(1);
  }
  const bool handedOver = readHandOffFile(rec);
  // A missing, empty or one-line player file is no reason to turn the
  // player away: what it lacks is the empty text, and the file is written
  // whole when kxmenu ends. One that is there but cannot be read is never
  // written, and kxmenu says so as it ends.
  const bool identified = readPlayerFile(name, country);
  if (!handedOver) {
    // started by hand, or the hand-off file is damaged: leave as after ESC,
    // so that the game keeps its own settings
    menu.playerName = name;
    menu.playerCountry = country;
    if (identified) finish(EditorEnd::Quit);
    const bool kept = noteUnreadable("KXPLAYER.ID");
    showSaveFailures();
    markQuit();
    kx::endProgram(kept ? 1 : 0);
  }
  startMenu(rec, name, country);
  if (!identified) noteUnreadable("KXPLAYER.ID");
  readWorldFiles();
  drawEditorFrame();
  if (rec.result_pending == 1) rateHandedOverGame();
  runEditor();
}
