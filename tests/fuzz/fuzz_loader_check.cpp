// The scene check against any KXloader.dat: it answers without a fault, the
// same answer every time; and the check data made from the block passes.
#include "loader/scene.h"
#include "platform/platform.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// The header block on page 0 holds a fixed pattern of every attribute.
void paintBlock() {
  static bool painted = false;
  if (painted) return;
  kx::screen(0, 0);
  for (int c = 0; c < kCheckColumns; ++c)
    for (int r = 0; r < kCheckRows; ++r) kx::pset(kCheckLeft + c, r, (c * 7 + r * 3) % 16);
  FUZZ_CHECK(writeCheckData("KXloader.dat"));
  FUZZ_CHECK(checkSceneBlock());
  painted = true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kxfuzz::startConsole();
  paintBlock();
  kxfuzz::writeFile("KXloader.dat", data, size);
  const bool same = checkSceneBlock();
  FUZZ_CHECK(checkSceneBlock() == same);
  return 0;
}
