/*
 * Recodes the two settings lines in either direction. convertSettings reads both lines before it
 * creates the output, then sends each through codeLine, which shifts one character at a time with
 * codeChar. One CodecRun lasts for the whole conversion, so the lines must be coded in file order.
 */
#include "help/codec.h"

#include "platform/files.h"

// Entries 1..30 are used; 0, 31 and 32 only fill the table.
const int kScrambleTable[33] = {37, 12, 55, 3,  41, 28, 60, 19, 7,  46, 33,
                                58, 14, 25, 50, 2,  39, 62, 21, 9,  44, 30,
                                17, 53, 5,  36, 48, 11, 27, 59, 23, 42, 16};

// At i = 2 the shift is 71 + 55 - 12 + 2 = 116, so '5' (53) becomes 169, and decoding takes 116
// off again.
int codeChar(int c, int i, CodecDirection dir) {
  const int shift = kScrambleOffset + kScrambleTable[i] - kScrambleTable[i - 1] + i;
  return dir == CodecDirection::Encode ? c + shift : c - shift;
}

std::string codeLine(std::string_view line, CodecRun& run, CodecDirection dir) {
  std::string out;
  out.reserve(line.size());
  for (char ch : line) {
    int c = static_cast<unsigned char>(ch);
    // Codes below 32 pass unchanged until a higher one sets the flag, but they still advance the
    // index.
    if (c > 31) run.scrambling = true;
    if (run.scrambling) c = codeChar(c, run.index, dir);
    // A damaged file may push a code out of 0..255; it wraps like a byte.
    out.push_back(static_cast<char>(c & 255));
    // After 30 comes 3, so index 2 serves just the first character of a run.
    if (++run.index > 30) run.index = 3;
  }
  return out;
}

ConvertResult convertSettings(const std::string& inName, const std::string& outName,
                              CodecDirection dir) {
  kx::TextIn in;
  if (!in.open(inName, true)) return ConvertResult::NoInput;
  std::string lines[2];
  for (std::string& l : lines) {
    l = in.readLine();
    if (in.pastEnd()) return ConvertResult::NoInput;
  }
  in.close();

  CodecRun run;
  kx::TextOut out;
  if (!out.create(outName)) return ConvertResult::WriteFailed;
  for (const std::string& l : lines) out.writeLine(codeLine(l, run, dir));
  return out.close() ? ConvertResult::Converted : ConvertResult::WriteFailed;
}

bool convertFile(const std::string& inName, const std::string& outName,
                 CodecDirection dir) {
  return convertSettings(inName, outName, dir) == ConvertResult::Converted;
}
