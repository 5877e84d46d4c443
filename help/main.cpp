// kxhelp: the help pages, or, with a code on the command line, the packing
// of the saved settings between runs of the game.
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "contract/contract.h"
#include "help/codec.h"
#include "help/helppages.h"
#include "platform/platform.h"

namespace {

// A missing or short input leaves no output and is no failure: the game
// then starts from its own defaults instead of reading a half-made file.
// An output that cannot be written is: the game must not take the old
// file for the new one, so it is told by the exit status.
void convert(const char* in, const char* out, CodecDirection dir) {
  errno = 0;
  if (convertSettings(in, out, dir) != ConvertResult::WriteFailed) return;
  const int err = errno;
  std::fprintf(stderr, "kxhelp: could not write %s: %s\n", out,
               err != 0 ? std::strerror(err) : "write failed");
  kx::endProgram(1);
}
}  // namespace

int main(int argc, char** argv) {
  kx::consoleStart(argc, argv);
  const std::string& tail = kx::commandTail();
  if (tail == codecTail(kPackCode)) {
    convert(kHandOffFile, kSavedSettingsFile, CodecDirection::Encode);
  } else if (tail == codecTail(kUnpackCode)) {
    convert(kSavedSettingsFile, kHandOffFile, CodecDirection::Decode);
  } else {
    showHelpPages();
  }
  kx::endProgram();
}
