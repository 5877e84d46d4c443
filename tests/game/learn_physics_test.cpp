// The learning edition's own physics: a harder threshold for a hard hit, a
// gentler glancing loss, a stronger PC drive, and no clock-dependent draws
// before the grass speed of an end.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/numform.h"
#include "tests/game/fixture.h"
#include "tests/game/physics_random.h"
#include "tests/game/physics_rink.h"

namespace {

using kxtest::emptyRink;
using kxtest::place;

TEST(LearnPhysics, AHitOnABowlNeedsMoreSpeedToBeHard) {
  // Closing speed 11: hard in the play edition (4 x 2.8 < 12.1), soft here
  // (4 x 3.4 = 13.6): the struck bowl keeps its heading and the striker rebounds.
  emptyRink();
  place(1, 560, 150, 11, 90);
  place(2, 560, 145, 0, 37);  // straight ahead, 5 away
  collide(1, 2);
  EXPECT_FLOAT_EQ(g.objects[2].speed, 1.5f);
  EXPECT_FLOAT_EQ(g.objects[2].heading, 37);
  EXPECT_NEAR(g.objects[1].speed, 0.6f * 1.2f * 1.1f * 11, 1e-4);
  EXPECT_FLOAT_EQ(g.objects[1].heading, 270);
}

TEST(LearnPhysics, AStraightHitPassesMoreOfTheClosingSpeed) {
  emptyRink();
  place(1, 560, 150, 20, 90);
  place(2, 560, 145, 0, 200);
  collide(1, 2);
  float e = 1.1f * 20;
  float vB = std::fabs(0.84f * 0.011111111111f * 90 * e);
  EXPECT_FLOAT_EQ(g.objects[2].speed, vB);
  EXPECT_FLOAT_EQ(g.objects[1].speed, 1.2f * (20 - vB));
}

TEST(LearnPhysics, ThePcDrivesHarderAndWider) {
  kxtest::freshGame();
  g.showHelpPrompt = 0;
  startEnd();
  g.objects[0].x = 560;
  g.objects[0].y = 52;
  g.matY = 318;
  g.sideBalance = 0;
  g.pcTarget = {0, 266, 0};
  g.pcShotKind = 0.4f;  // a draw that rests on the jack
  pcAim();
  const float drawWeight = g.weight, drawAim = g.aimAngle;
  g.pcTarget = {0, 266, 0};
  g.pcShotKind = 2;
  pcAim();
  EXPECT_NEAR(g.weight, drawWeight + 24, 0.2f);
  // Straighter than a draw: it reaches the jack before the bias turns it much.
  EXPECT_GT(g.aimAngle, 90);
  EXPECT_LT(g.aimAngle, 90 + 0.5f * (drawAim - 90));
}

TEST(LearnPhysics, NoDrawsAreDiscardedBeforeTheGrassOfAnEnd) {
  kxtest::freshGame();
  g.set.grass_speed = 120;
  std::vector<float> next = kxtest::peekRandom(1);
  newGreenConditions();
  EXPECT_EQ(g.grassSpeed, 120);
  EXPECT_EQ(kx::rnd(), next[0]);  // nothing was drawn
}

}  // namespace
