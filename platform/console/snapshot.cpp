// What a snapshot shows, apart from the files it goes into (snapshot_png.cpp
// on Linux, the page's store in the browser): the text cells as UTF-8, the
// palette's colours, and the whole-file writes.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/console/console_runtime.h"
#include "platform/console_state.h"
#include "platform/platform.h"

namespace kx {
namespace rt {

uint32_t egaRgb(int c) {
  auto bit = [c](int b) { return (c >> b) & 1; };
  uint32_t r = uint32_t(85 * (2 * bit(2) + bit(5)));
  uint32_t g = uint32_t(85 * (2 * bit(1) + bit(4)));
  uint32_t b = uint32_t(85 * (2 * bit(0) + bit(3)));
  return (r << 16) | (g << 8) | b;
}

void pageToArgb(const uint8_t* page, const uint8_t palette[16], uint32_t* out) {
  uint32_t colours[16];
  for (int i = 0; i < 16; ++i) colours[i] = 0xFF000000u | egaRgb(palette[i] & 63);
  for (int i = 0; i < kScreenW * kScreenH; ++i) out[i] = colours[page[i] & 15];
}

std::string pageRowText(int page, int row) {
  // Built once: the UTF-8 form of each code (code 0 shows as a blank). Plain
  // arrays, so they are still there when the exit handler writes "final".
  static char glyph[256][5];
  static bool ready = false;
  if (!ready) {
    for (int c = 0; c < 256; ++c) {
      std::string u = c == 0 ? std::string(" ") : utf8Of(c);
      std::snprintf(glyph[c], sizeof glyph[c], "%s", u.substr(0, 4).c_str());
    }
    ready = true;
  }
  const uint8_t* cells = con().cells[page][row - 1];
  std::string out;
  out.reserve(kTextCols * 3);
  for (int col = 0; col < kTextCols; ++col) out += glyph[cells[col]];
  return out;
}

std::string snapshotText() {
  ConsoleState& s = con();
  std::string t = "visible " + std::to_string(s.visiblePage) + " active " +
                  std::to_string(s.activePage) + "\npalette";
  for (int i = 0; i < 16; ++i) t.append(" ").append(std::to_string(s.palette[i]));
  t += "\n";
  for (int page = 0; page < kPages; ++page) {
    t += "page " + std::to_string(page) + "\n";
    for (int row = 1; row <= kTextRows; ++row) t += pageRowText(page, row) + "\n";
  }
  return t;
}

}  // namespace rt


}  // namespace kx
