// The window picture as the scaler draws it, checked against the page from
// the geometry alone (picture_check.h): solid blocks, mixed pixels only
// where a block edge crosses one, the 4:3 shape, and partial redraws that
// match a whole one.
#include <gtest/gtest.h>

#include <vector>

#include "picture_check.h"
#include "platform/console/console_runtime.h"
#include "platform/platform.h"
#include "platform/linux/scaler.h"

namespace kx::rt {
namespace {

constexpr int kW = kScreenW;
constexpr int kH = kScreenH;

std::vector<uint8_t> page(int (*pattern)(int x, int y)) {
  std::vector<uint8_t> p(size_t(kW) * kH);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) p[size_t(y) * kW + size_t(x)] = uint8_t(pattern(x, y) & 15);
  return p;
}

// Neighbours differ almost everywhere, across and down.
int busy(int x, int y) { return (x * 7 + y * 3 + (x / 5) * (y / 3)) % 16; }
int columns(int x, int) { return x % 16; }
int rows(int, int y) { return y % 16; }

void paletteRgb(uint32_t rgb[16]) {
  const int ega[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};
  for (int i = 0; i < 16; ++i) rgb[i] = 0xFF000000u | egaRgb(ega[i]);
}

std::vector<uint32_t> drawAll(Scaler& s, const std::vector<uint8_t>& p, const uint32_t rgb[16]) {
  std::vector<uint32_t> out(size_t(s.outW) * size_t(s.outH), 0x12345678u);
  clearBars(s, out.data(), s.outW);
  scaleRows(s, p.data(), rgb, out.data(), s.outW, 0, s.view.h - 1);
  return out;
}

kxtest::PictureCheck check(const Scaler& s, const std::vector<uint32_t>& out,
                           const std::vector<uint8_t>& p, const uint32_t rgb[16]) {
  return kxtest::checkPicture(
      [&](int x, int y) { return out[size_t(y) * size_t(s.outW) + size_t(x)]; }, s.outW, s.outH,
      [&](int x, int y) { return int(p[size_t(y) * kW + size_t(x)]); }, rgb,
      s.mode == ScaleMode::Nearest);
}

TEST(Scaler, PictureIsTheLargestCentredFourByThree) {
  struct Case {
    int w, h;
    Viewport want;
  } cases[] = {
      {960, 720, {0, 0, 960, 720}},   {1280, 720, {160, 0, 960, 720}},
      {800, 800, {0, 100, 800, 600}}, {1000, 700, {33, 0, 933, 700}},
      {641, 481, {0, 0, 641, 480}},   {1920, 1080, {240, 0, 1440, 1080}},
  };
  for (const Case& c : cases) {
    Viewport v = fitAspect(c.w, c.h);
    EXPECT_EQ(v.x, c.want.x) << c.w << "x" << c.h;
    EXPECT_EQ(v.y, c.want.y) << c.w << "x" << c.h;
    EXPECT_EQ(v.w, c.want.w) << c.w << "x" << c.h;
    EXPECT_EQ(v.h, c.want.h) << c.w << "x" << c.h;
  }
}

TEST(Scaler, EverySourcePixelIsASolidBlockAndOnlyEdgesMix) {
  uint32_t rgb[16];
  paletteRgb(rgb);
  const std::vector<uint8_t> p = page(busy);
  const int sizes[][2] = {{960, 720}, {1280, 960}, {934, 700}, {1000, 600}, {1920, 1080},
                          {700, 525}, {641, 481},  {2560, 1440}, {320, 240}};
  for (ScaleMode mode : {ScaleMode::Sharp, ScaleMode::Nearest})
    for (const auto& size : sizes) {
      Scaler s;
      scalerSetup(s, size[0], size[1], mode);
      kxtest::PictureCheck r = check(s, drawAll(s, p, rgb), p, rgb);
      const char* name = mode == ScaleMode::Sharp ? "sharp " : "nearest ";
      EXPECT_TRUE(r.ok()) << name << size[0] << "x" << size[1] << ": " << r.first;
      if (mode == ScaleMode::Nearest) {
        EXPECT_EQ(r.mixedPixels, 0) << name << size[0] << "x" << size[1];
      }
    }
}

// A whole-number scale along an axis mixes nothing along it: vertical
// stripes in a picture 1280 (2 x 640) wide, horizontal ones 700 (2 x 350)
// tall keep to the palette; the other scale of each mixes at its edges.
TEST(Scaler, WholeNumberScaleKeepsToThePalette) {
  uint32_t rgb[16];
  paletteRgb(rgb);
  struct Case {
    int (*pattern)(int, int);
    int w, h;
    bool mixes;
  } cases[] = {
      {columns, 1280, 960, false}, {columns, 1920, 1440, false}, {rows, 934, 700, false},
      {rows, 1400, 1050, false},   {columns, 960, 720, true},    {rows, 960, 720, true},
  };
  for (const Case& c : cases) {
    const std::vector<uint8_t> p = page(c.pattern);
    Scaler s;
    scalerSetup(s, c.w, c.h, ScaleMode::Sharp);
    kxtest::PictureCheck r = check(s, drawAll(s, p, rgb), p, rgb);
    EXPECT_TRUE(r.ok()) << c.w << "x" << c.h << ": " << r.first;
    EXPECT_EQ(r.mixedPixels > 0, c.mixes) << c.w << "x" << c.h << " " << r.mixedPixels;
  }
}

// Redrawing only the window rows of changed source rows gives the same
// picture as drawing it all again, at the page's edges as well.
TEST(Scaler, ChangedRowsRedrawnAloneMatchAWholeRedraw) {
  uint32_t rgb[16];
  paletteRgb(rgb);
  const int sizes[][2] = {{960, 720}, {1000, 600}, {934, 700}, {1281, 963}};
  const int spans[][2] = {{0, 0}, {100, 120}, {349, 349}, {13, 13}, {0, 349}};
  for (ScaleMode mode : {ScaleMode::Sharp, ScaleMode::Nearest})
    for (const auto& size : sizes)
      for (const auto& span : spans) {
        Scaler s;
        scalerSetup(s, size[0], size[1], mode);
        std::vector<uint8_t> p = page(busy);
        std::vector<uint32_t> out = drawAll(s, p, rgb);
        for (int y = span[0]; y <= span[1]; ++y)
          for (int x = 0; x < kW; ++x) p[size_t(y) * kW + size_t(x)] = uint8_t((x / 3 + y) % 16);
        int first = 0, last = 0;
        ASSERT_TRUE(outputRows(s, span[0], span[1], first, last));
        scaleRows(s, p.data(), rgb, out.data(), s.outW, first, last);
        Scaler fresh;
        scalerSetup(fresh, size[0], size[1], mode);
        EXPECT_TRUE(out == drawAll(fresh, p, rgb))
            << size[0] << "x" << size[1] << " rows " << span[0] << "-" << span[1];
      }
}

}  // namespace
}  // namespace kx::rt
