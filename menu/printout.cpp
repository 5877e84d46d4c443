// Key "S": a text copy of the settings screen and the ranking screen in
// KX-XDATA.TXT, read back cell by cell from the display.
#include <cerrno>
#include <string>

#include "menu/menu.h"
#include "platform/keys.h"
#include "platform/numform.h"
#include "platform/platform.h"

namespace {

void writeScreen(kx::TextOut& out) {
  for (int row = 1; row <= 24; ++row) out.writeLine(screenRowText(row));
}

// Two numbers as PRINT puts them: the second starts at the next zone.
std::string inZones(const std::string& a, const std::string& b) {
  constexpr size_t kZone = 14;
  std::string s = a;
  s.append((kZone - s.size() % kZone) % kZone, ' ');
  return s + b;
}

}  // namespace

void printoutScreen() {
  drawFrame(" SAVE DATA : MENU SCREEN                                        K-X LAWN BOWLS ",
            177, false);
  kx::color(7);
  kx::locate(4, 1);
  kx::printLine(" Typing <Enter> now, will save a printout your du-viviz settings, for");
  kx::printLine(" viewing later... KX-XDATA.TXT will be created in the current");
  kx::printLine(" directory. Note: This will not back-up your tournament results. ");
  kx::printLine(" You can do this manualy by copying KX-world.txt or kx-best.txt files.");
  kx::printLine();
  kx::color(14);
  kx::print(" Create KX-XDATA.TXT ?");
  if (kx::waitKey() != kx::key::Enter) {
    drawEditorFrame();
    kx::tone(600, 0.4f);
    return;
  }
  writePrintout();
}

bool writePrintout() {
  ratingPath(true);
  drawEditorFrame();
  drawingPass();
  kx::locate(1, 1);
  errno = 0;
  kx::TextOut out("KX-XDATA.TXT");
  out.writeLine(" ");
  writeScreen(out);
  out.writeLine(" ");
  drawRankingScreen();
  out.writeLine(" ");
  writeScreen(out);
  out.writeLine(inZones(kx::printForm(menu.newRating), kx::printForm(menu.tournamentBest)));
  out.writeLine(kx::writeForm(checkValue(menu.newRating)));
  const bool ok = noteSave(out.close(), "KX-XDATA.TXT");
  menu.printoutSaved = ok;
  drawEditorFrame();
  // Said at once, on the bottom row, where the editor does not draw and
  // which no printout copies; it stays until the next sub-screen clears it,
  // and is said again before kxmenu ends.
  if (!ok) {
    kx::color(14);
    kx::locate(25, 3);
    kx::print(menu.saveFailures.back());
  }
  return ok;
}
