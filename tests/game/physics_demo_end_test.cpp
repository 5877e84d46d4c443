// Whole demo ends, played in process without a window: the PC bowls both
// sides through turn control, the motion and collision rules move every
// bowl, the head is evaluated after each delivery, and every bowl must come
// to rest on the playing area or in the ditch.
#include <gtest/gtest.h>

#include "tests/game/fixture.h"

namespace {

constexpr int kPassesPerSecond = 35;

// The phases of a main-loop pass that play the game: no keys (the second
// ticks by the pass count instead of the clock) and no frame.
void playPass(int pass) {
  if (pass % kPassesPerSecond == 0) secondTick();
  turnPhase();
  motionPass();
  headPhase();
}

void expectAtRestInPlay(int o) {
  const RinkObject& r = g.objects[o];
  EXPECT_LE(r.speed, 0.1f) << "object " << o;
  bool inDitch = r.live == 0 && r.y == 10;
  bool onGreen = r.y >= 4 && r.y <= g.matY && r.x >= 380 && r.x <= 740;
  EXPECT_TRUE(inDitch || onGreen) << "object " << o << " at " << r.x << "," << r.y << " live " << r.live;
}

TEST(PhysicsDemoEnd, EveryBowlComesToRestInPlayOrInTheDitch) {
  kxtest::freshGame();
  g.showHelpPrompt = 0;
  g.demoMode = 1;
  g.set.pc_drive_jack_pct = 100;  // make the last bowls drive when behind
  g.set.pc_remove_pct = 60;
  startEnd();
  int delivered = 0, pass = 0;
  for (int end = 1; end <= 4; ++end) {
    while (g.endOver == 0 && g.jackOut == 0 && pass < 200000) playPass(pass++);
    ASSERT_LT(pass, 200000) << "end " << end << " never closed";
    if (g.jackOut == 0) {
      EXPECT_EQ(g.nextBowl, 10) << "end " << end;
      for (int b = 1; b <= 8; ++b) {
        expectAtRestInPlay(b);
        EXPECT_NE(g.objects[b].y, 344) << "bowl " << b << " never left the mat";
      }
      delivered += 8;
    }
    expectAtRestInPlay(0);
    startEnd();
  }
  EXPECT_GE(delivered, 16);
}

}  // namespace
