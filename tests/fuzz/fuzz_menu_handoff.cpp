// kxmenu's reader of KXMENU.TMP on any file: the file is gone after the
// read; a record it takes starts the editor, whose screen, world-file head
// and written-back record are made without a fault, and the record it writes
// reads back the same.
#include <cmath>
#include <string>
#include <vector>

#include "menu/menu.h"
#include "platform/files.h"
#include "tests/fuzz/fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  kxfuzz::startConsole();
  kxfuzz::writeFile("KXMENU.TMP", data, size);
  HandOffRecord rec;
  const bool ok = readHandOffFile(rec);
  FUZZ_CHECK(!kx::fileExists("KXMENU.TMP"));
  if (!ok) return 0;
  for (int i = 1; i <= kHandOffFields; ++i) FUZZ_CHECK(std::isfinite(handOffField(rec, i)));

  startMenu(rec, "Fuzz Player", "Nowhere");
  drawingPass();
  drawRankingScreen();
  worldFileHead();

  const HandOffRecord out = recordToWrite(menu.table, menu.rec, menu.displayedBest);
  FUZZ_CHECK(writeHandOffFile(out));
  HandOffRecord back;
  FUZZ_CHECK(readHandOffFile(back));
  for (int i = 1; i <= kHandOffFields; ++i) {
    // An overflowed value is written as the largest float; the game's range
    // check refuses it.
    const float a = handOffField(out, i), b = handOffField(back, i);
    if (std::isfinite(a)) FUZZ_CHECK(a == b);
  }
  return 0;
}
