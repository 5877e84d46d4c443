/*
 * Reads a snapshot's text file and page images back into structures that tests can query by cell.
 * readSnapshot checks the layout and fills the rows, which cell and text then index by character,
 * not by byte. readPixels goes through readPng and keeps the image only if it has the form that
 * cellInk relies on. Failure shows in an ok flag or a false return, so look at that before the
 * contents.
 */
#include "tests/support/snapshot.h"

#include <png.h>

#include <cstdio>
#include <set>
#include <sstream>

#include "tests/support/files.h"

namespace kxtest {

namespace {

// Splits UTF-8 text into its characters.
std::vector<std::string> chars(const std::string& s) {
  std::vector<std::string> out;
  for (size_t i = 0; i < s.size();) {
    const unsigned char b = static_cast<unsigned char>(s[i]);
    // The lead byte gives the length: 0xC2 masks to 0xC0, so two bytes, and 0xE2 masks to 0xE0, so
    // three.
    const size_t len = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : 4;
    out.push_back(s.substr(i, len));
    i += len;
  }
  return out;
}

}  // namespace

std::string Snapshot::cell(int page, int r, int c) const {
  // Checked first because row() uses at(), which throws for a row outside the page.
  if (page < 0 || page > 1 || r < 1 || size_t(r) > rows[page].size()) return "";
  const std::vector<std::string> cs = chars(row(page, r));
  return c >= 1 && size_t(c) <= cs.size() ? cs[size_t(c) - 1] : std::string();
}

std::string Snapshot::text(int page, int r, int c, int len) const {
  std::string s;
  for (int i = c; i < c + len; ++i) s += cell(page, r, i);
  return s;
}

bool Snapshot::pageHas(int page, const std::string& text) const {
  for (const std::string& r : rows[page])
    if (r.find(text) != std::string::npos) return true;
  return false;
}

Snapshot readSnapshot(const std::string& dir, const std::string& name) {
  Snapshot s;
  const std::vector<std::string> l = lines(readFile(dir + "/" + name + ".txt"));
  // 54 lines are the two leading ones plus, for each page, a header and 25 rows: 2 + 2 * 26.
  if (l.size() != 54 || std::sscanf(l[0].c_str(), "visible %d active %d", &s.visible, &s.active) != 2) return s;
  std::istringstream pal(l[1]);
  std::string word;
  pal >> word;
  for (int& p : s.palette) pal >> p;
  // Steps over the page headers: page 0 takes l[3] to l[27], page 1 takes l[29] to l[53].
  for (int page = 0; page < 2; ++page)
    for (size_t r = 0; r < 25; ++r) s.rows[page].push_back(l[3 + size_t(page) * 26 + r]);
  s.ok = word == "palette" && !pal.fail() && l[2] == "page 0" && l[28] == "page 1";
  return s;
}

uint32_t Png::rgb(int x, int y) const {
  const size_t i = size_t(y) * size_t(w) + size_t(x);
  if (colourType == PNG_COLOR_TYPE_PALETTE) return palette.at(data[i]);
  return uint32_t(data[3 * i]) << 16 | uint32_t(data[3 * i + 1]) << 8 | data[3 * i + 2];
}

namespace {

// The setjmp stays in here, apart from the caller's fopen and fclose: a jump
// back past an fclose in the same function is what the compiler rightly
// warns of. What libpng fills belongs to the caller.
bool decodePng(std::FILE* f, Png& out) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  // With no error handler given, libpng reports an error by jumping back to here.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_init_io(png, f);
  png_read_info(png, info);
  out.w = int(png_get_image_width(png, info));
  out.h = int(png_get_image_height(png, info));
  out.colourType = png_get_color_type(png, info);
  out.bitDepth = png_get_bit_depth(png, info);
  if (out.colourType == PNG_COLOR_TYPE_PALETTE) {
    png_colorp plte = nullptr;
    int n = 0;
    png_get_PLTE(png, info, &plte, &n);
    for (int i = 0; i < n; ++i)
      out.palette.push_back(uint32_t(plte[i].red) << 16 | uint32_t(plte[i].green) << 8 | plte[i].blue);
  }
  const size_t rowBytes = png_get_rowbytes(png, info);
  out.data.assign(rowBytes * size_t(out.h), 0);
  std::vector<png_bytep> rows(size_t(out.h));
  // libpng writes through these pointers, so out.data must not be resized before png_read_image is
  // done.
  for (int y = 0; y < out.h; ++y) rows[size_t(y)] = out.data.data() + size_t(y) * rowBytes;
  png_read_image(png, rows.data());
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

}  // namespace

bool readPng(const std::string& path, Png& out) {
  // decodePng appends to the palette, so entries of an earlier image must go first.
  out = Png{};
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  const bool ok = decodePng(f, out);
  std::fclose(f);
  return ok;
}

Pixels readPixels(const std::string& dir, const std::string& name, int page) {
  Pixels p;
  Png png;
  if (!readPng(dir + "/" + name + "." + std::to_string(page) + ".png", png)) return p;
  // the pixel index is the attribute: only the snapshot's own form will do
  if (png.colourType != PNG_COLOR_TYPE_PALETTE || png.bitDepth != 8 || png.w != 640 || png.h != 350) return p;
  p.px = std::move(png.data);
  p.ok = true;
  return p;
}

// A cell is 8 x 14 pixels, so row 2, column 3 covers y 14 to 27 and x 16 to 23. The set makes the
// result ascending and free of duplicates. Pixels::at checks no bounds: p.ok must hold, with row
// in 1..25 and col in 1..80.
std::vector<int> cellInk(const Pixels& p, int row, int col) {
  std::set<int> ink;
  for (int y = (row - 1) * 14; y < row * 14; ++y)
    for (int x = (col - 1) * 8; x < col * 8; ++x)
      if (p.at(x, y) != 0) ink.insert(p.at(x, y));
  return {ink.begin(), ink.end()};
}

}  // namespace kxtest
