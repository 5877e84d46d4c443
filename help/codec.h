// The settings codec: KXMENU.TMP (two lines of numbers) <-> KXMENU.CFG (the
// same two lines scrambled, so the saved settings are not edited by hand).
#pragma once

#include <string>
#include <string_view>

enum class CodecDirection { Encode, Decode };

// Offset and table keep every encoded character of a hand-off line (digits
// . - + E ,) within 32..255 at every running index, whatever the line.
constexpr int kScrambleOffset = 71;
extern const int kScrambleTable[33];

// The running index and the scramble flag carry on from line to line.
struct CodecRun {
  int index = 2;
  bool scrambling = false;
};

// One character code, coded at running index i (2..30).
int codeChar(int c, int i, CodecDirection dir);
// One line (without its line end), advancing the run.
std::string codeLine(std::string_view line, CodecRun& run, CodecDirection dir);

enum class ConvertResult {
  Converted,    // the output is in place
  NoInput,      // input missing or shorter than two lines: nothing written
  WriteFailed,  // the output could not be created or closed; errno says why
};

// Codes the two lines of `inName` into `outName`. Unless it is Converted,
// an old output file stays as it was.
ConvertResult convertSettings(const std::string& inName, const std::string& outName,
                              CodecDirection dir);
// The same, true only when converted.
bool convertFile(const std::string& inName, const std::string& outName,
                 CodecDirection dir);
