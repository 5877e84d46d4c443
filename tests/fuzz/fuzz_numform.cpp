// textToNum on any text, and every number form read back: writeForm,
// printForm and numToText of a value give that very value again, and the
// formatted print keeps the value within the rounding of its mask.
#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/numform.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

bool isFormChar(char c) { return (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'E'; }

void checkForms(float v) {
  FUZZ_CHECK(std::isfinite(v));
  const std::string w = kx::writeForm(v);
  FUZZ_CHECK(!w.empty());
  for (char c : w) FUZZ_CHECK(isFormChar(c));
  FUZZ_CHECK(kx::textToNum(w) == v);
  const std::string p = kx::printForm(v);
  FUZZ_CHECK(p.size() >= 3 && (p[0] == ' ' || p[0] == '-') && p.back() == ' ');
  FUZZ_CHECK(kx::textToNum(p) == v);
  FUZZ_CHECK(kx::textToNum(kx::numToText(v)) == v);

  static const char* const kMasks[] = {"##", "#.##", "####.#", "#####.#", "##############",
                                       "####.###########"};
  for (const char* mask : kMasks) {
    const std::string u = kx::usingForm(mask, v);
    const std::string_view m(mask);
    FUZZ_CHECK(u.size() >= m.size());
    const size_t point = m.find('.');
    const int decimals = point == std::string_view::npos ? 0 : int(m.size() - point - 1);
    if (decimals > 0) FUZZ_CHECK(u.size() > size_t(decimals) && u[u.size() - decimals - 1] == '.');
    // Rounded at the mask's decimals from the value's shortest digits.
    const double shown = kx::textToNum(u);
    const double tolerance = 0.5 * std::pow(10.0, -decimals) + std::fabs(double(v)) * 1e-6 + 1e-30;
    FUZZ_CHECK(std::fabs(shown - double(v)) <= tolerance);
    if (shown != 0) FUZZ_CHECK((shown < 0) == (u.find('-') != std::string::npos));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  checkForms(kx::textToNum(text));
  // The first four bytes as a float: every finite value, subnormals too.
  if (size >= 4) {
    float v;
    std::memcpy(&v, data, 4);
    if (std::isfinite(v)) checkForms(v);
  }
  return 0;
}
