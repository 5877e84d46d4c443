// Bowl motion: stopping and snapping back, wind, bias, deceleration, the
// heading correction and the draw order.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "tests/game/fixture.h"

namespace {

// One object alone and rolling on a still, quiet rink.
RinkObject& rolling(int o, float speed, float heading) {
  // The returned reference points into the shared game state, and another call sets that state up
  // afresh. A test that compares two runs must therefore copy its results before calling this
  // again.
  kxtest::freshGame();
  g.showHelpPrompt = 0;
  startEnd();
  g.set.wind_now = 0;
  g.grassSpeed = 160;
  g.set.vs_pc = 0;
  RinkObject& obj = g.objects[o];
  obj.x = 560;
  obj.y = 150;
  // The drawn positions must match the placed one, because a stopping object is put back where it
  // was last drawn.
  obj.drawnX = obj.prevDrawnX = 560;
  obj.drawnY = obj.prevDrawnY = 150;
  obj.speed = speed;
  obj.launchSpeed = speed;
  obj.heading = heading;
  obj.biasHand = 1;
  obj.live = 1;
  if (o != 0) {
    g.objects[0].y = 40;  // the jack out of the way
    g.objects[0].live = 0;
  }
  // Without this flag motionStep leaves the object untouched, as MotionOnlyWhileSomethingMoves
  // checks.
  g.anyMoving = 1;
  return obj;
}

TEST(PhysicsMotion, GrassFactorTable) {
  kxtest::freshGame();
  g.grassRamp = 0;
  buildGrassFactorTable();
  EXPECT_NEAR(g.grassFactorTable[74], 1.0028f, 1e-5);
  EXPECT_NEAR(g.grassFactorTable[73], 1.0076f, 1e-5);
  EXPECT_NEAR(g.grassFactorTable[11], 1.2432f, 1e-4);
  EXPECT_NEAR(g.grassFactorTable[111], 1.1064f, 1e-4);
  EXPECT_EQ(g.grassFactorTable[10], 0);
  EXPECT_EQ(g.grassFactorTable[112], 0);
  // The old values are saved first because the rebuild overwrites the table. The ramp starts at
  // entry 60 and adds one more step per entry, so entry 111 gains 52 x 0.01 = 0.52 and entry 59
  // nothing.
  float before60 = g.grassFactorTable[60];
  float before111 = g.grassFactorTable[111];
  float before59 = g.grassFactorTable[59];
  g.grassRamp = 0.01f;
  buildGrassFactorTable();
  EXPECT_NEAR(g.grassFactorTable[60] - before60, 0.01f, 1e-6);  // i = 50: one ramp step
  EXPECT_NEAR(g.grassFactorTable[111] - before111, 0.52f, 1e-5);
  EXPECT_EQ(g.grassFactorTable[59], before59);
}

TEST(PhysicsMotion, SlowObjectStopsAndSnapsBackBeforeMoving) {
  RinkObject& b = rolling(3, 0.05f, 90);
  b.launchSpeed = 300;  // set going by a hit: it dies away gently
  b.x = 561.5f;  // moved on since it was last drawn
  b.y = 148.5f;
  motionStep(3);
  EXPECT_EQ(b.x, 560);
  EXPECT_EQ(b.y, 150);
  EXPECT_LE(b.speed, 0);
  EXPECT_GT(b.speed, -1e-6f);  // a bowl below 60 loses almost nothing more
  EXPECT_EQ(g.somethingStopped, 1);
}

TEST(PhysicsMotion, SpeedOneAndAHalfAfterACollisionStopsInTheSamePass) {
  RinkObject& b = rolling(2, 1.5f, 90);
  // A speed of 1.5 with launchSpeed 300 is what a gentle touch leaves behind. Ordinary slowing
  // would take only 1.5 / 60 x 1.6 = 0.04 from it, so the stop comes from a rule of its own.
  b.launchSpeed = 300;
  g.somethingStopped = 0;
  motionStep(2);
  EXPECT_LE(b.speed, 0);
  EXPECT_EQ(g.somethingStopped, 1);
  EXPECT_EQ(b.x, b.drawnX);  // stopped where it was last drawn
  EXPECT_EQ(b.y, b.drawnY);
}

TEST(PhysicsMotion, OnePassMovesSpeedOverStepDivisor) {
  // The jack suits this check: it does not curl, and it loses the full 1.6 even at low speed. The
  // distance uses the speed before that loss, 10 and not 8.4; heading 90 runs towards smaller y.
  RinkObject& jack = rolling(0, 10, 90);
  motionStep(0);
  EXPECT_NEAR(jack.y, 150 - 10 / g.stepDivisor, 1e-3);
  EXPECT_NEAR(jack.x, 560, 1e-3);
  EXPECT_NEAR(jack.speed, 10 - 1.6f, 1e-5);
}

// The push of one pass against the same pass in calm air. It grows with the
// wind's strength and the bowl's speed; across the green (x) it is 0.054 per
// unit of wind, along it (y) 0.014, at speed 150.
struct WindCase {
  float direction, wind, speed;
  float dx, dy;
};

TEST(PhysicsMotion, WindPushesTheWayItsDirectionSays) {
  const WindCase cases[] = {
      {90, 5, 100, 0, 0.046667f},      // along the green
      {270, 5, 100, 0, -0.046667f},
      {0, 5, 100, -0.18f, 0},          // across
      {180, 5, 100, 0.18f, 0},
      {45, 5, 100, -0.12728f, 0.033f},  // both, each by cos 45
      {0, 2.5f, 100, -0.09f, 0},       // half the wind, half the push
      {0, 5, 50, -0.09f, 0},           // half the speed, half the push
      {135, 5, 200, 0.25456f, 0.066f},
  };
  for (const WindCase& c : cases) {
    RinkObject& calm = rolling(0, c.speed, 90);
    motionStep(0);
    const float cx = calm.x, cy = calm.y;
    RinkObject& windy = rolling(0, c.speed, 90);
    g.set.wind_now = c.wind;
    g.set.wind_direction = c.direction;
    motionStep(0);
    const std::string at = "direction " + std::to_string(c.direction) + " wind " + std::to_string(c.wind) +
                           " speed " + std::to_string(c.speed);
    EXPECT_NEAR(windy.x - cx, c.dx, 1e-4) << at;
    EXPECT_NEAR(windy.y - cy, c.dy, 1e-4) << at;
  }
}

TEST(PhysicsMotion, TheJackNeverTurnsButABowlCurlsWithItsHand) {
  RinkObject& jack = rolling(0, 250, 90);
  for (int i = 0; i < 5; ++i) motionStep(0);
  EXPECT_EQ(jack.heading, 90);

  RinkObject& fore = rolling(1, 150, 90);
  fore.biasHand = 1;
  motionStep(1);
  EXPECT_LT(fore.heading, 90);  // forehand turns to smaller headings
  EXPECT_EQ(fore.prevHeading, 90);

  RinkObject& back = rolling(1, 150, 90);
  back.biasHand = -1;
  motionStep(1);
  EXPECT_GT(back.heading, 90);
}

TEST(PhysicsMotion, BowlsCurlMostAsTheyDie) {
  RinkObject& fast = rolling(1, 200, 90);
  motionStep(1);
  float fastTurn = 90 - fast.heading;
  RinkObject& slow = rolling(1, 200, 90);
  // Only the speed drops; launchSpeed stays 200, so this is a bowl near the end of its run and not
  // one delivered softly.
  slow.speed = 20;
  motionStep(1);
  float slowTurn = 90 - slow.heading;
  EXPECT_GT(fastTurn, 0);
  EXPECT_GT(slowTurn, 1.5f * fastTurn);
}

TEST(PhysicsMotion, OnItsOwnRunTheBiasTurnGrowsAsTheSpeedFalls) {
  // The bias pulls by the same amount at every speed and whatever the
  // weight: at half the speed a bowl turns twice as much a pass, below a
  // quarter of its launch speed no more than at a quarter.
  auto turnAt = [](float speed, float launch = 200) {
    RinkObject& b = rolling(1, launch, 90);
    b.speed = speed;
    motionStep(1);
    return 90 - b.heading;
  };
  const float full = turnAt(200);
  EXPECT_GT(full, 0);
  EXPECT_NEAR(turnAt(100), 2 * full, 0.01f * full);
  EXPECT_NEAR(turnAt(150, 280), turnAt(150, 160), 0.01f * full) << "the same at any launch weight";
  EXPECT_NEAR(turnAt(30), turnAt(45), 0.01f * full);
  EXPECT_NEAR(turnAt(45), full / 0.25f, 0.01f * full);
  // The whole turn of a bowl rolled to rest stays short of a right angle.
  RinkObject& b = rolling(1, 200, 90);
  b.y = b.drawnY = b.prevDrawnY = 300;
  for (int i = 0; i < 400 && b.speed > 0; ++i) motionStep(1);
  EXPECT_LE(b.speed, 0);
  EXPECT_GT(b.y, 20) << "ran into the ditch";
  EXPECT_GT(90 - b.heading, 20);
  EXPECT_LT(90 - b.heading, 90);
}

// The speed after one pass. A human bowl on the middle grass loses 1.6; a
// PC bowl and the demo lose the data file's fixed 1.598, all the way to
// rest on their own run from the mat; a bowl set going by a hit loses that
// in proportion below 60 (at 30, half); the jack always the whole.
struct DecelCase {
  const char* what;
  float vsPc, demo, colour, speed;
  int object;
  float after;
  float launch = 100;
};

TEST(PhysicsMotion, HumanAndPcDeceleration) {
  const DecelCase cases[] = {
      {"human bowl vs PC", 1, 0, 1, 100, 1, 98.4f},
      {"PC bowl", 1, 0, 4, 100, 2, 98.402f},
      {"two players", 0, 0, 4, 100, 2, 98.4f},
      {"demo", 0, 1, 1, 100, 1, 98.402f},
      {"slow human bowl", 1, 0, 1, 30, 1, 28.4f},
      {"slow PC bowl", 1, 0, 4, 30, 2, 28.402f},
      {"slow struck human bowl", 1, 0, 1, 30, 1, 29.2f, 300},
      {"slow struck PC bowl", 1, 0, 4, 30, 2, 29.201f, 300},
      {"slow jack", 1, 0, 15, 30, 0, 28.4f},
  };
  for (const DecelCase& c : cases) {
    RinkObject& o = rolling(c.object, c.speed, 90);
    o.launchSpeed = c.launch;
    g.set.vs_pc = c.vsPc;
    g.set.pc_side = 4;
    g.demoMode = c.demo;
    o.colour = c.colour;
    motionStep(c.object);
    EXPECT_NEAR(o.speed, c.after, 1e-4) << c.what;
  }
}

TEST(PhysicsMotion, GrassSpeedSlowsHumanBowls) {
  // At the middle setting the slowing is 0.01 x the grass speed; away from
  // it the green quickens a fifth as fast and slows half as fast as the
  // setting moves, so every green draws like a real one and stays playable.
  const float cases[][2] = {{250, 2.05f}, {200, 1.8f}, {160, 1.6f}, {130, 1.54f}, {50, 1.38f}};
  for (const auto& c : cases) {
    RinkObject& o = rolling(1, 100, 90);
    o.colour = 1;
    g.grassSpeed = c[0];
    motionStep(1);
    EXPECT_NEAR(o.speed, 100 - c[1], 1e-4) << "grass " << c[0];
  }
}

TEST(PhysicsMotion, NormaliseHeadingCorrectsOnce) {
  // At most one turn is added or taken off, so 725 and -400 are still out of range afterwards.
  // Exactly 360 is left alone.
  const float cases[][2] = {{725, 365}, {365, 5}, {360, 360}, {-10, 350}, {-400, -40}, {90, 90}};
  for (const auto& c : cases) {
    kxtest::freshGame();
    g.objects[2].heading = c[0];
    normaliseHeading(2);
    EXPECT_FLOAT_EQ(g.objects[2].heading, c[1]) << c[0];
  }
}

TEST(PhysicsMotion, StopAllFreezesEverythingInPlace) {
  RinkObject& b = rolling(4, 120, 100);
  motionStep(4);
  float x = b.x, y = b.y;
  // Unlike stopObject, this keeps the position reached instead of going back to the last drawn
  // one. In tournament mode it does nothing.
  stopAll();
  EXPECT_EQ(b.speed, 0);
  EXPECT_EQ(b.x, x);
  EXPECT_EQ(b.y, y);

  RinkObject& t = rolling(4, 120, 100);
  g.set.tournament_mode = 1;
  stopAll();
  EXPECT_EQ(t.speed, 120);
}

TEST(PhysicsMotion, MotionOnlyWhileSomethingMoves) {
  RinkObject& b = rolling(1, 120, 90);
  g.anyMoving = 0;
  motionStep(1);
  EXPECT_EQ(b.y, 150);
  EXPECT_EQ(b.speed, 120);
}

TEST(PhysicsMotion, DrawOrderMovesANearerObjectToTheFront) {
  kxtest::freshGame();
  for (int i = 0; i <= 9; ++i) g.drawOrder[i] = static_cast<float>(i);
  for (int o = 0; o <= 8; ++o) g.objects[o].y = 344;
  g.objects[9].y = 500;
  g.objects[3].y = 100;  // object 4 behind it is nearer the mat
  reorderDraw(3);
  // Entry 8 is the front. Object 3 goes there and those after it each move down one entry, so no
  // object is lost or listed twice.
  const float expected[] = {0, 1, 2, 4, 5, 6, 7, 8, 3};
  for (int i = 0; i <= 8; ++i) EXPECT_EQ(g.drawOrder[i], expected[i]) << i;
  reorderDraw(3);  // already in the front entry
  EXPECT_EQ(g.drawOrder[8], 3);
  // The earlier shift left object 7 in entry 6, with object 8 after it at 344. Its y of 330 would
  // let it move forward if it were not behind the mat.
  g.objects[7].y = 330;  // waiting behind the mat: stays
  reorderDraw(7);
  EXPECT_EQ(g.drawOrder[6], 7);
}

}  // namespace
