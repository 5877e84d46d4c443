// The shipped data file holds the game to what a player expects of it: the
// PC's drives pass through their targets and its draws finish by the jack,
// every green the editor allows can be drawn to every jack length along a
// real bowl's path, and in whole demo games nothing comes to rest inside
// anything else or passes through it.
#include <gtest/gtest.h>

#include <cmath>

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

// The pace the "g" key shows is the time the game's own draw takes: on the
// table's greens, between them (interpolated) and at the ends of what the
// editor allows. The middle green reads "good", its ends "fast" and "slow".
TEST(PhysicsTuning, TheShownPaceIsTheDrawsOwnTime) {
  start();
  for (float grass : {50.0f, 105.0f, 160.0f, 185.0f, 250.0f}) {
    SCOPED_TRACE(grass);
    const Pace p = paceOf(grass);
    ASSERT_NEAR(p.roll.y, 52, 3.5f) << "no draw reached the middle length";
    EXPECT_NEAR(drawSeconds(grass), p.seconds, 0.08f);
  }
  EXPECT_EQ(paceWord(drawSeconds(50)), "fast");
  EXPECT_EQ(paceWord(drawSeconds(160)), "good");
  EXPECT_EQ(paceWord(drawSeconds(250)), "slow");
}

// The side the "g" key names is the side the wind blows from: a draw in a
// strong wind ends away from it, against a still day's draw.
TEST(PhysicsTuning, TheWindBlowsFromTheSideShown) {
  start();
  auto drawIn = [](float strength, float direction) {
    prepare(52, 318, 4);
    g.aimAngle = 101.222f;
    g.hand = 1;
    g.weight = 67;
    g.set.wind_now = strength;
    g.set.wind_direction = direction;
    releaseBowl();
    return roll(1);
  };
  const Roll still = drawIn(0, 0);
  const struct {
    float direction;
    const char* side;
    int across, along;  // where it ends: -1 left / short, +1 right / long
  } cases[] = {{0, "right", -1, 0},       {45, "head-right", -1, -1}, {90, "head", 0, -1},
               {135, "head-left", 1, -1}, {180, "left", 1, 0},        {225, "back-left", 1, 1},
               {270, "behind", 0, 1},     {315, "back-right", -1, 1}, {340, "right", -1, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.direction);
    EXPECT_EQ(windSide(c.direction), c.side);
    const Roll r = drawIn(5, c.direction);
    const float across = r.x - still.x, along = still.y - r.y;  // y grows towards the mat
    if (c.across != 0) {
      EXPECT_GT(across * static_cast<float>(c.across), 2) << across;
    }
    if (c.along != 0) {
      EXPECT_GT(along * static_cast<float>(c.along), 2) << along;
    }
  }
}

// A real bowl meets a steady rolling resistance while its bias pulls it
// sideways by a nearly steady amount, so its path tightens as it slows: it
// swings out widest well past half way and comes in across its line at a
// moderate angle, never turning back towards the mat.
TEST(PhysicsTuning, EveryGreenRunsABowlsPath) {
  start();
  float lastSeconds = 1e9;
  for (float grass = 50; grass <= 250; grass += 10) {
    for (float hand : {1.0f, -1.0f}) {
      SCOPED_TRACE(::testing::Message() << "grass " << grass << (hand > 0 ? " forehand" : " backhand"));
      const ShapeRow r = shapeRow(grass, hand);
      EXPECT_EQ(r.jacks, 12) << "jack lengths 24..90 reached";
      EXPECT_GE(r.shareLo, 0.05f);
      EXPECT_LE(r.shareHi, 0.10f);
      EXPECT_GE(r.atLo, 0.55f);
      EXPECT_LE(r.atHi, 0.70f);
      EXPECT_GE(r.nearLo, 20);
      EXPECT_LE(r.nearHi, 50);
      EXPECT_LT(r.widestHi, 90);
      EXPECT_LT(r.backwardsHi, 90) << "back towards the mat";
      EXPECT_LE(r.jumpHi, 1.5f) << "moved as it came to rest";
      // Faster greens (lower settings) take longer to rest.
      EXPECT_LE(r.secondsMiddle, lastSeconds);
      if (hand < 0) lastSeconds = r.secondsMiddle;
    }
  }
  EXPECT_GT(shapeRow(50, 1).secondsMiddle, shapeRow(250, 1).secondsMiddle);
  EXPECT_GT(shapeRow(50, 1).middle.share, shapeRow(250, 1).middle.share) << "faster greens draw wider";
}

// However wide or narrow the aim, on either hand and at any weight, a bowl
// never turns back towards the mat and never moves as it comes to rest.
TEST(PhysicsTuning, EveryAimRunsForwardAndRestsWhereItStops) {
  start();
  for (float grass = 50; grass <= 250; grass += 40) {
    const WideSweep w = wideSweep(grass);
    EXPECT_LT(w.backwards, 90) << "grass " << grass << ", aim " << w.aim;
    EXPECT_LE(w.jump, 1.5f) << "grass " << grass;
  }
}

// The PC judges every jack length the game allows, also one knocked back
// towards the mat, as well as the middle lengths.
TEST(PhysicsTuning, PcDrawsReachEveryJackLength) {
  start();
  for (float behind : {100.0f, 0.0f}) {
    const DrawGrid grid = pcGrid(behind, 7, 24, 200);
    ASSERT_GT(grid.all.d.size(), 500u);
    EXPECT_LE(grid.all.pct(0.5f), 3) << "odds behind " << behind;
    EXPECT_LE(grid.all.worst(), 5) << "odds behind " << behind;
  }
  // The short jack of the complaint: y 160 with the mat at 290.
  for (float hand : {1.0f, -1.0f}) {
    Roll r;
    ASSERT_TRUE(pcDraw(160, 290, hand, 100, r));
    EXPECT_LE(std::hypot(r.x - 560, r.y - 160), 5) << "hand " << hand;
  }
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
