// The PC player. It does not simulate shots: it reads the head as the end
// scorer left it, picks a draw or a drive by the odds of the settings, aims
// with a closed formula fitted to the motion constants of the data file, and
// scatters the target by its aiming spread. The release is the human's.
#include <cmath>

#include "game/format.h"
#include "game/game.h"
#include "platform/numform.h"
#include "platform/platform.h"

namespace {

// Weight constants of the aim formula; the learning edition drives harder.
constexpr float kDriveWeight = kLearn ? 24.0f : 17.0f;
// A draw's weight addition (1 behind, 0..0.5 short) is this much short of
// the one that rests on the target, so that draws weighted to finish behind
// and short lie either side of it; each unit of it is this many units of
// roll, at every length.
constexpr float kDrawShortOfTarget = 0.63f;
constexpr float kRollPerDrawWeight = 6.5f;
// A PC bowl starts this far in front of the mat, and its path is this much
// longer than the straight line from start to rest.
constexpr float kStartInFront = 16;
constexpr float kPathPerLine = 1.017f;
// The bias turns a PC bowl by kBiasPull x ln(1 / (1 - u)) degrees once it
// has gone the share u of its roll. A draw is aimed kDrawBias wide of
// straight, which brings it back to the target as it comes to rest.
constexpr float kBiasPull = 11.222f;
constexpr float kDrawBias = 10.75f;
// A bowl aimed a degrees wide starts 0.4 x a units to that side of the
// centre line (the release); in degrees per unit of path that offset is
// turned back by 0.4 x 180 / pi.
constexpr float kStartOffsetTurn = 0.4f * 57.29578f;

// The aiming spread setting s (0..9 in quarters) scatters the PC's target
// by (s / 2) ^ kSpreadPower up to the shipped setting 2 (one there, and
// falling fast below it), then straight up to s itself at 3 and beyond. A
// bowl now draws nearly as wide on every green, so a player who reads the
// pace draws closer than before: the steep fall keeps the shipped setting
// as strong against such a player as it was (about half the games), the
// levels above it apart (presets.h), the spread 0 as sharp as ever and the
// widest settings as wild as they were.
constexpr float kSpreadPower = 3.5f;

float spreadOf(float setting) {
  float s = std::fmax(setting, 0.0f);
  if (s <= 2) return std::pow(s / 2, kSpreadPower);
  if (s <= 3) return 1 + 2 * (s - 2);
  return s;
}

float rnd100() { return kx::qint(100 * kx::rnd()); }

// A PC bowl slows by the fixed rate d all the way: launched at v it rolls
// v * v / (2 d D) + v / (2 D) units (D the step divisor). The weight that
// rolls `path` units.
float weightToRoll(float path) {
  float d = g.fixedDeceleration;
  float D = std::fabs(g.stepDivisor);
  float v = -d / 2 + std::sqrt(d * d / 4 + 2 * d * D * std::fmax(path, 0.0f));
  return v / g.speedScale;
}

// How far a bowl of weight w rolls before it rests.
float rollOf(float w) {
  float v = g.speedScale * w;
  float D = std::fabs(g.stepDivisor);
  return v * v / (2 * g.fixedDeceleration * D) + v / (2 * D);
}

// The aim wide of straight that brings a bowl back to its line after
// `path` of its whole roll: the sideways drift cancels the aim after the
// share u when the aim is kBiasPull x ((1 - u) ln(1 - u) + u) / u.
float biasAllowance(float path, float roll) {
  float u = std::fmin(std::fmax(path / roll, 0.01f), 0.99f);
  return kBiasPull * ((1 - u) * std::log(1 - u) + u) / u;
}

float endShotsOf(float side) {
  int s = idx(side);
  if (s < 0 || s >= static_cast<int>(g.endShots.size())) return 0;
  return g.endShots[s];
}

}  // namespace

// The PC's shot, in the order below. The drives are tried in turn (the
// jack, the shot bowl, the point gain) and the first one chosen stands;
// a test draws its random number only when it gets that far, so the order
// of the tests is also the order of the draws.
void pcChooseShot() {
  // Keep the human's controls
  float savedWeight = g.weight;
  float savedAim = g.aimAngle;
  float savedHand = g.hand;
  // The jack, the bowl to play, the opponent's shots
  const RinkObject& jack = g.objects[0];
  float jx = jack.x - kCentreLineX;
  float jy = jack.y;
  float b = g.nextBowl;
  float opp = endShotsOf(g.objects[idx(g.lastDelivered)].colour);
  // Aim at the jack (13 short of it in the ditch) with the full spread
  g.pcTarget[0] = jx;
  g.pcTarget[1] = g.matY - jy - 13 * g.jackInDitch;
  float s = spreadOf(g.set.pc_handicap);
  g.pcTarget[2] = s;
  // Side balance: objects right of the jack less those left of it
  g.sideBalance = 0;
  for (int o = 0; o <= 8; ++o) {
    const RinkObject& obj = g.objects[o];
    if (obj.y >= g.matY) continue;
    if (obj.x > jack.x) g.sideBalance = g.sideBalance + 1;
    if (obj.x < jack.x) g.sideBalance = g.sideBalance - 1;
  }
  // A draw unless a drive is chosen; is the opponent's nearest off the jack's line?
  g.pcShotKind = 0;
  const RinkObject& near = g.objects[idx(g.oppNearest)];
  float offLine = (std::fabs((near.x - kCentreLineX) - jx) > 7) ? 1.0f : 0.0f;
  float pcSide = g.objects[idx(b)].colour;
  // Drive the jack: only with the last two bowls, when well behind.
  if (g.jackInDitch == 0 && 100 * kx::rnd() < g.set.pc_drive_jack_pct && opp > 1 && b > lastBowl() - 2) {
    g.pcShotKind = 2;
    g.pcTarget[2] = 0.4f * s * kx::rnd();
  }
  // Remove the opponent's shot bowl.
  const RinkObject& shot = g.objects[idx(g.shotBowl)];
  if (g.pcShotKind == 0 && g.shotBowl > 0 && 100 * kx::rnd() < g.set.pc_remove_pct &&
      g.shotBowlDist < 24 && shot.y > 14 && b > lastBowl() / 2 && opp >= 1 && (shot.toucher == 0 || shot.y > 40)) {
    g.pcShotKind = 2;
    g.pcTarget[0] = shot.x - kCentreLineX;
    g.pcTarget[1] = g.matY - shot.y;
    g.pcTarget[2] = 0.2f * s * kx::rnd();
  }
  // Point gain: drive the bowl that limits the PC's count.
  if (g.pcShotKind == 0 && g.oppNearest > 0 && 100 * kx::rnd() < g.set.pc_point_gain_pct &&
      g.oppNearestDist < 27 && near.y > 14 && offLine == 1 && endShotsOf(pcSide) < 3 &&
      g.oppNearestSide != pcSide && b > lastBowl() / 2) {
    g.pcShotKind = 2;
    g.pcTarget[0] = near.x - kCentreLineX;
    g.pcTarget[1] = g.matY - near.y;
    g.pcTarget[2] = 0.1f * s * kx::rnd();
  }
  // The PC is bowling; a drive allows less for the wind
  g.pcShooting = 1;
  float w = (g.pcShotKind == 2) ? 7 - 1.7f : 7.0f;
  // Aim against the wind.
  g.pcTarget[0] = g.pcTarget[0] + w * g.set.wind_now * cosDeg(g.set.wind_direction);
  g.pcTarget[1] = g.pcTarget[1] + 2 * g.set.wind_now * cosDeg(g.set.wind_direction + 270);
  // Aim, and release as a human does
  pcAim();
  releaseBowl();
  // The human's controls are as they were.
  g.weight = savedWeight;
  g.aimAngle = savedAim;
  g.hand = savedHand;
}

// The scatter and the aim, in the order below, which is also the order of
// the random draws.
void pcAim() {
  float jx = g.objects[0].x - kCentreLineX;
  float jy = g.objects[0].y;
  // A drive's hand, by the side of the jack its target lies
  float driveHand = (g.pcTarget[0] < jx) ? -1.0f : 1.0f;
  // More objects right of the jack make a backhand more likely.
  g.hand = (rnd100() <= 7 * g.sideBalance + 50) ? -1.0f : 1.0f;
  // Some draws are weighted to stop short
  if (g.pcShotKind == 0 && rnd100() > g.set.pc_behind_pct) g.pcShotKind = 0.5f + 0.5f * kx::rnd();
  // A long jack makes a short scatter likelier
  float longJack = (jy < 50) ? 2 * (50 - jy) : 0.0f;
  // The sideways scatter may go across the jack's line
  float xs = g.hand;
  if (rnd100() > 100 - g.set.pc_cross_pct - 2 * g.pcTarget[2]) xs = -g.hand;
  // At times the scatter falls short, and then maybe to the other side
  float ys = 1;
  float zs = 1;
  if (rnd100() > 60 - longJack) {
    ys = -1;
    if (50 * kx::rnd() > 25) zs = -1;
  }
  // The scatter sizes, from the spread
  float yErr = ys * 5 * g.pcTarget[2] * kx::rnd();
  float xMag = 0.5f * g.pcTarget[2] + 3 * g.pcTarget[2] * kx::rnd();
  float xErr = zs * xs * xMag;
  // The scattered target
  g.pcTarget[0] = g.pcTarget[0] + xErr;
  g.pcTarget[1] = g.pcTarget[1] + yErr;
  // Its distance from the middle of the mat
  float sum = g.pcTarget[0] * g.pcTarget[0] + g.pcTarget[1] * g.pcTarget[1];
  float dist = (sum > 0) ? std::sqrt(sum) : 0.0f;
  // Weight additions of a draw or a drive
  float wAdd = 0;
  float wDrive = 0;
  if (g.pcShotKind < 2) {
    wAdd = 1 - g.pcShotKind - kDrawShortOfTarget;
  } else {
    wDrive = kDriveWeight;
    g.hand = driveHand;
  }
  // Weight: what rolls the bowl to the target, from the motion constants
  float path = kPathPerLine * (dist - kStartInFront);
  g.weight = weightToRoll(path + kRollPerDrawWeight * wAdd) + wDrive + kx::qint(0.021f * std::fabs(g.pcTarget[0]));
  // The bias allowance, wide of straight: a draw's whole, a drive's for the
  // share of its roll that takes it to the target
  float aBias = (g.pcShotKind < 2) ? kDrawBias / (1 + kStartOffsetTurn / std::fmax(path, 1.0f))
                                    : biasAllowance(path, rollOf(g.weight));
  // The angle towards the target's side
  float aX = (0.0024f * (260 - dist) + 1) * 0.00218f * kx::cint(100 * g.pcTarget[0]);
  // The aim, mirrored for the backhand
  g.aimAngle = (g.hand == -1) ? 90 + aBias - aX : 90 + aBias + aX;
}
