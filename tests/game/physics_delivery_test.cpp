// Delivery: aim and swing limits, the release and its random draws, bias
// classes, jack and mat moves, and the set-up of an end.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/numform.h"
#include "tests/game/fixture.h"
#include "tests/game/physics_random.h"

namespace {

// A quiet rink at the start of an end, the human (blue, bowl 1) to play.
void quietEnd() {
  kxtest::freshGame();
  // The flag must be cleared before startEnd: while it is still 1, the set-up keeps the jack
  // length already stored, as OpeningEndKeepsItsJackLength checks.
  g.showHelpPrompt = 0;
  startEnd();
  g.anyMoving = 0;
  g.humanTurn = 1;
}

// A step is 0.8 x aimStep, so 0.5 moves the aim by 0.4 and 0.1 by 0.08. The limit is tested before
// the move, which is why the aim can end one step outside 64 to 116 but no further.
struct AimCase {
  float start;
  int direction;
  float aimStep;
  float expected;
};

TEST(PhysicsDelivery, AimStepsAndLimits) {
  const AimCase cases[] = {
      {64.0f, -1, 0.5f, 64.0f - 0.4f},    // at the limit it still moves once
      {63.6f, -1, 0.5f, 63.6f},           // beyond it, no more
      {116.0f, +1, 0.5f, 116.0f + 0.4f},
      {116.4f, +1, 0.5f, 116.4f},
      {100.0f, -1, 0.1f, 100.0f - 0.08f},  // accuracy toggle: fine steps
      {100.0f, +1, 0.1f, 100.0f + 0.08f},
  };
  for (const AimCase& c : cases) {
    kxtest::freshGame();
    g.aimAngle = c.start;
    g.aimStep = c.aimStep;
    adjustAim(c.direction);
    EXPECT_FLOAT_EQ(g.aimAngle, c.expected) << "from " << c.start << " dir " << c.direction;
  }
}

TEST(PhysicsDelivery, ShotTypesKeepTheirOwnAim) {
  kxtest::freshGame();
  g.aimAngle = 104;
  // The toggle stores the current aim under the old shot type and then loads the other type's. So
  // 104 is put away here and comes back at the second toggle, while 91 is what a fresh game holds
  // for type 1.
  toggleShotType();
  EXPECT_EQ(g.shotType, 1);
  EXPECT_FLOAT_EQ(g.aimAngle, 91);
  g.aimAngle = 93;
  toggleShotType();
  EXPECT_EQ(g.shotType, 0);
  EXPECT_FLOAT_EQ(g.aimAngle, 104);
  EXPECT_FLOAT_EQ(g.savedAim[1], 93);
}

// The gain is (1.1 x aimStep + boost), doubled for shot type 1. With aimStep 0.5 and boost 3 that
// is 3.55 for type 0 and 7.1 for type 1, so the boost is doubled too.
struct SwingCase {
  float shotType, aimStep, boost, gain;
};

TEST(PhysicsDelivery, SwingGainPerPass) {
  const SwingCase cases[] = {
      {0, 0.5f, 0, 0.55f}, {1, 0.5f, 0, 1.1f}, {0, 0.1f, 0, 0.11f},
      {1, 0.1f, 0, 0.22f}, {0, 0.5f, 3, 3.55f}, {1, 0.5f, 3, 7.1f},
  };
  for (const SwingCase& c : cases) {
    quietEnd();
    // The swing is started first and the inputs set afterwards, so nothing startSwing leaves in
    // these fields can change the measured gain.
    startSwing(+1);
    g.shotType = c.shotType;
    g.aimStep = c.aimStep;
    g.weightBoost = c.boost;
    g.weight = 50;
    swingPass();
    EXPECT_NEAR(g.weight - 50, c.gain, 1e-5) << c.shotType << " " << c.aimStep << " " << c.boost;
  }
  quietEnd();
  g.weight = 50;
  swingPass();  // no swing in progress
  EXPECT_EQ(g.weight, 50);
}

TEST(PhysicsDelivery, SwingLeftRunningReleasesItselfAt96) {
  quietEnd();
  g.set.accuracy_player = 100;
  startSwing(-1);
  EXPECT_EQ(g.deliveryHand, -1);
  int passes = 0;
  // The pass count bounds the loop: a swing that never asked for its release would fail the
  // assertion below instead of hanging the test.
  while (g.releaseNow == 0 && passes < 1000) {
    g.aimStep = 0.5f;
    swingPass();
    ++passes;
  }
  ASSERT_EQ(g.releaseNow, 1);
  // Steps of 0.55 from 45 would go from 95.6 to 96.15, so an exact 96 means the weight is held at
  // the limit when the release is requested.
  EXPECT_EQ(g.weight, 96);
  // The release as the turn pass makes it.
  g.hand = g.deliveryHand;
  // The release consumes the swing: weight returns to 45 and both deliveryHand and releaseNow are
  // cleared, so the weight actually bowled survives only in lastWeight.
  releaseBowl();
  EXPECT_FLOAT_EQ(g.objects[1].speed, g.speedScale * 96);
  EXPECT_EQ(g.lastWeight, 96);
  EXPECT_EQ(g.weight, 45);
  EXPECT_EQ(g.deliveryHand, 0);
  EXPECT_EQ(g.releaseNow, 0);
}

TEST(PhysicsDelivery, SwingRefusedWhenNoBowlMayStart) {
  struct Case {
    const char* why;
    void (*set)();
  };
  // Each setter spoils one condition after quietEnd has made a swing possible, so a refusal has a
  // single cause. The value 10 is what nextBowl holds once bowl 8 has gone.
  const Case cases[] = {
      {"PC's turn", [] { g.humanTurn = 0; }},
      {"all bowls out", [] { g.nextBowl = 10; }},
      {"game over", [] { g.gameOver = 1; }},
      {"jack out", [] { g.jackOut = 1; }},
  };
  for (const Case& c : cases) {
    quietEnd();
    c.set();
    startSwing(+1);
    EXPECT_EQ(g.deliveryHand, 0) << c.why;
  }
}

TEST(PhysicsDelivery, AccurateReleaseNeverErrsButStillDrawsTheSign) {
  quietEnd();
  g.set.accuracy_player = 100;
  g.aimAngle = 100;
  g.weight = 60;
  g.hand = 1;
  // The peek shows the coming draws without using them up, so releaseBowl then meets the same
  // numbers. It must come directly before the release, after any set-up that might draw.
  std::vector<float> r = kxtest::peekRandom(4);
  releaseBowl();
  EXPECT_EQ(g.aimError, 0);
  EXPECT_EQ(g.weightError, 0);
  // sign, accuracy, then the remark: the third draw
  EXPECT_EQ(g.pcRemarkIndex, kx::qint(40 * r[2]));
  // With r[3] still to come, exactly three draws were used: an accurate release skips the two that
  // would size the aim and weight errors.
  EXPECT_EQ(kxtest::peekRandom(1)[0], r[3]);
  EXPECT_FLOAT_EQ(g.objects[1].heading, 100);
  EXPECT_FLOAT_EQ(g.objects[1].speed, g.speedScale * 60);
}

TEST(PhysicsDelivery, InaccurateReleaseDrawsAimThenWeightError) {
  quietEnd();
  g.set.accuracy_player = 0;  // every release errs
  for (int i = 0; i < 20; ++i) {
    quietEnd();
    g.set.accuracy_player = 0;
    g.aimAngle = 100;
    g.weight = 60;
    g.hand = 1;
    std::vector<float> r = kxtest::peekRandom(5);
    releaseBowl();
    // The sign is positive for draws up to 0.7: 0.5 gives +1 and 0.8 gives -1. It applies to the
    // weight error only. The aim error gets its sign from its own draw, so r[2] = 0.75 gives +2
    // and r[2] = 0.25 gives -2.
    float sign = (100 * r[0] <= 70) ? 1.0f : -1.0f;
    EXPECT_FLOAT_EQ(g.aimError, 8 * r[2] - 4);
    EXPECT_FLOAT_EQ(g.weightError, sign * 3 * r[3]);
    // The two error draws push the remark back to the fifth draw, where an accurate release takes
    // it from the third.
    EXPECT_EQ(g.pcRemarkIndex, kx::qint(40 * r[4]));
    EXPECT_FLOAT_EQ(g.objects[1].heading, 100 + g.aimError);
    EXPECT_FLOAT_EQ(g.objects[1].speed, g.speedScale * (60 + g.weightError));
  }
}

// The heading is 90 + hand x (aim - 90), so the backhand mirrors the aim about straight ahead: aim
// 100 leaves at 80. The bowl starts 4 off the centre line x = 560, on the side its heading leans
// to.
struct StartCase {
  float hand, aim, x, heading;
};

TEST(PhysicsDelivery, ForehandAndBackhandStartPositions) {
  const StartCase cases[] = {
      {+1, 100, 564, 100},
      {-1, 100, 556, 80},
      {+1, 80, 556, 80},
      {-1, 90, 560, 90},
  };
  for (const StartCase& c : cases) {
    quietEnd();
    g.set.accuracy_player = 100;
    g.aimAngle = c.aim;
    g.hand = c.hand;
    releaseBowl();
    const RinkObject& b = g.objects[1];
    EXPECT_FLOAT_EQ(b.x, c.x) << c.hand << " " << c.aim;
    EXPECT_FLOAT_EQ(b.heading, c.heading);
    EXPECT_FLOAT_EQ(b.prevHeading, c.heading);
    EXPECT_FLOAT_EQ(b.y, g.matY - 16);
    // The second and third rows leave from the same x with the same heading 80; only biasHand
    // tells them apart, and it decides which way the bowl curls later.
    EXPECT_EQ(b.biasHand, c.hand);
    EXPECT_EQ(b.live, 1);
    EXPECT_EQ(b.launchSpeed, b.speed);
  }
}

TEST(PhysicsDelivery, BowlNumbersRunOneToEightThenTen) {
  quietEnd();
  g.set.accuracy_player = 100;
  for (int b = 1; b <= 8; ++b) {
    EXPECT_EQ(g.nextBowl, b);
    g.hand = 1;
    releaseBowl();
    EXPECT_EQ(g.lastDelivered, b);
    EXPECT_EQ(g.toucherCandidate, b);
    // A release sets the flag whoever bowls. It is the one pcMatPlacement sets when it has placed
    // the mat, so the mat stays put once an end is under way.
    EXPECT_EQ(g.pcMatPlaced, 1);
  }
  // The count skips 9, since object 9 is not a bowl; 10 is the value that makes startSwing refuse.
  EXPECT_EQ(g.nextBowl, 10);
}

TEST(PhysicsDelivery, BiasClasses) {
  quietEnd();
  g.set.vs_pc = 1;
  g.set.pc_side = 4;
  g.set.bias_side1 = 3;
  g.set.bias_side2 = 0;
  float side = g.objects[1].colour;
  ASSERT_EQ(side, 1);  // blue bowls first
  // The class is applied to the side that owns nextBowl, and biasClassOfSide is indexed by bowl
  // colour (1 blue, 4 red), not by player number. That is why nextBowl is changed before the
  // following calls.
  applyBiasClass();
  EXPECT_EQ(g.biasClassOfSide[1], 3);  // the human's own choice
  g.nextBowl = 2;                      // red: the PC's bowl
  applyBiasClass();
  EXPECT_EQ(g.biasClassOfSide[4], 1);  // the PC always bowls medium

  g.set.vs_pc = 0;                     // two players: slot 2 has its own
  applyBiasClass();
  EXPECT_EQ(g.biasClassOfSide[4], 0);

  g.nextBowl = 1;
  selectBiasClass(2);
  EXPECT_EQ(g.set.bias_side1, 2);
  EXPECT_EQ(g.biasClassOfSide[1], 2);

  g.lastDelivered = 2;  // after the second bowl: refused
  selectBiasClass(0);
  EXPECT_EQ(g.set.bias_side1, 2);
  // Going back to one delivered bowl makes a change allowed again, so the next refusal can only
  // come from tournament mode.
  g.lastDelivered = 1;
  g.set.tournament_mode = 1;  // tournament: refused
  selectBiasClass(0);
  EXPECT_EQ(g.set.bias_side1, 2);
}

TEST(PhysicsDelivery, BiasStrengthsFollowTheBase) {
  // A higher class number means a weaker bias, from 0.59 of the base for class 0 down to 0.35 for
  // class 3.
  kxtest::freshGame();
  EXPECT_FLOAT_EQ(g.biasStrength[0], 0.59f * g.biasBase);
  EXPECT_FLOAT_EQ(g.biasStrength[1], 0.5f * g.biasBase);
  EXPECT_FLOAT_EQ(g.biasStrength[2], 0.43f * g.biasBase);
  EXPECT_FLOAT_EQ(g.biasStrength[3], 0.35f * g.biasBase);
}

// A move is 2 units. The jack's range is 24 to 90 in ordinary play but 39 to 63 in a tournament,
// and at a limit it stays where it is.
struct JackCase {
  float tournament, startY;
  int direction;
  float expected;
};

TEST(PhysicsDelivery, JackMovesWithinTheirLimits) {
  const JackCase cases[] = {
      {0, 26, -1, 24}, {0, 24, -1, 24}, {1, 41, -1, 39}, {1, 39, -1, 39},
      {0, 88, +1, 90}, {0, 90, +1, 90}, {1, 61, +1, 63}, {1, 63, +1, 63},
  };
  for (const JackCase& c : cases) {
    quietEnd();
    g.set.tournament_mode = c.tournament;
    g.objects[0].y = c.startY;
    moveJack(c.direction);
    EXPECT_EQ(g.objects[0].y, c.expected) << c.tournament << " " << c.startY;
    // The stored start length is compared only where the jack really moved; a refused move need
    // not write it.
    if (c.expected != c.startY) {
      EXPECT_EQ(g.jackStartY, c.expected);
    }
  }
  quietEnd();
  g.lastDelivered = 1;  // a bowl is out: the jack stays
  g.objects[0].y = 50;
  moveJack(+1);
  EXPECT_EQ(g.objects[0].y, 50);
}

TEST(PhysicsDelivery, MatMovesWithinItsLimits) {
  quietEnd();
  g.matY = 284;
  moveMat(-1);
  EXPECT_EQ(g.matY, 282);
  moveMat(-1);
  EXPECT_EQ(g.matY, 282);
  g.matY = 326;
  moveMat(+1);
  EXPECT_EQ(g.matY, 328);
  moveMat(+1);
  EXPECT_EQ(g.matY, 328);
  g.humanTurn = 0;
  moveMat(-1);
  EXPECT_EQ(g.matY, 328);
}

TEST(PhysicsDelivery, PcPlacesTheMatOnlyInTournaments) {
  quietEnd();
  g.humanTurn = 0;
  g.matY = 318;
  // The refused call must not mark the mat as placed, or the tournament call below would find its
  // one placement for the end already spent.
  pcMatPlacement();
  EXPECT_EQ(g.matY, 318);
  g.set.tournament_mode = 1;
  std::vector<float> r = kxtest::peekRandom(1);
  pcMatPlacement();
  // A draw of 0.5 gives 20 + 288 = 308; the lowest possible result is 288.
  EXPECT_EQ(g.matY, kx::qint(40 * r[0]) + 288);
  EXPECT_EQ(g.pcMatPlaced, 1);
  float placed = g.matY;
  pcMatPlacement();  // once per end
  EXPECT_EQ(g.matY, placed);
}

TEST(PhysicsDelivery, PcSpreadStepsAndLimits) {
  quietEnd();
  g.set.pc_handicap = 0.25f;
  changePcSpread(-1);
  EXPECT_EQ(g.set.pc_handicap, 0);
  changePcSpread(-1);
  EXPECT_EQ(g.set.pc_handicap, 0);
  g.set.pc_handicap = 8.75f;
  changePcSpread(+1);
  EXPECT_EQ(g.set.pc_handicap, 9);
  changePcSpread(+1);
  EXPECT_EQ(g.set.pc_handicap, 9);
  g.lastDelivered = 1;
  changePcSpread(-1);
  EXPECT_EQ(g.set.pc_handicap, 9);
  // Undoing the delivered bowl leaves tournament mode as the only reason for the next refusal.
  g.lastDelivered = 0;
  g.set.tournament_mode = 1;
  changePcSpread(-1);
  EXPECT_EQ(g.set.pc_handicap, 9);
}

TEST(PhysicsDelivery, NewEndPlacesJackAndWaitingBowls) {
  kxtest::freshGame();
  g.showHelpPrompt = 0;
  // These values stand for leftovers of an earlier end; the checks below see that the set-up
  // clears each of them.
  g.weight = 80;
  g.endShots[4] = 3;
  g.jackOut = 1;
  g.pairMemory[3] = 5;
  startEnd();
  const RinkObject& jack = g.objects[0];
  EXPECT_EQ(jack.speed, 0.5f);
  EXPECT_EQ(jack.launchSpeed, 0.5f);
  EXPECT_EQ(jack.x, 560);
  EXPECT_GE(jack.y, 36);
  EXPECT_LE(jack.y, 69);
  EXPECT_EQ(jack.y, g.jackStartY);
  for (int b = 1; b <= 8; ++b) {
    const RinkObject& o = g.objects[b];
    EXPECT_EQ(o.speed, -50) << b;
    EXPECT_EQ(o.live, -1) << b;
    EXPECT_EQ(o.launchSpeed, 0) << b;
    // The waiting bowls lie in a row from 525 to 595, centred on x = 560. Their spacing of 10 is
    // twice the contact distance of two bowls.
    EXPECT_EQ(o.x, 515 + 10 * b) << b;
    EXPECT_EQ(o.y, 344) << b;
    EXPECT_GE(o.heading, 0) << b;  // a random resting turn, brought into range
    EXPECT_LT(o.heading, 360) << b;
    EXPECT_EQ(o.biased, 1) << b;
    EXPECT_EQ(g.pairMemory[b], 0) << b;
  }
  for (int i = 0; i <= 9; ++i) EXPECT_EQ(g.drawOrder[i], i);
  EXPECT_EQ(g.objects[9].y, 500);
  EXPECT_EQ(g.nextBowl, 1);
  EXPECT_EQ(g.lastDelivered, 0);
  EXPECT_EQ(g.weight, 45);
  EXPECT_EQ(g.endShots[4], 0);
  EXPECT_EQ(g.jackOut, 0);
  EXPECT_EQ(g.anyMoving, 0);
}

TEST(PhysicsDelivery, OpeningEndKeepsItsJackLength) {
  kxtest::freshGame();
  ASSERT_EQ(g.showHelpPrompt, 1);
  g.jackStartY = 52;
  startEnd();
  EXPECT_EQ(g.objects[0].y, 52);
}

TEST(PhysicsDelivery, DemoEndsMoveTheMat) {
  for (int i = 0; i < 30; ++i) {
    kxtest::freshGame();
    g.demoMode = 1;
    startEnd();
    // A demo may put the mat at 277, beyond the 282 where moveMat stops a player.
    EXPECT_GE(g.matY, 277);
    EXPECT_LE(g.matY, 326);
  }
}

TEST(PhysicsDelivery, SidesAlternateFromTheFirstBowl) {
  for (float red : {0.0f, 1.0f}) {
    kxtest::freshGame();
    g.redBowlsFirst = red;
    assignSides();
    for (int b = 1; b <= 8; ++b) {
      // Odd bowls belong to the side that starts. With red first, bowl 1 compares true with true
      // and is red (4), bowl 2 is blue (1); with blue first both comparisons turn round.
      float expected = ((b % 2 == 1) == (red == 1)) ? 4.0f : 1.0f;
      EXPECT_EQ(g.objects[b].colour, expected) << "bowl " << b << " red first " << red;
    }
    EXPECT_EQ(g.objects[0].colour, 15);
    EXPECT_EQ(g.objects[0].biased, 0);
  }
}

}  // namespace
