// A private console for tests of drawing and text: graphics mode, page 0,
// default palette, white text, everything cleared.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/console_state.h"
#include "platform/platform.h"

namespace kx {

class ScreenTest : public ::testing::Test {
 protected:
  static ConsoleState& state() {
    static ConsoleState* s = new ConsoleState();  // kept: con() may outlive a test
    return *s;
  }

  void SetUp() override {
    ConsoleState& s = state();
    std::memset(static_cast<void*>(&s), 0, sizeof s);
    s.magic = kConsoleMagic;
    s.version = kConsoleVersion;
    s.cursorRow = 1;
    s.cursorCol = 1;
    s.textFg = 15;
    attachConsole(&s);
    resetPalette();
  }

  // Rows of a page region, '.' for attribute 0 and a hex digit otherwise.
  static std::string grid(int x0, int y0, int w, int h, int page = 0) {
    std::string out;
    for (int y = y0; y < y0 + h; ++y) {
      for (int x = x0; x < x0 + w; ++x) {
        int a = state().pixels[page][y][x];
        out += a == 0 ? '.' : "0123456789abcdef"[a & 15];
      }
      out += '\n';
    }
    return out;
  }

  // Pixels of a page that are not 0.
  static int litPixels(int page = 0) {
    int n = 0;
    for (int y = 0; y < kScreenH; ++y)
      for (int x = 0; x < kScreenW; ++x) n += state().pixels[page][y][x] != 0;
    return n;
  }
};

// Golden pictures are written one row per line after a leading newline.
inline std::string picture(const char* rows) { return rows[0] == '\n' ? rows + 1 : rows; }

}  // namespace kx
