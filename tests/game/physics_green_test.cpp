// Green conditions: the grass speed of each end and the wind's random walk.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "platform/numform.h"
#include "platform/platform.h"
#include "tests/game/fixture.h"
#include "tests/game/physics_random.h"

namespace {

// Two characters are enough to recognise the message, but only on a cleared screen: text left from
// an earlier call would count as shown, hence the cls before each check.
bool grassMessageShown() { return kx::screenChar(24, 4) == 'N' && kx::screenChar(24, 8) == 'G'; }

void freshGreen(float grassSetting) {
  kxtest::freshGame();
  kx::screen(0, 0);
  kx::cls();
  g.set.grass_speed = grassSetting;
}

// Draws thrown away before the grass: 3 + the last digit of the clock.
int discardedDraws() { return 3 + (kx::timeText()[7] - '0'); }

// Every occasion a new end's grass is set: before the first key, after it,
// and several ends in a row. 160 draws anew each time, any other setting
// stays what it is and says nothing.
TEST(PhysicsGreen, GrassOfEveryEnd) {
  struct Case {
    float setting;
    float helpPrompt;  // 1: an end set up before the first key press
  };
  const Case cases[] = {{160, 1}, {160, 0}, {120, 1}, {120, 0}, {50, 0}, {250, 0}};
  for (const Case& c : cases) {
    freshGreen(c.setting);
    g.showHelpPrompt = c.helpPrompt;
    for (int end = 1; end <= 4; ++end) {
      kx::cls();
      std::vector<float> r = kxtest::peekRandom(discardedDraws() + 1);
      newGreenConditions();
      const float expected = c.setting == 160 ? kx::qint(60 * r.back()) - 30 + 160 : c.setting;
      EXPECT_EQ(g.grassSpeed, expected) << c.setting << " end " << end;
      EXPECT_EQ(grassMessageShown(), c.setting == 160) << c.setting << " end " << end;
    }
  }
}

TEST(PhysicsGreen, RandomGrassStaysWithinThirtyOf160) {
  freshGreen(160);
  g.showHelpPrompt = 0;
  float low = 1000, high = 0;
  for (int end = 0; end < 400; ++end) {
    newGreenConditions();
    low = std::min(low, g.grassSpeed);
    high = std::max(high, g.grassSpeed);
  }
  EXPECT_GE(low, 130);
  EXPECT_LE(high, 189);
  EXPECT_LT(low, 140);   // the draws do spread over the range
  EXPECT_GT(high, 180);
}

TEST(PhysicsGreen, WindSpeedStaysUnderItsLimit) {
  for (int i = 0; i < 50; ++i) {
    freshGreen(160);
    g.set.wind_limit = 5.8f;
    g.set.wind_now = 5.8f;
    windTick();
    // One tick changes the speed by -0.3 to +0.6. From the limit itself a rise is cut back to 5.8,
    // and the largest fall ends at 5.5, with a little slack for rounding.
    EXPECT_GE(g.set.wind_now, 5.5f - 1e-5f);
    EXPECT_LE(g.set.wind_now, 5.8f);
  }
}

TEST(PhysicsGreen, WindSpeedStep) {
  struct Case {
    float limit, now;
  };
  const Case cases[] = {{5.8f, 2}, {5.8f, 0.1f}, {0, 0}, {7, 2}};
  for (const Case& c : cases) {
    freshGreen(160);
    g.set.wind_limit = c.limit;
    g.set.wind_now = c.now;
    std::vector<float> r = kxtest::peekRandom(2);
    windTick();
    // The tick spends its first draw on the direction, so the speed uses r[1]. A draw of 0.8 gives
    // 8 - 3 = 5 tenths, taking 2 to 2.5. A limit above 6 freezes the wind, and a result under 0.1
    // is dropped in favour of the old speed before the upper limit is applied.
    float expected = c.now + 0.1f * (kx::qint(10 * r[1]) - 3);
    if (c.limit > 6 || expected < 0.1f) expected = c.now;
    if (expected > c.limit) expected = c.limit;
    EXPECT_FLOAT_EQ(g.set.wind_now, expected) << c.limit << " " << c.now;
  }
}

// The drift before a tick that makes it `after` with the next draw.
float driftLeading(float after) {
  // This runs windTick backwards. The tick adds -8 to +11 to a drift at or below zero and -12 to
  // +7 to a positive one. For a result of 15 and a draw of 0.5 the first guess, 13, is positive
  // and so contradicts its branch; the answer is 17. The second value is always 4 above the first,
  // so it is positive whenever it is used.
  float r = kxtest::peekRandom(1)[0];
  float fromBelow = after - (kx::qint(20 * r) - 8);  // drift <= 0 branch
  if (fromBelow <= 0) return fromBelow;
  return after - (kx::qint(20 * r) - 12);
}

TEST(PhysicsGreen, WindDirectionWandersAboutItsBase) {
  struct Case {
    float base, drift, direction, newBase;
  };
  const Case cases[] = {
      {170, 15, 185, 170},
      {170, 190, 0, 0},     // past 359: wraps to 0 with the base
      {0, -5, 359, 359},    // below 0: wraps to 359
      {200, -12, 188, 200},
  };
  for (const Case& c : cases) {
    freshGreen(160);
    g.windBase = c.base;
    // The drift is fitted to the very next draw, so nothing may draw between this line and
    // windTick.
    g.windDrift = driftLeading(c.drift);
    windTick();
    EXPECT_EQ(g.windDrift, c.drift);
    EXPECT_EQ(g.set.wind_direction, c.direction) << c.base << " " << c.drift;
    EXPECT_EQ(g.windBase, c.newBase);
  }
}

TEST(PhysicsGreen, DriftIsPulledBackTowardsZero) {
  for (int i = 0; i < 40; ++i) {
    freshGreen(160);
    g.windDrift = 30;
    windTick();
    EXPECT_GE(g.windDrift, 30 - 12);
    EXPECT_LE(g.windDrift, 30 + 7);
    g.windDrift = -30;
    windTick();
    EXPECT_GE(g.windDrift, -30 - 8);
    EXPECT_LE(g.windDrift, -30 + 11);
  }
}

TEST(PhysicsGreen, WindTurnsWithTheEnds) {
  struct Case {
    const char* what;
    float doubleEnd, tournament, played, demo, base;
  };
  const Case cases[] = {
      {"double ends", 1, 0, 1, 0, 330},
      {"tournament, single ends", 0, 1, 1, 0, 330},
      {"single ends, practice", 0, 0, 1, 0, 150},
      {"nothing played yet", 1, 0, 0, 0, 150},
      {"demo", 1, 0, 1, 1, 150},
  };
  for (const Case& c : cases) {
    freshGreen(160);
    g.windBase = 150;
    // The 13 degrees of wandering off the base are dropped in every row: the direction returns to
    // the base even where the wind does not turn.
    g.set.wind_direction = 163;
    g.doubleEnd = c.doubleEnd;
    g.set.tournament_mode = c.tournament;
    g.playStarted = c.played;
    g.demoMode = c.demo;
    windReversal();
    EXPECT_EQ(g.windBase, c.base) << c.what;
    EXPECT_EQ(g.set.wind_direction, c.base) << c.what;
  }
  // A half turn past 360 wraps: 330 + 180 = 510 becomes 150.
  freshGreen(160);
  g.windBase = 330;
  g.doubleEnd = 1;
  g.playStarted = 1;
  windReversal();
  EXPECT_EQ(g.windBase, 150);
}

TEST(PhysicsGreen, NewWindDirectionKey) {
  for (int i = 0; i < 30; ++i) {
    freshGreen(160);
    float r = kxtest::peekRandom(1)[0];
    newWindDirection();
    // The result runs from 1 to 358, and the base follows it so that later ticks wander about the
    // new direction.
    EXPECT_EQ(g.set.wind_direction, 1 + kx::qint(358 * r));
    EXPECT_EQ(g.windBase, g.set.wind_direction);
  }
}

}  // namespace
