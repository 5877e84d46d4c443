// The game's reader of KXMENU.TMP (readHandOff with its range check) on any
// file. A record it takes must be one the game can play with; a record it
// refuses leaves the settings as they were; and what it took, written back
// by writeHandOff, reads back the same.
#include <cmath>

#include "game/game.h"
#include "platform/files.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

// Equal field by field (a -0 read back as 0 is the same setting).
bool sameRecord(HandOffRecord a, HandOffRecord b) {
  for (int i = 1; i <= kHandOffFields; ++i)
    if (handOffField(a, i) != handOffField(b, i)) return false;
  return true;
}

void checkPlayable(HandOffRecord h) {
  for (int i = 1; i <= kHandOffFields; ++i) FUZZ_CHECK(std::isfinite(handOffField(h, i)));
  FUZZ_CHECK(h.scene_offset >= 1 && std::fmod(h.scene_offset, 2.0f) == 1.0f);
  FUZZ_CHECK(h.pc_side == 1 || h.pc_side == 4);
  FUZZ_CHECK(h.vs_pc == 0 || h.vs_pc == 1);
  FUZZ_CHECK(h.tournament_mode == 0 || h.tournament_mode == 1);
  FUZZ_CHECK(h.end_score >= 1 && h.end_score <= 100);
  FUZZ_CHECK(h.scenery_mode >= 0 && h.scenery_mode <= 4);
  FUZZ_CHECK(h.score_side1 >= 0 && h.score_side4 >= 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kxfuzz::enterPrivateFolder();
  kxfuzz::writeFile("KXMENU.TMP", data, size);
  const HandOffRecord before = g.set;
  if (readHandOff()) {
    checkPlayable(g.set);
    FUZZ_CHECK(g.gameTotal[1] == g.set.score_side1 && g.gameTotal[4] == g.set.score_side4);
    const HandOffRecord taken = g.set;
    writeHandOff();
    g.set = HandOffRecord{};
    g.gameTotal = {};
    FUZZ_CHECK(readHandOff());
    FUZZ_CHECK(sameRecord(g.set, taken));
    FUZZ_CHECK(g.gameTotal[1] == taken.score_side1 && g.gameTotal[4] == taken.score_side4);
  } else {
    FUZZ_CHECK(sameRecord(g.set, before));
  }
  kx::deleteFile("KXMENU.TMP");
  return 0;
}
