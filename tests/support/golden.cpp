/*
 * Encodes 16-colour pictures as PNG bytes in memory and checks a drawn picture against a stored
 * one. matchesGolden either rewrites the stored file and stops, or loads it through readExpected
 * and hands both pictures to diffPictures. Palettes take no part in that comparison, so a changed
 * colour alone still passes. On failure the drawn picture is saved for viewing, joined by a
 * marked-up copy when the sizes agree. Both go through encode, which holds the libpng write calls.
 */
#include "tests/support/golden.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "tests/support/files.h"
#include "tests/support/snapshot.h"

namespace kxtest {

namespace {

// libpng delivers the file in pieces; each is appended to the string that encode registered as the
// io pointer.
void appendBytes(png_structp png, png_bytep data, png_size_t length) {
  static_cast<std::string*>(png_get_io_ptr(png))->append(reinterpret_cast<const char*>(data), length);
}

// Given explicitly because libpng would otherwise install its own flush, which takes the io
// pointer for a FILE.
void noFlush(png_structp) {}

// The setjmp stays alone in here, with nothing to unwind past it.
std::string encode(int w, int h, const std::vector<uint8_t>& px, const std::vector<uint32_t>& palette) {
  std::string out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return out;
  png_infop info = png_create_info_struct(png);
  std::vector<png_color> plte;
  // The cast to png_byte keeps the low 8 bits, so 0x123456 becomes 0x12, 0x34, 0x56.
  for (uint32_t c : palette) plte.push_back(png_color{png_byte(c >> 16), png_byte(c >> 8), png_byte(c)});
  std::vector<png_bytep> rows(static_cast<size_t>(h));
  for (int y = 0; y < h; ++y) rows[size_t(y)] = const_cast<png_bytep>(px.data()) + size_t(y) * size_t(w);
  // A libpng error in any call below jumps back here. png and info are set before this point and
  // not changed after it, so both can still be freed, and a half-written `out` is dropped for an
  // empty string.
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, info ? &info : nullptr);
    return std::string();
  }
  png_set_write_fn(png, &out, appendBytes, noFlush);
  png_set_IHDR(png, info, png_uint_32(w), png_uint_32(h), 8, PNG_COLOR_TYPE_PALETTE, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_set_PLTE(png, info, plte.data(), int(plte.size()));
  png_write_info(png, info);
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return out;
}

// The expected picture dimmed, every differing pixel magenta (index 16).
std::string diffPng(const IndexedPicture& expected, const IndexedPicture& actual) {
  std::vector<uint32_t> palette;
  for (uint32_t c : expected.palette) {
    const uint32_t r = c >> 16 & 0xFF, g = c >> 8 & 0xFF, b = c & 0xFF;
    // Each channel lands in 48..111 (0 gives 48, 255 gives 63 + 48), so no dimmed colour can be
    // mistaken for the magenta.
    palette.push_back((r / 4 + 48) << 16 | (g / 4 + 48) << 8 | (b / 4 + 48));
  }
  palette.push_back(0xFF00FF);
  std::vector<uint8_t> px(expected.px);
  for (size_t i = 0; i < px.size(); ++i)
    if (px[i] != actual.px[i]) px[i] = 16;
  return encode(expected.w, expected.h, px, palette);
}

bool readExpected(const std::string& path, IndexedPicture& out, std::string& why) {
  Png png;
  if (!readPng(path, png)) {
    why = "no readable PNG at " + path;
    return false;
  }
  // Fewer than 16 entries would make the copy below read past the palette; entries beyond the
  // sixteenth are ignored.
  if (png.colourType != PNG_COLOR_TYPE_PALETTE || png.bitDepth != 8 || png.palette.size() < 16) {
    why = path + " is not an 8-bit indexed PNG of 16 colours";
    return false;
  }
  out.w = png.w;
  out.h = png.h;
  out.px = std::move(png.data);
  for (int i = 0; i < 16; ++i) out.palette[i] = png.palette[size_t(i)];
  return true;
}

}  // namespace

std::string indexedPngOf(const IndexedPicture& p) {
  return encode(p.w, p.h, p.px, std::vector<uint32_t>(p.palette, p.palette + 16));
}

PictureDiff diffPictures(const IndexedPicture& expected, const IndexedPicture& actual) {
  PictureDiff d;
  // The box starts inside out, so the first differing pixel sets all four sides. Differences at
  // (3,5) and (7,2) give x 3..7, y 2..5; equal pictures leave x2 and y2 at -1.
  d.x1 = expected.w;
  d.y1 = expected.h;
  for (int y = 0; y < expected.h; ++y)
    for (int x = 0; x < expected.w; ++x) {
      const size_t i = size_t(y) * size_t(expected.w) + size_t(x);
      if (expected.px[i] == actual.px[i]) continue;
      ++d.count;
      d.x1 = std::min(d.x1, x);
      d.y1 = std::min(d.y1, y);
      d.x2 = std::max(d.x2, x);
      d.y2 = std::max(d.y2, y);
    }
  return d;
}

testing::AssertionResult matchesGolden(const std::string& expectedPath, const IndexedPicture& actual,
                                       const std::string& outDir) {
  const char* update = std::getenv("KX_UPDATE_GOLDEN");
  // Only the exact value 1 updates. This returns before the old file is read, so a missing one can
  // be created.
  if (update && std::string(update) == "1") {
    writeFile(expectedPath, indexedPngOf(actual));
    std::fprintf(stderr, "expected picture written: %s\n", expectedPath.c_str());
    return testing::AssertionSuccess();
  }
  const std::string base = expectedPath.substr(expectedPath.find_last_of('/') + 1);
  // For a/menu.png and outDir /tmp/t this is /tmp/t/menu, to which the endings are added.
  const std::string name = outDir + "/" + base.substr(0, base.rfind(".png"));
  IndexedPicture expected;
  std::string why;
  const bool readable = readExpected(expectedPath, expected, why);
  // The sizes must match first, since diffPictures indexes both pictures by the expected one's
  // width and height. Otherwise a count of 1 stands in, so that the case is not taken for
  // equality.
  const PictureDiff d = readable && expected.w == actual.w && expected.h == actual.h
                            ? diffPictures(expected, actual)
                            : PictureDiff{1};
  if (d.count == 0) return testing::AssertionSuccess();
  writeFile(name + ".actual.png", indexedPngOf(actual));
  if (!readable)
    return testing::AssertionFailure() << why << "; the picture drawn is " << name
                                       << ".actual.png (KX_UPDATE_GOLDEN=1 writes it as the expected one)";
  if (expected.w != actual.w || expected.h != actual.h)
    return testing::AssertionFailure() << expectedPath << " is " << expected.w << "x" << expected.h
                                       << ", the picture drawn " << actual.w << "x" << actual.h << ": see "
                                       << name << ".actual.png";
  writeFile(name + ".diff.png", diffPng(expected, actual));
  return testing::AssertionFailure() << d.count << " pixels differ from " << expectedPath << ", within x "
                                     << d.x1 << ".." << d.x2 << ", y " << d.y1 << ".." << d.y2
                                     << "; the picture drawn and the differences (magenta) are "
                                     << name << ".actual.png and " << name << ".diff.png";
}

}  // namespace kxtest
