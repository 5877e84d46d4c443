/*
 * Pins down how single-precision numbers turn into text and back. Tables compare the written,
 * printed and masked forms with exact strings, while a sweep over float bit patterns sends the
 * first two through textToNum and demands the same value back. Input at the limits has its own
 * rows: infinity and overflowing text become FLT_MAX, NaN and text without a number become 0. The
 * last table sets the two rounding helpers side by side.
 */
#include "platform/numform.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>

namespace kx {
namespace {

// The print form is the write form plus a trailing space, and a leading space where a minus would
// stand: 21 gives " 21 ", -3 gives "-3 ".
struct FormCase {
  float v;
  const char* write;
  const char* print;
};

TEST(NumberForms, WriteAndPrintForms) {
  const FormCase cases[] = {
      {21, "21", " 21 "},
      {-3, "-3", "-3 "},
      {0.5f, ".5", " .5 "},
      {-0.25f, "-.25", "-.25 "},
      {0, "0", " 0 "},
      {-0.0f, "0", " 0 "},
      {1.1f, "1.1", " 1.1 "},
      {0.1f, ".1", " .1 "},
      {123.456f, "123.456", " 123.456 "},
      {1234567.5f, "1234567.5", " 1234567.5 "},
      {9999999, "9999999", " 9999999 "},
      {1e7f, "1E+07", " 1E+07 "},
      {999999999.0f, "1E+09", " 1E+09 "},  // the float is 1e9
      {12345678, "1.2345678E+07", " 1.2345678E+07 "},
      {16777216, "1.6777216E+07", " 1.6777216E+07 "},
      {-1e20f, "-1E+20", "-1E+20 "},
      {FLT_MAX, "3.4028235E+38", " 3.4028235E+38 "},
      {1e-7f, ".0000001", " .0000001 "},
      {1e-8f, "1E-08", " 1E-08 "},
      {-2.5e-12f, "-2.5E-12", "-2.5E-12 "},
      {1e-45f, "1E-45", " 1E-45 "},
      {3.14159265f, "3.1415927", " 3.1415927 "},
      {std::numeric_limits<float>::infinity(), "3.4028235E+38", " 3.4028235E+38 "},
      {std::numeric_limits<float>::quiet_NaN(), "0", " 0 "},
  };
  for (const FormCase& c : cases) {
    SCOPED_TRACE(c.write);
    EXPECT_EQ(writeForm(c.v), c.write);
    EXPECT_EQ(printForm(c.v), c.print);
    std::string p = c.print;
    // numToText keeps the sign column but not the trailing space, so 21 gives " 21".
    EXPECT_EQ(numToText(c.v), p.substr(0, p.size() - 1));
  }
}

// Every form reads back as the very same float, across the whole range.
TEST(NumberForms, FormsReadBackExactly) {
  int checked = 0;
  // Steps from the smallest denormal to just below infinity at 0x7F800000, about 35,000 patterns.
  // Infinity and NaN stay out because neither could read back equal.
  for (uint64_t bits = 1; bits < 0x7F800000u; bits += 60013) {
    uint32_t b = uint32_t(bits);
    float v;
    std::memcpy(&v, &b, sizeof v);
    for (float x : {v, -v}) {
      ASSERT_EQ(textToNum(writeForm(x)), x) << writeForm(x);
      ASSERT_EQ(textToNum(printForm(x)), x) << printForm(x);
      ++checked;
    }
    ASSERT_LE(writeForm(v).size(), 16u) << writeForm(v);  // at most 9 digits
  }
  for (int i = -100000; i <= 100000; ++i) {
    // Dividing by 64 is exact in binary, so this covers everyday values up to 1562.5 either way in
    // steps of 1/64.
    float v = float(i) / 64.0f;
    ASSERT_EQ(textToNum(writeForm(v)), v) << writeForm(v);
  }
}

// An exponent counts only if digits follow it: "2.5e" reads as 2.5 and "7e+" as 7. D works like E,
// leading blanks and tabs are skipped, but a blank after the sign ends the number, so "  -  3" is
// 0.
TEST(NumberForms, TextToNumTakesTheLongestNumericPrefix) {
  const struct {
    const char* text;
    float v;
  } cases[] = {
      {"  12", 12},     {"-3.5xyz", -3.5f}, {"1E+09", 1e9f},   {"1d3", 1000},
      {"2.5D-1", 0.25f}, {"2.5e", 2.5f},    {"7e+", 7},        {"e5", 0},
      {"", 0},          {".", 0},           {"-.", 0},         {".5", 0.5f},
      {"+7", 7},        {"12 34", 12},      {"1,5", 1},        {"\t9", 9},
      {"  -  3", 0},    {"0000000000000000000000000000000000000042", 42},
      {"1e99", FLT_MAX}, {"-1e99", -FLT_MAX}, {"1e-99", 0},
      {"1e99999999999999999999", FLT_MAX},
  };
  for (const auto& c : cases) EXPECT_EQ(textToNum(c.text), c.v) << '"' << c.text << '"';
}

// The mask sets a minimum width, and a minus uses up one of its places: "##" gives "-5" but must
// widen for "-15". Rounding works on the float's exact value, so 12.25 is a true half and goes up
// to 12.3, while 998.05f lies just below one and gives 998.0.
TEST(NumberForms, UsingForm) {
  const struct {
    const char* mask;
    float v;
    const char* out;
  } cases[] = {
      {"##", 5, " 5"},
      {"##", 0, " 0"},
      {"##", -5, "-5"},
      {"##", -15, "-15"},  // too wide: shown in full with its sign
      {"##", 2.5f, " 3"},  // halves away from zero
      {"##", -2.5f, "-3"},
      {"#.##", 0.31f, "0.31"},
      {"#.##", -0.5f, "-.50"},  // the sign takes the place of the 0
      {"#.##", -8.1f, "-8.10"},
      {"#.##", 9.999f, "10.00"},
      {"#.##", 2.675f, "2.67"},  // the float is 2.67499995...: its own value is rounded
      {"####.#", 998.05f, " 998.0"},  // 998.04998779...
      {"####.###########", 998.0409f, " 998.04089355469"},
      {"#.##", 0.001f, "0.00"},
      {"#.##", -0.001f, "0.00"},  // rounds to zero: no sign
      {"####.#", 998.04f, " 998.0"},
      {"#####.#", 12.25f, "   12.3"},
      {"#####.#", -1234.56f, "-1234.6"},
      {"##############", 1e9f, "    1000000000"},
      {"#############", 999999999.0f, "   1000000000"},
      {"###", 1e20f, "100000002004087734272"},  // the float itself, digit for digit
      {".##", 0.5f, ".50"},
      {"##.", 5, " 5."},
      {"Score ## pts", 7, "Score  7 pts"},
  };
  for (const auto& c : cases) EXPECT_EQ(usingForm(c.mask, c.v), c.out) << c.mask << " " << c.v;
}

// cint rounds halves to the even neighbour, 2.5 to 2 and 3.5 to 4; qint rounds down, so -2.5 gives
// -3 and -0.4 gives -1.
TEST(NumberForms, RoundingHelpers) {
  const struct {
    float v, cint, qint;
  } cases[] = {
      {2.5f, 2, 2},   {3.5f, 4, 3},    {-2.5f, -2, -3}, {1.4f, 1, 1},
      {-1.5f, -2, -2}, {1.9f, 2, 1},   {-0.4f, 0, -1},  {7, 7, 7},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(cint(c.v), c.cint) << c.v;
    EXPECT_EQ(qint(c.v), c.qint) << c.v;
  }
}

}  // namespace
}  // namespace kx
