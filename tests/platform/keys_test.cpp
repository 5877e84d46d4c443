// The named keys against the PC keyboard's codes: ordinary keys are their
// character, the others character 0 and the scan code.
#include <gtest/gtest.h>

#include <string>

#include "platform/keys.h"

namespace {

namespace key = kx::key;

TEST(Keys, EachIsThePcKeyboardsCode) {
  const struct {
    const char* name;
    std::string_view key;
    int code;
    bool extended;
  } cases[] = {
      {"Esc", key::Esc, 27, false},       {"Enter", key::Enter, 13, false},
      {"Tab", key::Tab, 9, false},        {"Backspace", key::Backspace, 8, false},
      {"Space", key::Space, 32, false},   {"Home", key::Home, 71, true},
      {"Up", key::Up, 72, true},          {"PgUp", key::PgUp, 73, true},
      {"Left", key::Left, 75, true},      {"Right", key::Right, 77, true},
      {"End", key::End, 79, true},        {"Down", key::Down, 80, true},
      {"PgDn", key::PgDn, 81, true},      {"Ins", key::Ins, 82, true},
      {"Del", key::Del, 83, true},        {"F1", key::F1, 59, true},
      {"F10", key::F10, 68, true},        {"F11", key::F11, 133, true},
      {"F12", key::F12, 134, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Keys are compared as raw bytes, so the leading zero byte is built by count: a "\0" literal
    // would give an empty std::string. Up becomes the bytes 0 and 72, Esc the single byte 27.
    const std::string bytes = c.extended ? std::string(1, '\0') + char(c.code) : std::string(1, char(c.code));
    EXPECT_EQ(c.key, bytes);
    EXPECT_EQ(key::isExtended(c.key), c.extended);
    if (c.extended) {
      // ext() takes the scan code alone and supplies the zero byte itself, so ordinary keys have
      // no counterpart to compare.
      EXPECT_EQ(key::ext(c.code), bytes);
    }
  }
}

TEST(Keys, FunctionKeysByNumber) {
  // F1 to F10 run on from 58 + 1 = 59 to 68, but F11 and F12 jump to 133 and 134, so the formula
  // stops at 10.
  for (int n = 1; n <= 10; ++n) EXPECT_EQ(key::function(n), key::ext(58 + n)) << "F" << n;
  EXPECT_EQ(key::function(11), key::F11);
  EXPECT_EQ(key::function(12), key::F12);
}

}  // namespace
