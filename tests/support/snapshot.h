// What a snapshot holds, read back as the tests look at it: NAME.txt (the
// pages, the palette and the text cells of both pages) and NAME.P.png (a
// page's attributes, the pixel index of an 8-bit indexed PNG).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kxtest {

struct Snapshot {
  bool ok = false;  // the file was there, exactly as the console writes it
  int visible = -1;
  int active = -1;
  int palette[16] = {};
  std::vector<std::string> rows[2];  // 25 rows of 80 UTF-8 characters each

  // Row r (1..25) of a page as its UTF-8 text.
  const std::string& row(int page, int r) const { return rows[page].at(size_t(r - 1)); }
  // The character of one cell as UTF-8; "" outside the page.
  std::string cell(int page, int r, int c) const;
  // `len` cells from (r, c) on.
  std::string text(int page, int r, int c, int len) const;
  bool pageHas(int page, const std::string& text) const;
  bool has(const std::string& text) const { return pageHas(0, text) || pageHas(1, text); }
};
Snapshot readSnapshot(const std::string& dir, const std::string& name);

// A PNG as it is stored: indices and PLTE for palette images, RGB triples
// otherwise.
struct Png {
  int w = 0;
  int h = 0;
  int colourType = -1;
  int bitDepth = 0;
  std::vector<uint8_t> data;      // w*h indices, or w*h*3 RGB
  std::vector<uint32_t> palette;  // 0xRRGGBB
  uint32_t rgb(int x, int y) const;
};
bool readPng(const std::string& path, Png& out);

// Attributes of one page of a snapshot, 640 x 350, row-major.
struct Pixels {
  bool ok = false;
  std::vector<uint8_t> px;
  int at(int x, int y) const { return px[size_t(y) * 640 + size_t(x)]; }
};
Pixels readPixels(const std::string& dir, const std::string& name, int page);
// The attributes other than 0 painted in text cell (row, col).
std::vector<int> cellInk(const Pixels& p, int row, int col);

}  // namespace kxtest
