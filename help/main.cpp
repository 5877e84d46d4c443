// kxhelp: the help pages, or, with a code on the command line, the packing
// of the saved settings between runs of the game.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "contract/contract.h"
#include "help/codec.h"
#include "help/helppages.h"
#include "platform/files.h"
#include "platform/platform.h"

namespace {

// A missing or short input leaves no output and is no failure: the game
// then starts from its own defaults instead of reading a half-made file.
// An output that cannot be written is: the game must not take the old
// file for the new one, so it is told by the exit status.
// A file that is there but cannot be read is neither taken for a missing
// input nor saved over as an output: it is named, and nothing is written.
void convert(const char* in, const char* out, CodecDirection dir) {
  for (const char* name : {in, out}) {
    const std::string why = kx::readFailure(name);
    if (why.empty()) continue;
    std::fprintf(stderr, "kxhelp: %s cannot be read (%s): nothing converted\n", name, why.c_str());
    kx::endProgram(1);
  }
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
