// The state block and its three small helpers.
#include "game/state.h"

#include <cmath>

#include "game/format.h"
#include "game/stats.h"

GameState g;

int idx(float v) {
  // Far outside every table (or not a number): an index no table has.
  if (!(v > -1e6f && v < 1e6f)) return -1;
  return static_cast<int>(std::nearbyint(v));
}

float flip(float v) {
  int i = idx(v);
  return (i >= 0 && i < static_cast<int>(g.flipTable.size())) ? g.flipTable[i] : 0;
}

float other(float side) {
  int i = idx(side);
  return (i >= 0 && i < static_cast<int>(g.otherSide.size())) ? g.otherSide[i] : 0;
}

float advance(float counter) {
  int i = idx(counter);
  // kept (docs/KEPT.md): a counter stops at the table's last entry (10)
  if (i < 0) i = 0;
  if (i >= static_cast<int>(g.stepTable.size())) i = static_cast<int>(g.stepTable.size()) - 1;
  return g.stepTable[i];
}

bool isPcBowl(int object) {
  if (g.demoMode == 1) return true;
  return g.set.vs_pc == 1 && g.objects[object].colour == g.set.pc_side;
}

void resetGameState() {
  g = GameState{};
  resetGameStats();
  gameFormat = GameFormat{};
}
