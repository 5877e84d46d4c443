// Text forms of numbers, shared by every writer and reader of the system.
//
//   print form  " 21 ", "-3 ", " .5 ", " 1E+09 "  (sign place, digits, blank)
//   write form  "21", "-3", ".5", "1E+09"          (item lists in files)
//   using form  "##" -> " 5", "#.##" -> "0.31", "####.#" -> " 998.0"
//
// Non-integral values are written with the fewest significant digits that
// read back as the same single-precision value.
#pragma once

#include <string>
#include <string_view>

namespace kx {

std::string printForm(float v);   // with the leading sign place and trailing blank
std::string writeForm(float v);   // no blanks
std::string numToText(float v);   // print form without the trailing blank
float textToNum(std::string_view s);  // longest numeric prefix after blanks; 0 if none
// Mask of '#' digit positions with at most one '.'; a value too wide for the
// mask is shown in full (sign and the mask's decimals kept).
std::string usingForm(std::string_view mask, float v);

// BASIC-style rounding helpers used throughout the game.
float cint(float v);  // nearest integer, halves to even
float qint(float v);  // largest integer not above v

}  // namespace kx
