// Green conditions: the grass speed of an end and the wind, which wanders
// every second about a base direction that turns with the direction of play.
#include <string>

#include "game/game.h"
#include "platform/numform.h"
#include "platform/platform.h"

namespace {

// Clock ticks the notice stays up: two to three seconds, as the first tick
// comes at any point of a second.
constexpr float kGrassNoticeTicks = 3;

}  // namespace

void printGrassNotice() {
  kx::color(15);
  kx::locate(24, 3);
  kx::print(" NEW GRASS CONDITIONS ");
}

void newGreenConditions() {
  // Vary the random sequence from end to end by the clock.
  if constexpr (!kLearn) {
    std::string t = kx::timeText();
    int digit = (t.size() >= 8 && t[7] >= '0' && t[7] <= '9') ? t[7] - '0' : 0;
    int n = 3 + digit;
    for (int i = 0; i < n; ++i) kx::rnd();
  }
  // The grass as set
  g.grassSpeed = g.set.grass_speed;
  // 160 asks for random grass: a new speed at every end.
  if (g.set.grass_speed == 160) {
    g.grassSpeed = kx::qint(60 * kx::rnd()) - 30 + 160;
    g.grassNoticeSeconds = kGrassNoticeTicks;
    printGrassNotice();
  }
}

// Once a second, in the order below: the wrap comes before the limit, and
// the two random draws (drift, then speed) always in that order.
void windTick() {
  // The drift wanders about 0 and is pulled back towards it.
  if (g.windDrift > 0) {
    g.windDrift = g.windDrift + kx::qint(20 * kx::rnd()) - 12;
  } else {
    g.windDrift = g.windDrift + kx::qint(20 * kx::rnd()) - 8;
  }
  // Direction: the base plus the drift
  g.set.wind_direction = g.windBase + g.windDrift;
  // The speed's random walk; never below 0.1
  // kept (docs/KEPT.md): a limit above 6 freezes it
  float old = g.set.wind_now;
  g.set.wind_now = g.set.wind_now + 0.1f * (kx::qint(10 * kx::rnd()) - 3);
  if (g.set.wind_limit > 6 || g.set.wind_now < 0.1f) g.set.wind_now = old;
  // The direction wraps at 0 and 359, its base with it
  if (g.set.wind_direction > 359) {
    g.set.wind_direction = 0;
    g.windBase = 0;
  } else if (g.set.wind_direction < 0) {
    g.set.wind_direction = 359;
    g.windBase = 359;
  }
  // Never above the limit
  if (g.set.wind_now > g.set.wind_limit) g.set.wind_now = g.set.wind_limit;
  // The wind and skill dials
  drawWindDial();
  drawSkillDial();
}

void windReversal() {
  if ((g.doubleEnd != 0 || g.set.tournament_mode != 0) && g.playStarted != 0 && g.demoMode == 0) {
    g.windBase = g.windBase - 180;
    if (g.windBase < 0) g.windBase = g.windBase + 360;
  }
  g.set.wind_direction = g.windBase;
}

void newWindDirection() {
  g.set.wind_direction = 1 + kx::qint(358 * kx::rnd());
  g.windBase = g.set.wind_direction;
}
