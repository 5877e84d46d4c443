// A fresh game for unit tests: headless console, program-start state, the
// shipped KXBOWLS.INI read in a private working folder, start-up tables built.
#pragma once

#include <string>
#include <vector>

#include "game/game.h"

namespace kxtest {

// Resets the state block and reads the data file; the settings block holds
// the shipped default settings, as after a first start.
void freshGame();
// Path of the private working folder the fixture runs in.
const std::string& workDir();

// A bowl laid where a test wants it.
struct Bowl {
  int b;
  float x, y;
  bool toucher = false;
};
// A fresh game with the jack (white) at (jx, jy) and bowls 1..8, odd ones
// red (4), even ones blue (1), in a row across the rink at `othersY`
// unless `bowls` lays them elsewhere.
void layHead(float jx, float jy, const std::vector<Bowl>& bowls, float othersY);

}  // namespace kxtest
