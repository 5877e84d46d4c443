// A scene bitmap KX-SCNnn.BMP of any content (the scene number from the
// first byte, the file from the rest): a file below 8 bytes is deleted and
// reported missing; any other is drawn pixel for pixel into the picture
// area, the bytes past its end as colour 15.
#include <cstdio>
#include <string>

#include "loader/picture.h"
#include "loader/scene.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kxfuzz::startConsole();
  if (size == 0) return 0;
  const int n = 1 + data[0] % 99;
  const uint8_t* file = data + 1;
  const size_t length = size - 1;

  const std::string name = prepareLoadScreen(static_cast<float>(n));
  char expected[16];
  std::snprintf(expected, sizeof expected, "KX-SCN%02d.BMP", n);
  FUZZ_CHECK(name == expected);
  kxfuzz::writeFile(name, file, length);

  const bool drawn = paintScene(static_cast<float>(n), name);
  FUZZ_CHECK(drawn == (length >= 8));
  FUZZ_CHECK(kx::fileExists(name) == drawn);
  if (!drawn) return 0;
  for (int row = 0; row < kBitmapRows; ++row) {
    for (int col = 0; col < kDrawnRowBytes; ++col) {
      const size_t at = size_t(kPictureHeaderBytes) + size_t(row) * kRowBytes + size_t(col);
      const int want = at < length ? pictureAttr(file[at]) : 15;
      FUZZ_CHECK(kx::point(2 + col, 138 - row) == want);
    }
  }
  kx::deleteFile(name);
  return 0;
}
