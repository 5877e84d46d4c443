// Collisions and boundaries: contact distances, the pair memory, the angle
// read off the hidden page, the response rules, the ditch and the edges.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/platform.h"
#include "tests/game/fixture.h"
#include "tests/game/physics_rink.h"

namespace {

using kxtest::emptyRink;
using kxtest::place;

// Where an object lies at `angle` degrees off heading h0 (positive:
// clockwise on the plan map), at distance d from (x, y).
void offset(float x, float y, float h0, float angle, float d, float& ox, float& oy) {
  float h = h0 + angle;
  ox = x - d * cosDeg(h);
  oy = y - d * cosDeg(h + 270);
}

struct ContactCase {
  int a, b;
  float distance;
  bool contact;
};

TEST(PhysicsCollisions, ContactDistances) {
  const ContactCase cases[] = {
      {1, 2, 5.0f, true}, {1, 2, 5.01f, false}, {1, 0, 3.0f, true},
      {1, 0, 3.5f, false}, {0, 3, 3.0f, true}, {0, 3, 3.5f, false},
  };
  for (const ContactCase& c : cases) {
    emptyRink();
    place(c.a, 560, 150, 20, 90);
    place(c.b, 560, 150 - c.distance);
    collisionTest(c.a);
    EXPECT_EQ(g.pairMemory[c.a] == 2 + c.b, c.contact) << c.a << "-" << c.b << " at " << c.distance;
  }
}

TEST(PhysicsCollisions, NoContactWithDeadOrWaitingObjectsOrNearTheMat) {
  emptyRink();
  place(1, 560, 150, 20);
  place(2, 560, 146).live = 0;  // in the ditch long ago
  collisionTest(1);
  EXPECT_EQ(g.pairMemory[1], 0);
  g.objects[2].live = -1;  // waiting
  collisionTest(1);
  EXPECT_EQ(g.pairMemory[1], 0);

  emptyRink();
  place(1, 560, 300, 20);  // next to the mat everything passes through
  place(2, 560, 296);
  collisionTest(1);
  EXPECT_EQ(g.pairMemory[1], 0);
  g.objects[1].y = 299.9f;
  collisionTest(1);
  EXPECT_EQ(g.pairMemory[1], 4);
}

TEST(PhysicsCollisions, APairThatJustMetPassesThrough) {
  emptyRink();
  place(1, 560, 150, 20, 90);
  place(2, 560, 146);
  collide(1, 2);
  EXPECT_EQ(g.pairMemory[1], 4);
  EXPECT_EQ(g.pairMemory[2], 3);
  EXPECT_EQ(g.substepOn, 0);
  float s1 = g.objects[1].speed, s2 = g.objects[2].speed;
  float h1 = g.objects[1].heading, h2 = g.objects[2].heading;
  collide(1, 2);
  collide(2, 1);
  EXPECT_EQ(g.objects[1].speed, s1);
  EXPECT_EQ(g.objects[2].speed, s2);
  EXPECT_EQ(g.objects[1].heading, h1);
  EXPECT_EQ(g.objects[2].heading, h2);
  // Stopping one of them forgets the pair.
  stopObject(2);
  EXPECT_EQ(g.pairMemory[2], 0);
}

TEST(PhysicsCollisions, ImpactAngleReadOffThePage) {
  const float headings[] = {90, 60, 135, 270};
  const float angles[] = {0, 20, -20, 40, -60, 85, 120, -150};
  for (float h0 : headings) {
    for (float angle : angles) {
      emptyRink();
      place(1, 560, 150, 10, h0);
      float bx, by;
      offset(560, 150, h0, angle, 5, bx, by);
      place(2, bx, by);
      float alpha = measureImpactAngle(1, 2, h0);
      EXPECT_NEAR(alpha, angle, 1.01f) << "heading " << h0 << " angle " << angle;
      EXPECT_EQ(alpha, std::nearbyint(alpha));
    }
  }
  // The drawing page is page 0 again, and the shown page did not change.
  EXPECT_EQ(kx::activePage(), 0);
  EXPECT_EQ(kx::visiblePage(), 0);
}

TEST(PhysicsCollisions, ImpactAngleOfObjectsTooCloseToMeasureIsZero) {
  emptyRink();
  place(1, 560, 150, 10, 90);
  place(2, 560.5f, 149.5f);  // the line of centres is shorter than the radius
  EXPECT_EQ(measureImpactAngle(1, 2, 90), 0);
}

// Geometry in which the page reads exactly `angle` for a bowl at heading 90.
bool placeAt(int a, int b, float distance, float angle) {
  float bx, by;
  offset(560, 150, 90, angle, distance, bx, by);
  place(b, bx, by);
  return measureImpactAngle(a, b, 90) == angle;
}

TEST(PhysicsCollisions, ChipOddsSetHowFarTheJackLeavesThePath) {
  const float cases[][2] = {{1, 90 + 3.92f}, {10, 90 + 39.2f}, {5, 90 + 19.6f}};
  for (const auto& c : cases) {
    emptyRink();
    g.set.chip_odds = c[0];
    place(1, 560, 150, 20, 90);
    ASSERT_TRUE(placeAt(1, 0, 3, 40));
    g.toucherCandidate = 1;
    collide(1, 0);
    EXPECT_NEAR(g.objects[0].heading, c[1], 1e-4) << "odds " << c[0];
    EXPECT_EQ(g.objects[0].launchSpeed, 300);
    // A bowl runs on through the jack at 86 % of the closing speed.
    EXPECT_FLOAT_EQ(g.objects[1].speed, 0.86f * 20);
    EXPECT_FLOAT_EQ(g.objects[1].heading, 90 - 0.08f * 40);
    EXPECT_EQ(g.objects[1].toucher, 1);
  }
}

TEST(PhysicsCollisions, SoftHitRebounds) {
  emptyRink();
  place(1, 560, 150, 8, 90);
  ASSERT_TRUE(placeAt(1, 2, 5, 20));
  g.objects[2].heading = 37;  // the resting bowl's own heading
  collide(1, 2);
  EXPECT_FLOAT_EQ(g.objects[2].speed, 1.5f);
  EXPECT_FLOAT_EQ(g.objects[2].heading, 37);
  EXPECT_NEAR(g.objects[1].speed, 6.336f, 1e-4);
  EXPECT_FLOAT_EQ(g.objects[1].heading, 180 + 90 + 2 * 20);
  EXPECT_EQ(g.objects[1].launchSpeed, 300);
  EXPECT_EQ(g.objects[2].launchSpeed, 300);
}

TEST(PhysicsCollisions, HardHeadOnHitSendsTheBowlAlongThePath) {
  emptyRink();
  place(1, 560, 150, 20, 90);
  ASSERT_TRUE(placeAt(1, 2, 5, 0));
  g.objects[2].heading = 200;
  collide(1, 2);
  float e = 1.1f * 20;
  float vB = std::fabs(0.8f * 0.011111111111f * 90 * e);
  EXPECT_FLOAT_EQ(g.objects[2].speed, vB);
  EXPECT_FLOAT_EQ(g.objects[2].heading, 90);
  EXPECT_FLOAT_EQ(g.objects[1].speed, 1.2f * (20 - vB));
  EXPECT_FLOAT_EQ(g.objects[1].heading, 90);
}

TEST(PhysicsCollisions, GentleTouchOnlyNudges) {
  emptyRink();
  place(1, 560, 150, 0.4f, 90);
  ASSERT_TRUE(placeAt(1, 2, 5, 10));
  collide(1, 2);
  EXPECT_EQ(g.objects[1].speed, 1.5f);
  EXPECT_EQ(g.objects[2].speed, 1.5f);
}

TEST(PhysicsCollisions, RollingJackAgainstARestingBowl) {
  emptyRink();
  place(0, 560, 150, 10, 90);
  ASSERT_TRUE(placeAt(0, 1, 3, 0));
  g.objects[1].speed = -50;  // at rest since the last head evaluation
  collide(0, 1);
  EXPECT_EQ(g.objects[1].speed, -1);  // the bowl stays where it is
  EXPECT_FLOAT_EQ(g.objects[0].speed, 0.7f * 10);
  EXPECT_FLOAT_EQ(g.objects[0].heading, 270);  // the jack rebounds
}

TEST(PhysicsCollisions, TouchersOnlyWhileTheJackIsOnTheGreen) {
  emptyRink();
  place(3, 560, 150, 20, 90);
  place(0, 560, 147);
  g.toucherCandidate = 3;
  collide(3, 0);
  EXPECT_EQ(g.objects[3].toucher, 1);

  emptyRink();
  place(3, 560, 15, 20, 90);
  place(0, 560, 12);  // in the ditch
  g.toucherCandidate = 3;
  collide(3, 0);
  EXPECT_EQ(g.objects[3].toucher, 0);

  emptyRink();
  place(3, 560, 150, 20, 90);
  place(0, 560, 147);
  g.toucherCandidate = 5;  // an earlier bowl moved on
  collide(3, 0);
  EXPECT_EQ(g.objects[3].toucher, 0);
}

TEST(PhysicsCollisions, CrossingIntoTheDitch) {
  emptyRink();
  g.set.sound_system = 2;
  g.soundRateCounter = 5;
  RinkObject& b = place(4, 560, 14, 20, 90);
  g.refX = 560;
  g.refY = 12.9f;
  boundaryTests(4);
  EXPECT_EQ(b.y, 10);
  EXPECT_EQ(b.live, 0);
  EXPECT_EQ(b.speed, 0);
  EXPECT_EQ(g.soundRateCounter, 0);  // the ditch sound played
  EXPECT_EQ(g.somethingStopped, 1);

  emptyRink();
  RinkObject& c = place(4, 560, 14, 20, 90);
  g.refX = 560;
  g.refY = 13;
  boundaryTests(4);
  EXPECT_EQ(c.live, 1);
  EXPECT_EQ(c.speed, 20);
}

struct EdgeCase {
  float rx, ry;
  bool stopped;
};

TEST(PhysicsCollisions, EdgesOfThePlayingArea) {
  const EdgeCase cases[] = {
      {740, 150, false}, {740.01f, 150, true}, {380, 150, false}, {379.99f, 150, true},
      {560, 318, false}, {560, 318.5f, true},
  };
  for (const EdgeCase& c : cases) {
    emptyRink();
    RinkObject& b = place(5, 700, 150, 20, 0);
    b.drawnX = c.rx - 1;  // last drawn a little way back
    b.drawnY = c.ry - 1;
    b.x = c.rx;
    b.y = c.ry;
    g.refX = c.rx;
    g.refY = c.ry;
    boundaryTests(5);
    EXPECT_EQ(b.speed == 0, c.stopped) << c.rx << "," << c.ry;
    if (c.stopped) {
      EXPECT_EQ(b.x, c.rx - 1);
      EXPECT_EQ(b.y, c.ry - 1);
    }
  }
  // A drawn position farther back than the last pass's rounding is stale:
  // the bowl stops where it is, and beyond the side line it is dead.
  emptyRink();
  RinkObject& b = place(5, 700, 150, 20, 0);
  b.drawnX = 690;
  b.x = g.refX = 740.5f;
  boundaryTests(5);
  EXPECT_EQ(b.speed, 0);
  EXPECT_EQ(b.x, 740.5f);
  EXPECT_EQ(b.y, 150);
  EXPECT_EQ(b.live, 0);
}

TEST(PhysicsCollisions, SoundRateCounter) {
  struct Case {
    float system, counter, after;
  };
  const Case cases[] = {{2, 3, 0}, {2, 2, 2}, {0, 5, 5}, {1, 4, 0}};
  for (const Case& c : cases) {
    emptyRink();
    g.set.sound_system = c.system;
    g.soundRateCounter = c.counter;
    g.impactSoundKind = 2;
    g.impactSoundExtra = 0.6f;
    impactSound();
    EXPECT_EQ(g.soundRateCounter, c.after) << c.system << " " << c.counter;
  }
}

}  // namespace

namespace keepapart {

using kxtest::emptyRink;
using kxtest::place;

float gap(int a, int b) {
  const RinkObject& A = g.objects[a];
  const RinkObject& B = g.objects[b];
  return std::hypot(A.x - B.x, A.y - B.y) - ((a == 0 || b == 0) ? 3.0f : 5.0f);
}

// Main-loop motion passes until everything rests; the smallest gap between
// the two objects seen at the end of any pass.
float runToRest(int a, int b) {
  float smallest = gap(a, b);
  for (int pass = 0; pass < 3000; ++pass) {
    g.anyMoving = anyObjectMoving();
    if (g.anyMoving == 0) break;
    motionPass();
    smallest = std::min(smallest, gap(a, b));
  }
  return smallest;
}

TEST(PhysicsCollisions, ABowlFollowingTheJackItPushedMeetsItAgain) {
  // The jack leaves faster than the bowl but also slows faster, so the bowl
  // catches it up after it has stopped: it must strike it again, not roll
  // on through it and come to rest on top of it.
  emptyRink();
  g.set.vs_pc = 0;
  g.grassSpeed = 160;
  place(0, 560, 100);
  g.objects[0].colour = 15;
  RinkObject& bowl = place(1, 560, 106, 35, 90);
  bowl.colour = 1;
  EXPECT_GE(runToRest(1, 0), -0.01f);
  EXPECT_GE(gap(1, 0), -0.001f);
  EXPECT_LT(g.objects[0].y, 97) << "the jack was never struck";
}

TEST(PhysicsCollisions, AStoppedObjectNeverLiesInsideAnother) {
  // Snapped back to where it was last drawn, where another has come to rest.
  emptyRink();
  place(2, 560, 100);
  RinkObject& b = place(1, 560.5f, 101, 0.05f, 90);
  b.drawnX = 561;
  b.drawnY = 102;
  stopObject(1);
  EXPECT_GE(gap(1, 2), -0.001f);
  EXPECT_NEAR(std::hypot(b.x - 561, b.y - 102), 5 - std::hypot(1.0f, 2.0f), 0.1f) << "moved the shortest way";

  // Dropped into the ditch where another already lies: beside it.
  emptyRink();
  place(1, 560, 10).live = 0;
  RinkObject& c = place(2, 560.5f, 14, 40, 90);
  c.colour = 1;
  runToRest(2, 1);
  EXPECT_EQ(c.live, 0);
  EXPECT_EQ(c.y, 10);
  EXPECT_GE(std::fabs(c.x - 560), 5 - 0.001f);
}

TEST(PhysicsCollisions, AnEndAlwaysComesToRest) {
  emptyRink();
  RinkObject& b = place(1, 560, 150, 50, 90);
  g.anyMoving = 1;
  g.movingPasses = 2999;
  motionPass();
  EXPECT_GT(b.speed, 0) << "not yet";
  motionPass();
  EXPECT_LE(b.speed, 0) << "still moving after 3000 passes";
}

}  // namespace keepapart
