// Text on the graphics screen: 80x25 cells of 8x14 pixels on the active
// page. Every byte printed is a glyph (codes below 32 show their symbols);
// line breaks come only from printLine and from running past column 80.
//
// The cursor may stand in column 81 after a character went into column 80:
// the move to the next row (and the scroll at the bottom) waits for the next
// character, so filling the last row does not scroll the screen.
#include <algorithm>
#include <cstring>

#include "platform/console_state.h"
#include "platform/console/cp437_table.h"
#include "platform/numform.h"
#include "platform/platform.h"

#include "font8x14.inc"

namespace kx {

namespace {

void scrollUp(ConsoleState& c, int p) {
  constexpr size_t rowBytes = size_t(kCellH) * kScreenW;
  std::memmove(&c.pixels[p][0][0], &c.pixels[p][kCellH][0], rowBytes * (kTextRows - 1));
  std::memset(&c.pixels[p][kCellH * (kTextRows - 1)][0], 0, rowBytes);
  std::memmove(&c.cells[p][0][0], &c.cells[p][1][0], size_t(kTextCols) * (kTextRows - 1));
  std::memset(&c.cells[p][kTextRows - 1][0], 0, kTextCols);
}

void newLine(ConsoleState& c) {
  c.cursorCol = 1;
  if (c.cursorRow >= kTextRows) {
    c.cursorRow = kTextRows;
    scrollUp(c, c.activePage & 1);
  } else {
    ++c.cursorRow;
  }
}

void paintCell(ConsoleState& c, int p, int row, int col, uint8_t code) {
  const unsigned char* g = kFont8x14[code];
  uint8_t fg = uint8_t(c.textFg & 15);
  for (int y = 0; y < kCellH; ++y) {
    uint8_t* d = &c.pixels[p][(row - 1) * kCellH + y][(col - 1) * kCellW];
    unsigned bits = g[y];
    for (int x = 0; x < kCellW; ++x) d[x] = (bits & (0x80u >> x)) ? fg : 0;
  }
  c.cells[p][row - 1][col - 1] = code;
}

void appendUtf8(std::string& out, char32_t u) {
  if (u < 0x80) {
    out += char(u);
  } else if (u < 0x800) {
    out += char(0xC0 | (u >> 6));
    out += char(0x80 | (u & 0x3F));
  } else if (u < 0x10000) {
    out += char(0xE0 | (u >> 12));
    out += char(0x80 | ((u >> 6) & 0x3F));
    out += char(0x80 | (u & 0x3F));
  } else {
    out += char(0xF0 | (u >> 18));
    out += char(0x80 | ((u >> 12) & 0x3F));
    out += char(0x80 | ((u >> 6) & 0x3F));
    out += char(0x80 | (u & 0x3F));
  }
}

// Other spellings of characters the code page has.
struct Alias {
  char32_t u;
  uint8_t code;
};
constexpr Alias kAliases[] = {
    {0x03B2, 225},  // β as ß
    {0x03BC, 230},  // μ as µ
    {0x2126, 234},  // Ω sign
    {0x2211, 228},  // ∑ as Σ
    {0x2208, 238},  // ∈ as ε
    {0x03D5, 237},  // ϕ as φ
    {0x2205, 237},  // ∅ as φ
};

int codeOf(char32_t u) {
  if (u < 0x80) return int(u);
  for (int code = 128; code < 256; ++code)
    if (kCp437Unicode[code] == u) return code;
  for (int code = 1; code < 32; ++code)
    if (kCp437Unicode[code] == u) return code;
  if (u == kCp437Unicode[127]) return 127;
  for (const Alias& a : kAliases)
    if (a.u == u) return a.code;
  return '?';
}

}  // namespace

void locate(int row, int col) {
  con().cursorRow = std::clamp(row, 1, kTextRows);
  con().cursorCol = std::clamp(col, 1, kTextCols);
}

int cursorRow() { return con().cursorRow; }
int cursorCol() { return con().cursorCol; }

void color(int foreground) { con().textFg = foreground & 15; }

void color(int foreground, int backgroundEga) {
  color(foreground);
  palette(0, backgroundEga);
}

int textColor() { return con().textFg; }

void print(std::string_view text) {
  ConsoleState& c = con();
  int p = c.activePage & 1;
  c.cursorRow = std::clamp(int(c.cursorRow), 1, kTextRows);
  c.cursorCol = std::clamp(int(c.cursorCol), 1, kTextCols + 1);
  for (char ch : text) {
    if (c.cursorCol > kTextCols) newLine(c);
    paintCell(c, p, c.cursorRow, c.cursorCol, uint8_t(ch));
    ++c.cursorCol;
  }
}

void printLine(std::string_view text) {
  print(text);
  newLine(con());
}

void printNumber(float v) { print(printForm(v)); }

void printUsing(std::string_view mask, float v) { print(usingForm(mask, v)); }

int screenCharOnPage(int page, int row, int col) {
  if (page < 0 || page >= kPages || row < 1 || row > kTextRows || col < 1 || col > kTextCols) return 0;
  return con().cells[page][row - 1][col - 1];
}

int screenChar(int row, int col) { return screenCharOnPage(con().activePage & 1, row, col); }

std::string cp437(std::string_view utf8) {
  std::string out;
  size_t i = 0, n = utf8.size();
  while (i < n) {
    unsigned char b = uint8_t(utf8[i]);
    int len = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : (b & 0xF8) == 0xF0 ? 4 : 0;
    if (len == 0 || i + size_t(len) > n) {  // stray or cut-off byte
      out += '?';
      ++i;
      continue;
    }
    char32_t u = len == 1 ? b : b & (0x7F >> len);
    bool ok = true;
    for (int k = 1; k < len; ++k) {
      unsigned char cb = uint8_t(utf8[i + size_t(k)]);
      if ((cb & 0xC0) != 0x80) ok = false;
      u = (u << 6) | (cb & 0x3F);
    }
    if (!ok) {
      out += '?';
      ++i;
      continue;
    }
    out += char(codeOf(u));
    i += size_t(len);
  }
  return out;
}

std::string utf8Of(int code) {
  std::string out;
  appendUtf8(out, kCp437Unicode[code & 255]);
  return out;
}

}  // namespace kx
