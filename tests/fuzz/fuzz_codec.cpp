// The settings codec both ways on any file: convertFile encodes and decodes
// whatever it is given without a fault and writes two whole lines or
// nothing; and two hand-off lines (made from the input in the characters a
// hand-off line holds) come back character for character after encoding and
// decoding, with no encoded character below 32.
#include <string>
#include <string_view>
#include <vector>

#include "help/codec.h"
#include "platform/files.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

std::vector<std::string> linesOf(const std::string& name) {
  std::vector<std::string> lines;
  kx::TextIn in;
  if (!in.open(name, true)) return lines;
  while (!in.eof()) lines.push_back(in.readLine());
  return lines;
}

void checkConverted(CodecDirection dir) {
  kx::deleteFile("OUT");
  const bool ok = convertFile("IN", "OUT", dir);
  FUZZ_CHECK(ok == kx::fileExists("OUT"));
  if (ok) FUZZ_CHECK(linesOf("OUT").size() >= 2);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kxfuzz::enterPrivateFolder();
  kxfuzz::writeFile("IN", data, size);
  checkConverted(CodecDirection::Encode);
  checkConverted(CodecDirection::Decode);

  // Codes of the input folded onto the characters of a hand-off line; a
  // byte 10 splits the two lines.
  static const char kAlphabet[] = "0123456789.-+E,";
  std::string lines[2];
  int at = 0;
  for (size_t i = 0; i < size; ++i) {
    if (data[i] == 10 && at == 0) {
      at = 1;
      continue;
    }
    lines[at] += kAlphabet[data[i] % (sizeof kAlphabet - 1)];
  }
  kx::TextOut out("KXMENU.TMP");
  out.writeLine(lines[0]);
  out.writeLine(lines[1]);
  FUZZ_CHECK(out.close());
  FUZZ_CHECK(convertFile("KXMENU.TMP", "KXMENU.CFG", CodecDirection::Encode));
  const std::vector<std::string> packed = linesOf("KXMENU.CFG");
  FUZZ_CHECK(packed.size() == 2);
  for (int l = 0; l < 2; ++l) {
    FUZZ_CHECK(packed[l].size() == lines[l].size());
    for (char c : packed[l]) FUZZ_CHECK(static_cast<unsigned char>(c) >= 32);
  }
  kx::deleteFile("KXMENU.TMP");
  FUZZ_CHECK(convertFile("KXMENU.CFG", "KXMENU.TMP", CodecDirection::Decode));
  const std::vector<std::string> unpacked = linesOf("KXMENU.TMP");
  FUZZ_CHECK(unpacked.size() == 2 && unpacked[0] == lines[0] && unpacked[1] == lines[1]);
  return 0;
}
