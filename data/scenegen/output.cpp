/*
 * Reads finished drawings back from the active page and turns them into file contents. Bitmaps and
 * run lists come straight from the page, so they must be made before it is cleared or redrawn. The
 * previews work from a copy taken by pageAttributes: each writer fills an RGB buffer by passing
 * attributes through a palette and egaRgb, then hands it to one shared PNG routine. Pixels stay
 * plain attribute numbers until that step, so one drawing serves several palettes.
 */
#include "data/scenegen/output.h"

#include <png.h>

#include <cstdio>
#include <cstring>

#include "platform/platform.h"

namespace scenegen {

namespace {

// The picture is 471 pixels wide (columns 2 to 472 for a scene); one more byte makes 472, since
// BMP rows must be a multiple of four bytes.
constexpr int kRowBytes = 472;
// 14 bytes of file header, 40 of info header and 256 colour entries of 4 bytes: 14 + 40 + 1024 =
// 1078.
constexpr int kHeaderBytes = 1078;

void put16(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  b[at] = uint8_t(v), b[at + 1] = uint8_t(v >> 8);
}
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

// Bits 0 to 2 are the strong blue, green and red, worth 170 each; bits 3 to 5 are the weak ones,
// worth 85. Colour 42 has bits 1, 3 and 5 set, which gives red 85, green 170, blue 85.
void egaRgb(int c, uint8_t rgb[3]) {
  rgb[0] = uint8_t(85 * (2 * ((c >> 2) & 1) + ((c >> 5) & 1)));
  rgb[1] = uint8_t(85 * (2 * ((c >> 1) & 1) + ((c >> 4) & 1)));
  rgb[2] = uint8_t(85 * (2 * (c & 1) + ((c >> 3) & 1)));
}

}  // namespace

const std::array<Palette, 4> kSeasonPalettes = {{
    {7, 8, 42, 0, 32, 48, 34, 7, 56, 1, 14, 31, 4, 16, 54, 63},   // summer
    {7, 8, 7, 0, 32, 48, 14, 7, 56, 1, 63, 31, 4, 56, 54, 63},    // winter
    {7, 8, 14, 0, 32, 48, 34, 7, 56, 1, 46, 23, 4, 48, 54, 55},   // spring and autumn
    {7, 8, 24, 0, 32, 48, 48, 49, 56, 1, 49, 35, 4, 0, 3, 7},     // night
}};
const std::array<const char*, 4> kSeasonNames = {"summer", "winter", "autumn", "night"};
// The pre-game check's own palette; its cleared screen shows colour 42.
const Palette kEntryPalette = {42, 8, 42, 0, 32, 48, 34, 7, 56, 1, 14, 31, 4, 16, 54, 63};

std::vector<uint8_t> bitmapFromPage(int x1, int bottomRow, int rows) {
  std::vector<uint8_t> b(size_t(kHeaderBytes + kRowBytes * rows), 0);
  b[0] = 'B', b[1] = 'M';
  put32(b, 2, uint32_t(b.size()));
  put32(b, 10, kHeaderBytes);
  put32(b, 14, 40);
  put32(b, 18, kRowBytes);
  put32(b, 22, uint32_t(rows));  // positive: bottom row first
  put16(b, 26, 1);
  put16(b, 28, 8);
  put32(b, 34, uint32_t(kRowBytes * rows));
  put32(b, 38, 3780);
  put32(b, 42, 2835);
  put32(b, 46, 256);
  put32(b, 50, 16);
  // The summer colours, so the file looks right in a picture viewer too.
  for (int i = 0; i < 16; ++i) {
    uint8_t rgb[3];
    egaRgb(kSeasonPalettes[0][size_t(i)], rgb);
    size_t at = 54 + size_t(i) * 4;
    // BMP colour entries run blue, green, red, then a reserved byte left at 0.
    b[at] = rgb[2], b[at + 1] = rgb[1], b[at + 2] = rgb[0];
  }
  for (int r = 0; r < rows; ++r) {
    uint8_t* row = &b[size_t(kHeaderBytes + r * kRowBytes)];
    for (int c = 0; c < kRowBytes - 1; ++c) row[c] = uint8_t(kx::point(float(x1 + c), float(bottomRow - r)));
    // Repeating the neighbour keeps this padding byte from being 0 by itself; checkNoZero tests
    // the column too and would refuse a file padded with zeros.
    row[kRowBytes - 1] = row[kRowBytes - 2];  // never shown
  }
  return b;
}

// Stops at the first zero. The file row it reports counts from the bottom: in a scene whose last
// screen row is 138, file row 5 is screen row 133.
bool checkNoZero(const std::vector<uint8_t>& bmp, int rows, const std::string& name) {
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < kRowBytes; ++c)
      if (bmp[size_t(kHeaderBytes + r * kRowBytes + c)] == 0) {
        std::fprintf(stderr, "%s: undrawn pixel at column %d, file row %d\n", name.c_str(), c, r);
        return false;
      }
  return true;
}

std::vector<Run> encodeRuns(const std::vector<Region>& regions) {
  std::vector<Run> runs;
  for (const Region& g : regions)
    for (int y = g.y1; y <= g.y2; ++y) {
      int x = g.x1;
      while (x <= g.x2) {
        int c = kx::point(float(x), float(y));
        int end = x;
        while (end + 1 <= g.x2 && kx::point(float(end + 1), float(y)) == c) ++end;
        // Colour 0 is stored as 3, but runs are split on the raw value, so neighbouring pixels of
        // 0 and 3 give two runs. A black row from 482 to 637 becomes {482, y, 3, 155}.
        runs.push_back({x, y, c == 0 ? 3 : c, end - x});
        x = end + 1;
      }
    }
  return runs;
}

std::string panelFile(const std::vector<Run>& runs) {
  std::string s = "\"K-X LAWN BOWLS PANEL\"\r\n0," + std::to_string(kPanelFrameColour) + ",0,0,0\r\n";
  for (const Run& r : runs)
    s += std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.colour) + "," +
         std::to_string(r.length) + "\r\n";
  return s;
}

std::vector<uint8_t> pageAttributes() {
  std::vector<uint8_t> a(size_t(kx::kScreenW * kx::kScreenH));
  for (int y = 0; y < kx::kScreenH; ++y)
    for (int x = 0; x < kx::kScreenW; ++x) a[size_t(y * kx::kScreenW + x)] = uint8_t(kx::point(float(x), float(y)));
  return a;
}

namespace {

bool writeRgbPng(const std::string& path, int w, int h, const std::vector<uint8_t>& rgb) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // libpng reports errors by jumping back to this point, so a failure in a later call lands here,
  // where both libpng structures and the file are released.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  for (int y = 0; y < h; ++y) png_write_row(png, const_cast<uint8_t*>(&rgb[size_t(y * w * 3)]));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  std::fclose(f);
  return true;
}

}  // namespace

bool writePreview(const std::string& path, const std::vector<uint8_t>& attrs, const std::vector<Palette>& palettes) {
  // Each tile is the 640x350 screen stretched to 640x480, as a monitor shows it.
  const int tileW = 640, tileH = 480, cols = palettes.size() > 1 ? 2 : 1;
  const int rowsOfTiles = int((palettes.size() + size_t(cols) - 1) / size_t(cols));
  const int w = tileW * cols, h = tileH * rowsOfTiles;
  std::vector<uint8_t> rgb(size_t(w * h * 3), 40);
  for (size_t p = 0; p < palettes.size(); ++p) {
    int ox = int(p % size_t(cols)) * tileW, oy = int(p / size_t(cols)) * tileH;
    for (int y = 0; y < tileH; ++y) {
      // Maps 480 output rows onto 350 screen rows by repeating some: row 479 reads 479 * 350 / 480
      // = 349, the last one.
      int sy = y * kx::kScreenH / tileH;
      for (int x = 0; x < tileW; ++x)
        egaRgb(palettes[p][attrs[size_t(sy * kx::kScreenW + x)] & 15], &rgb[size_t(((oy + y) * w + ox + x) * 3)]);
    }
  }
  return writeRgbPng(path, w, h, rgb);
}

bool writeCloseUp(const std::string& path, const std::vector<uint8_t>& attrs, int x1, int y1, int x2, int y2,
                  const std::vector<Palette>& palettes) {
  const int sx = 2, sy = 3, gap = 4;
  const int tileW = (x2 - x1 + 1) * sx, tileH = (y2 - y1 + 1) * sy;
  const int w = tileW, h = int(palettes.size()) * (tileH + gap);
  std::vector<uint8_t> rgb(size_t(w * h * 3), 40);
  for (size_t p = 0; p < palettes.size(); ++p)
    for (int y = 0; y < tileH; ++y)
      for (int x = 0; x < tileW; ++x) {
        int a = attrs[size_t((y1 + y / sy) * kx::kScreenW + x1 + x / sx)] & 15;
        egaRgb(palettes[p][a], &rgb[size_t(((int(p) * (tileH + gap) + y) * w + x) * 3)]);
      }
  return writeRgbPng(path, w, h, rgb);
}

bool writeContactSheet(const std::string& path, const std::vector<std::vector<uint8_t>>& pages, int x1, int y1, int x2,
                       int y2, const Palette& palette) {
  const int sy = 2, gap = 6;
  const int tileW = x2 - x1 + 1, tileH = (y2 - y1 + 1) * sy;
  // Adding 1 before halving gives an odd last picture its own row: 5 pages make 3 rows.
  const int w = tileW * 2 + gap, rows = int(pages.size() + 1) / 2, h = rows * (tileH + gap);
  std::vector<uint8_t> rgb(size_t(w * h * 3), 40);
  for (size_t p = 0; p < pages.size(); ++p) {
    int ox = int(p % 2) * (tileW + gap), oy = int(p / 2) * (tileH + gap);
    for (int y = 0; y < tileH; ++y)
      for (int x = 0; x < tileW; ++x)
        egaRgb(palette[pages[p][size_t((y1 + y / sy) * kx::kScreenW + x1 + x)] & 15],
               &rgb[size_t(((oy + y) * w + ox + x) * 3)]);
  }
  return writeRgbPng(path, w, h, rgb);
}

}  // namespace scenegen
