// The built-in scene drawn from any KXSWAD.KXB: the runs are drawn and the
// picture finished without a fault, and the frame around it is in place.
#include "loader/scene.h"
#include "platform/platform.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kxfuzz::startConsole();
  kxfuzz::writeFile("KXSWAD.KXB", data, size);
  const std::string name = prepareLoadScreen(0);
  FUZZ_CHECK(paintScene(0, name));
  FUZZ_CHECK(kx::point(0, 0) == 7 && kx::point(474, 349) == 7 && kx::point(1, 1) == 13);
  for (int y = 0; y < kx::kScreenH; y += 7)
    for (int x = 0; x < kx::kScreenW; x += 5) FUZZ_CHECK(kx::point(x, y) >= 0 && kx::point(x, y) <= 15);
  return 0;
}
