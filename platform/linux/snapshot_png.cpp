// Snapshots: both pages as 8-bit indexed PNGs (pixel = attribute, PLTE = the
// current palette) and the text cells as UTF-8, written into KX_SNAPDIR.
// Each file goes through a temporary name and a rename, the .txt last, so
// whoever watches the folder never reads half a snapshot.
#include <png.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/console/console_runtime.h"
#include "platform/files.h"
#include "platform/console_state.h"
#include "platform/platform.h"

namespace kx {
namespace rt {
namespace {

void appendBytes(png_structp png, png_bytep data, png_size_t length) {
  auto* out = static_cast<std::string*>(png_get_io_ptr(png));
  out->append(reinterpret_cast<const char*>(data), length);
}

void noFlush(png_structp) {}

// Rows of `bytesPerPixel` bytes each; colourType PNG_COLOR_TYPE_PALETTE
// (with `palette`) or PNG_COLOR_TYPE_RGB.
std::string encodePng(int w, int h, int colourType, const png_color* palette, int paletteSize,
                      const std::vector<png_bytep>& rows) {
  std::string out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return out;
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return {};
  }
  png_set_write_fn(png, &out, appendBytes, noFlush);
  png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), 8, colourType, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (palette) png_set_PLTE(png, info, palette, paletteSize);
  if (colourType == PNG_COLOR_TYPE_PALETTE) png_set_filter(png, 0, PNG_FILTER_NONE);
  png_write_info(png, info);
  png_write_image(png, const_cast<png_bytepp>(rows.data()));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

std::string snapDir() {
  const char* d = std::getenv("KX_SNAPDIR");
  return (d && *d) ? std::string(d) : std::string(".");
}

}  // namespace

std::string indexedPng(const uint8_t* page, const uint8_t palette[16]) {
  png_color plte[16];
  for (int i = 0; i < 16; ++i) {
    uint32_t rgb = egaRgb(palette[i] & 63);
    plte[i] = png_color{png_byte(rgb >> 16), png_byte(rgb >> 8), png_byte(rgb)};
  }
  std::vector<uint8_t> px(page, page + kScreenW * kScreenH);
  for (uint8_t& p : px) p &= 15;  // a stray value must not index past PLTE
  std::vector<png_bytep> rows(kScreenH);
  for (int y = 0; y < kScreenH; ++y) rows[size_t(y)] = px.data() + y * kScreenW;
  return encodePng(kScreenW, kScreenH, PNG_COLOR_TYPE_PALETTE, plte, 16, rows);
}

std::string rgbPng(const uint32_t* argb, int w, int h, int pitchPixels) {
  std::vector<uint8_t> rgb(size_t(w) * size_t(h) * 3);
  std::vector<png_bytep> rows(static_cast<size_t>(h));
  for (int y = 0; y < h; ++y) {
    uint8_t* row = rgb.data() + size_t(y) * size_t(w) * 3;
    rows[size_t(y)] = row;
    for (int x = 0; x < w; ++x) {
      uint32_t p = argb[size_t(y) * size_t(pitchPixels) + size_t(x)];
      row[3 * x] = uint8_t(p >> 16);
      row[3 * x + 1] = uint8_t(p >> 8);
      row[3 * x + 2] = uint8_t(p);
    }
  }
  return encodePng(w, h, PNG_COLOR_TYPE_RGB, nullptr, 0, rows);
}

}  // namespace rt

void snapshot(const std::string& name) {
  ConsoleState& s = con();
  std::string dir = rt::snapDir();
  makeFolder(dir, 0755);  // an existing folder is fine; a failure shows below
  std::string base = dir + "/" + name;
  bool ok = true;
  for (int page = 0; page < kPages; ++page) {
    std::string png = rt::indexedPng(&s.pixels[page][0][0], s.palette);
    ok = !png.empty() && saveFile(base + "." + std::to_string(page) + ".png", png, false) && ok;
  }
  ok = saveFile(base + ".txt", rt::snapshotText(), false) && ok;
  if (!ok) std::fprintf(stderr, "cannot write the snapshot %s\n", base.c_str());
  if (rt::windowOpen()) {
    const char* shots = std::getenv("KX_WINDOW_SHOT");
    if (shots && *shots && !rt::hasFeature(rt::Feature::WindowShot))
      std::fprintf(stderr, "KX_WINDOW_SHOT: this window takes no shots\n");
    else if (shots && *shots)
      rt::windowShot(std::string(shots) + "/" + name + ".window.png");  // says itself why not
  }
}

}  // namespace kx
