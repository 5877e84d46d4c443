// Pictures compared with expected ones kept as 8-bit indexed PNG files in
// the source tree. The pixel index is what is compared; the PNG's palette
// only makes the file readable by eye.
//
// KX_UPDATE_GOLDEN=1 writes the expected files from what the code draws
// now instead of comparing (look at them before committing them).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace kxtest {

struct IndexedPicture {
  int w = 0;
  int h = 0;
  std::vector<uint8_t> px;  // w*h indices 0..15, row-major
  uint32_t palette[16] = {};  // 0xRRGGBB of each index
};

// An 8-bit indexed PNG of the picture; "" when libpng fails.
std::string indexedPngOf(const IndexedPicture& p);

// Where two pictures of the same size differ.
struct PictureDiff {
  int count = 0;
  int x1 = 0, y1 = 0, x2 = -1, y2 = -1;  // bounding box of the differing pixels
};
PictureDiff diffPictures(const IndexedPicture& expected, const IndexedPicture& actual);

// `actual` against the PNG at `expectedPath`. On a mismatch (or a missing or
// unreadable file) NAME.actual.png and NAME.diff.png go into `outDir` (the
// diff shows the expected picture dimmed and each differing pixel in
// magenta), and the message names the folder, the count of differing pixels
// and their bounding box. With KX_UPDATE_GOLDEN=1 the file is written instead.
testing::AssertionResult matchesGolden(const std::string& expectedPath, const IndexedPicture& actual,
                                       const std::string& outDir);

}  // namespace kxtest
