// The PC player: its closed-form aim, the order of its random draws, when
// it drives, and how the side balance picks its hand.
#include <gtest/gtest.h>

#include "platform/numform.h"
#include "tests/game/fixture.h"
#include "tests/game/physics_random.h"
#include "tools/tune/measure.h"

namespace {

// The PC (blue) to play bowl 1 at a jack 266 up from the mat on the centre
// line, aiming perfectly, no wind, only draws, always behind the jack.
void pcToPlay() {
  kxtest::freshGame();
  g.showHelpPrompt = 0;
  startEnd();
  g.anyMoving = 0;
  g.objects[0].x = 560;
  g.objects[0].y = 52;
  g.matY = 318;
  g.set.vs_pc = 1;
  g.set.pc_side = 1;
  kxtune::sharpestPc();
  kxtune::drawsOnly();
  g.set.pc_behind_pct = 100;
  g.set.pc_cross_pct = 40;
  g.humanTurn = 0;
  g.idleSeconds = 4;
}

// The weight and aim pcAim gives a plain draw of the given kind at a jack
// `length` up from the mat on the centre line.
std::pair<float, float> drawAt(float length, float kind) {
  pcToPlay();
  g.pcTarget = {0, length, 0};
  g.pcShotKind = kind;
  pcAim();
  return {g.weight, g.aimAngle};
}

TEST(PhysicsPcPlayer, DrawBehindAJackOnTheCentreLine) {
  const auto [weight, aim] = drawAt(266, 0);
  // Wide of straight on the hand's own side (mirrored for the backhand at
  // the release): the bias brings it back.
  EXPECT_GT(aim, 90 + 8);
  EXPECT_LT(aim, 90 + 13);
  // Weighted to finish short: lighter, by less than the behind allowance.
  const float shortWeight = drawAt(266, 0.75f).first;
  EXPECT_LT(shortWeight, weight);
  EXPECT_GT(shortWeight, weight - 1);
  // A shorter jack takes less weight; a bowl slowing at a steady rate rolls
  // as the square of its speed, so each unit of length takes more weight
  // the shorter the jack.
  const float w200 = drawAt(200, 0).first, w134 = drawAt(134, 0).first;
  EXPECT_LT(w200, weight - 5);
  EXPECT_GT(w200 - w134, weight - w200);
  // The same jack rolled out through the motion: it rests just behind.
  pcToPlay();
  g.set.pc_side = g.objects[1].colour;  // the PC's bowl: its own slowing and bias
  applyBiasClass();
  g.pcTarget = {0, 266, 0};
  g.pcShotKind = 0;
  pcAim();
  g.pcShooting = 1;  // released as the PC releases, with its accuracy
  releaseBowl();
  g.objects[0].x = 5000;
  const kxtune::Roll r = kxtune::roll(1);
  EXPECT_NEAR(r.x, 560, 1.5f);
  EXPECT_GT(52 - r.y, 0.5f);
  EXPECT_LT(52 - r.y, 4);
}

TEST(PhysicsPcPlayer, ReleasedDrawOfEachHand) {
  const auto [drawWeight, drawAim] = drawAt(266, 0);
  bool seen[2] = {false, false};
  for (int i = 0; i < 60 && !(seen[0] && seen[1]); ++i) {
    pcToPlay();
    g.weight = 51;  // the human's controls, put back afterwards
    g.aimAngle = 97;
    g.hand = -1;
    // Draws: the drive-the-jack odds, then the hand.
    std::vector<float> r = kxtest::peekRandom(2);
    float hand = (kx::qint(100 * r[1]) <= 50) ? -1.0f : 1.0f;
    pcChooseShot();
    const RinkObject& b = g.objects[1];
    ASSERT_EQ(b.biasHand, hand);
    EXPECT_FLOAT_EQ(b.speed, g.speedScale * drawWeight);
    if (hand == 1) {
      EXPECT_FLOAT_EQ(b.heading, drawAim);
      EXPECT_FLOAT_EQ(b.x, 560 + 0.4f * (drawAim - 90));
    } else {
      EXPECT_NEAR(b.heading, 180 - drawAim, 1e-4);
      EXPECT_FLOAT_EQ(b.x, 560 - 0.4f * (drawAim - 90));
    }
    seen[hand == 1] = true;
    EXPECT_EQ(g.weight, 51);
    EXPECT_EQ(g.aimAngle, 97);
    EXPECT_EQ(g.hand, -1);
    EXPECT_EQ(g.pcShooting, 0);
  }
  EXPECT_TRUE(seen[0] && seen[1]);
}

TEST(PhysicsPcPlayer, DrawOrderOfAPlainDraw) {
  pcToPlay();
  g.set.pc_behind_pct = 60;
  g.set.pc_handicap = 2;
  g.objects[0].y = 60;  // not a long jack
  // drive odds, hand, short or behind, [short size], cross, scatter side,
  // [scatter sign], scatter sizes, then the release: sign, accuracy, remark
  std::vector<float> r = kxtest::peekRandom(14);
  size_t i = 1;
  float hand = (kx::qint(100 * r[i++]) <= 50) ? -1.0f : 1.0f;
  float kind = 0;
  if (kx::qint(100 * r[i++]) > 60) kind = 0.5f + 0.5f * r[i++];
  float xs = hand;
  const float s = 1;  // the aiming spread of the shipped setting 2
  if (kx::qint(100 * r[i++]) > 100 - 40 - 2 * s) xs = -hand;
  float ys = 1, zs = 1;
  if (kx::qint(100 * r[i++]) > 60) {
    ys = -1;
    if (50 * r[i++] > 25) zs = -1;
  }
  float yErr = ys * 5 * s * r[i++];
  float xErr = zs * xs * (0.5f * s + 3 * s * r[i++]);
  i += 2;  // error sign and accuracy
  float remark = kx::qint(40 * r[i]);
  pcChooseShot();
  EXPECT_EQ(g.objects[1].biasHand, hand);
  EXPECT_EQ(g.pcShotKind, kind);
  EXPECT_FLOAT_EQ(g.pcTarget[0], xErr);
  EXPECT_FLOAT_EQ(g.pcTarget[1], 318 - 60 + yErr);
  EXPECT_EQ(g.pcRemarkIndex, remark);
}

// The setting's spread: steep up to the shipped 2, the setting itself from
// 3 up, so that 0 stays the sharpest and 9 the widest there is.
TEST(PhysicsPcPlayer, TheSpreadSettingGivesTheScattersSize) {
  const struct {
    float setting, spread;
  } cases[] = {{0, 0}, {0.25f, 0.0007f}, {1, 0.0884f}, {1.75f, 0.6267f}, {2, 1},
               {2.5f, 2}, {3, 3}, {9, 9}, {-1, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setting);
    pcToPlay();
    g.set.pc_drive_jack_pct = 0;
    g.set.pc_remove_pct = 0;
    g.set.pc_point_gain_pct = 0;
    g.set.pc_handicap = c.setting;
    pcChooseShot();
    EXPECT_NEAR(g.pcTarget[2], c.spread, 0.0005f);
  }
}

struct DriveCase {
  const char* what;
  float bowl, oppShots, jackInDitch, drivePct;
  bool drive;
};

TEST(PhysicsPcPlayer, DrivesTheJackOnlyWithTheLastTwoBowls) {
  // A drive is 17 weight units heavier than a draw that rests on the jack
  // (a draw's addition, 1 behind and 0.5..1 short, less about 0.6).
  const float onTheJack = drawAt(266, 0.4f).first;
  const DriveCase cases[] = {
      {"bowl 7, two down", 7, 2, 0, 100, true},
      {"bowl 8, three down", 8, 3, 0, 100, true},
      {"bowl 6", 6, 2, 0, 100, false},
      {"only one down", 7, 1, 0, 100, false},
      {"jack in the ditch", 8, 3, 1, 100, false},
      {"odds 0", 8, 3, 0, 0, false},
  };
  for (const DriveCase& c : cases) {
    pcToPlay();
    g.set.pc_drive_jack_pct = c.drivePct;
    g.nextBowl = c.bowl;
    g.lastDelivered = c.bowl - 1;
    float oppSide = g.objects[idx(g.lastDelivered)].colour;
    g.endShots[idx(oppSide)] = c.oppShots;
    g.jackInDitch = c.jackInDitch;
    g.set.pc_side = g.objects[idx(c.bowl)].colour;
    pcChooseShot();
    EXPECT_EQ(g.pcShotKind == 2, c.drive) << c.what;
    if (c.drive) {
      EXPECT_NEAR(g.objects[idx(c.bowl)].speed / g.speedScale, onTheJack + 17, 0.2f) << c.what;
    }
  }
}

TEST(PhysicsPcPlayer, NoDriveOddsMeansOnlyDraws) {
  for (int i = 0; i < 20; ++i) {
    pcToPlay();
    g.set.pc_behind_pct = 60;
    g.nextBowl = 8;
    g.lastDelivered = 7;
    g.endShots[4] = 4;
    g.shotBowl = 7;
    g.shotBowlDist = 3;
    g.objects[7].y = 60;
    g.oppNearest = 7;
    g.oppNearestDist = 3;
    g.oppNearestSide = 4;
    g.objects[7].x = 580;
    g.set.pc_side = g.objects[8].colour;
    pcChooseShot();
    EXPECT_LT(g.pcShotKind, 2);
  }
}

TEST(PhysicsPcPlayer, RemovesTheShotBowlWhenLosing) {
  pcToPlay();
  g.set.pc_remove_pct = 100;
  g.nextBowl = 6;
  g.lastDelivered = 5;
  float oppSide = g.objects[5].colour;
  g.endShots[idx(oppSide)] = 1;
  g.shotBowl = 5;
  g.shotBowlDist = 10;
  g.objects[5].x = 566;
  g.objects[5].y = 58;
  g.set.pc_side = g.objects[6].colour;
  pcChooseShot();
  EXPECT_EQ(g.pcShotKind, 2);
  EXPECT_FLOAT_EQ(g.pcTarget[0], 6);
  EXPECT_FLOAT_EQ(g.pcTarget[1], 318 - 58);
}

TEST(PhysicsPcPlayer, SideBalanceDecidesTheHand) {
  struct Case {
    float balance, hand;
  };
  const Case cases[] = {{7, -1}, {-8, +1}};
  for (const Case& c : cases) {
    for (int i = 0; i < 200; ++i) {
      pcToPlay();
      g.sideBalance = c.balance;
      g.pcTarget = {0, 266, 0};
      g.pcShotKind = 0;
      pcAim();
      ASSERT_EQ(g.hand, c.hand) << "balance " << c.balance;
    }
  }
}

TEST(PhysicsPcPlayer, SideBalanceCountsObjectsAboveTheMat) {
  pcToPlay();
  g.objects[2].x = 570;  // right of the jack
  g.objects[2].y = 100;
  g.objects[3].x = 571;
  g.objects[3].y = 60;
  g.objects[4].x = 540;  // left
  g.objects[4].y = 20;
  g.objects[5].x = 590;  // right but behind the mat: not counted
  g.objects[5].y = 330;
  pcChooseShot();
  EXPECT_EQ(g.sideBalance, 1);
}

TEST(PhysicsPcPlayer, WindAllowanceAimsAgainstThePush) {
  pcToPlay();
  g.set.wind_now = 2;
  g.set.wind_direction = 0;  // pushes towards smaller x
  g.set.pc_behind_pct = 100;
  pcChooseShot();
  EXPECT_NEAR(g.pcTarget[0], 7 * 2, 1e-4);  // aims to the right
  EXPECT_NEAR(g.pcTarget[1], 266, 1e-4);
}

}  // namespace
