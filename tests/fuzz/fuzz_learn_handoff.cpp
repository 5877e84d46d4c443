// The learning edition's reader of KXMENU.TMP on any file. It keeps its own
// scene position and scores and writes the file straight back: a record it
// takes leaves settings it can play with, a record it refuses leaves them as
// they were, and the file it writes back it takes again.
#include <cmath>

#include "game/game.h"
#include "platform/files.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

bool sameRecord(HandOffRecord a, HandOffRecord b) {
  for (int i = 1; i <= kHandOffFields; ++i)
    if (handOffField(a, i) != handOffField(b, i)) return false;
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kxfuzz::enterPrivateFolder();
  static const HandOffRecord kDefaults = shippedSettings();  // as after a first start
  g.set = kDefaults;
  kxfuzz::writeFile("KXMENU.TMP", data, size);
  if (readHandOff()) {
    for (int i = 1; i <= kHandOffFields; ++i) FUZZ_CHECK(std::isfinite(handOffField(g.set, i)));
    FUZZ_CHECK(g.set.scene_offset == kDefaults.scene_offset);
    FUZZ_CHECK(g.set.pc_side == 1 || g.set.pc_side == 4);
    FUZZ_CHECK(g.set.end_score >= 1 && g.set.end_score <= 100);
    FUZZ_CHECK(kx::fileExists("KXMENU.TMP"));
    const HandOffRecord taken = g.set;
    FUZZ_CHECK(readHandOff());
    FUZZ_CHECK(g.set.end_score == taken.end_score && g.set.pc_side == taken.pc_side);
  } else {
    FUZZ_CHECK(sameRecord(g.set, kDefaults));
  }
  kx::deleteFile("KXMENU.TMP");
  return 0;
}
