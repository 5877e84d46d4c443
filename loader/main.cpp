// kxloader: paints the scene asked for ("@" and its number) into page 0 for
// the game, leaves its marks, and checks the plan header block.
#include "contract/contract.h"
#include "loader/scene.h"
#include "platform/files.h"
#include "platform/numform.h"
#include "platform/platform.h"

namespace {

void showTail(const std::string& tail) {
  kx::textMode();
  kx::color(6, 3);
  kx::cls();
  kx::print(">" + tail + "<");
  kx::waitKey();
}

void markMissing() {
  kx::screen(1, 1);
  kx::color(1);
  leaveMark(kSceneMissingMark);
  kx::screen(0, 1);
  leaveMark(kSceneMissingMark);
}

void showWarning() {
  kx::screen(1, 1);
  kx::color(15, 0);
  kx::cls();
  kx::locate(8, 8);
  kx::print("!!! Warning !!! These KX files may have been illegaly modified...");
  kx::locate(10, 12);
  kx::print("Please Re-Download the original at a DU-Viviz website...");
  // Only "~" goes on; a closed window ends the wait as well.
  while (kx::inkey() != "~" && !kx::closeRequested()) kx::waitFrame();
}

}  // namespace

int main(int argc, char** argv) {
  kx::consoleStart(argc, argv);
  const std::string& tail = kx::commandTail();
  if (tail.empty() || tail[0] != '@') {
    showTail(tail);
    kx::endProgram();
  }
  const float n = kx::textToNum(std::string_view(tail).substr(1));
  const std::string fileName = prepareLoadScreen(n);
  if (!paintScene(n, fileName)) {
    markMissing();
    kx::endProgram();
  }
  // The check data missing is a missing file, not a sign of tampering.
  kx::TextIn("KXloader.dat").close();
  const bool same = checkSceneBlock();
  kx::color(7);
  leaveMark(kSceneDrawnMark);
  if (!same && n == 0) showWarning();
  kx::endProgram();
}
