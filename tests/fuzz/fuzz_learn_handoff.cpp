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

// The shipped default settings, as after a first start.
HandOffRecord defaults() {
  kx::TextIn in;
  in.openText("14,0,0,1,1,2,0,0,0,.5,.5\r\n2,1,1,21,25,30,45,0,40,60,98,3,19,160,38,150,0,98,0,4,1,0\r\n");
  HandOffRecord h;
  for (int i = 1; i <= kHandOffFields; ++i) handOffField(h, i) = in.readNumber();
  return h;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kxfuzz::enterPrivateFolder();
  static const HandOffRecord kDefaults = defaults();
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
