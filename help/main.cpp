// kxhelp: the help pages, or, with a code on the command line, the packing
// of the saved settings between runs of the game.
#include "help/codec.h"
#include "help/helppages.h"
#include "platform/platform.h"

namespace {
// Exactly as the game builds them: "/", a blank, the code.
const char* const kPackTail = "/ 592031";
const char* const kUnpackTail = "/ 315867";
}  // namespace

int main(int argc, char** argv) {
  kx::consoleStart(argc, argv);
  const std::string& tail = kx::commandTail();
  // A missing or short input leaves no output; the game then starts from
  // its own defaults instead of reading a half-made file.
  if (tail == kPackTail) {
    convertFile("KXMENU.TMP", "KXMENU.CFG", CodecDirection::Encode);
  } else if (tail == kUnpackTail) {
    convertFile("KXMENU.CFG", "KXMENU.TMP", CodecDirection::Decode);
  } else {
    showHelpPages();
  }
  kx::endProgram();
}
