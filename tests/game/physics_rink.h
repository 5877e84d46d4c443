// A quiet rink for collision tests: nothing in play, objects far apart;
// each test places the objects it needs.
#pragma once

#include "platform/platform.h"
#include "tests/game/fixture.h"

namespace kxtest {

inline void emptyRink() {
  freshGame();
  g.showHelpPrompt = 0;
  startEnd();
  kx::screen(0, 0);
  for (int o = 0; o <= 8; ++o) {
    RinkObject& r = g.objects[o];
    r.live = 0;
    r.speed = 0;
    r.x = 400 + 10 * o;  // far apart, out of reach of each other
    r.y = 100;
  }
  g.pairMemory = {};
  g.set.chip_odds = 3;
  g.set.sound_system = 0;
}

// Object o in play at (x, y).
inline RinkObject& place(int o, float x, float y, float speed = 0, float heading = 90) {
  RinkObject& r = g.objects[o];
  r.x = r.drawnX = x;
  r.y = r.drawnY = y;
  r.speed = speed;
  r.launchSpeed = speed;
  r.heading = heading;
  r.live = 1;
  return r;
}

}  // namespace kxtest
