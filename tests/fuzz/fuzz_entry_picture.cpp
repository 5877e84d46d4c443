// The pre-game check's entry picture from any KXentr.kxb: drawn pixel for
// pixel, the bytes past the end of the file as colour 15.
#include "detail/pregame.h"
#include "loader/picture.h"
#include "platform/platform.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kxfuzz::startConsole();
  kxfuzz::writeFile("KXentr.kxb", data, size);
  setUpEntryScreen();
  FUZZ_CHECK(!drawEntryPicture());  // no key waiting here
  for (int row = 0; row < kEntryRows; ++row) {
    for (int col = 0; col < kDrawnRowBytes; ++col) {
      const size_t at = size_t(kPictureHeaderBytes) + size_t(row) * kRowBytes + size_t(col);
      const int want = at < size ? pictureAttr(data[at]) : 15;
      FUZZ_CHECK(kx::point(78 + col, 276 - row) == want);
    }
  }
  return 0;
}
