// The shipped data file holds the game to what a player expects of it: the
// PC's drives pass through their targets and its draws finish by the jack,
// every green the editor allows can be drawn to every jack length, and in
// whole demo games nothing comes to rest inside anything else or passes
// through it.
#include <gtest/gtest.h>

#include "tests/game/fixture.h"
#include "tools/tune/measure.h"

namespace {

using namespace kxtune;

void start() {
  kxtest::freshGame();
  keepAsBase();
}

TEST(PhysicsTuning, PcDrivesHitTheirTargets) {
  start();
  const DriveGrid grid = driveGrid(3);
  ASSERT_GT(grid.hand[0].d.size(), 50u);
  ASSERT_GT(grid.hand[1].d.size(), 50u);
  for (int h = 0; h < 2; ++h) {
    EXPECT_GE(shareWithin(grid.hand[h], 5), 80) << (h ? "backhand" : "forehand");
    EXPECT_GE(shareWithin(grid.hand[h], 10), 95) << (h ? "backhand" : "forehand");
  }
  EXPECT_GE(shareWithin(grid.jack, 5), 80) << "drives at the jack";
}

TEST(PhysicsTuning, PcDrawsFinishByTheJack) {
  start();
  for (float behind : {100.0f, 0.0f}) {
    const DrawGrid grid = pcGrid(behind, 3);
    ASSERT_GT(grid.all.d.size(), 100u);
    EXPECT_LE(grid.all.pct(0.5f), 3) << "odds behind " << behind;
    EXPECT_LE(grid.all.worst(), 5) << "odds behind " << behind;
  }
}

TEST(PhysicsTuning, EveryGreenCanBeDrawnToEveryJack) {
  start();
  for (float speed = 50; speed <= 250; speed += 10) {
    const GreenSweep s = sweepGreen(speed);
    EXPECT_TRUE(s.allJacks) << "grass " << speed;
    EXPECT_GE(s.onRink, 15) << "grass " << speed;
  }
  // The meter's yellow line (weight 67) is the draw to a middle jack on the
  // middle green.
  const GreenSweep middle = sweepGreen(160);
  EXPECT_LE(middle.lightest, 67);
  EXPECT_GE(middle.heaviest, 67);
}

TEST(PhysicsTuning, DemoGamesKeepObjectsApart) {
  start();
  for (bool sharpest : {false, true}) {
    const DemoStats st = demoRun(50, sharpest);
    EXPECT_EQ(st.ends, 50);
    EXPECT_EQ(st.restOverlapEnds, 0) << (sharpest ? "sharpest" : "shipped");
    EXPECT_EQ(st.passThroughs, 0) << (sharpest ? "sharpest" : "shipped");
    EXPECT_EQ(st.stuckEnds, 0) << (sharpest ? "sharpest" : "shipped");
    EXPECT_GE(st.closestRest, -0.001f);
    if (sharpest) {
      // A drive whose path was clear reaches its target.
      ASSERT_GT(st.clear, 5);
      EXPECT_GE(100.0f * static_cast<float>(st.clear5) / static_cast<float>(st.clear), 80);
    }
  }
}

}  // namespace
