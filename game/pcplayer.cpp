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

// Weight and angle constants of the aim formula; the learning edition
// drives harder and wider.
constexpr float kDriveWeight = kLearn ? 24.0f : 17.0f;
constexpr float kDriveAngleBase = 0.8f;
constexpr float kDriveAngleAdd = kLearn ? 9.8f : 9.0f;

float rnd100() { return kx::qint(100 * kx::rnd()); }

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
  float s = g.set.pc_handicap;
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
  // Weight and angle additions of a draw or a drive
  float wAdd = 0;
  float wDrive = 0;
  float aDrive = 0;
  if (g.pcShotKind < 2) {
    wAdd = 1 - g.pcShotKind;
  } else {
    wDrive = kDriveWeight;
    aDrive = kDriveAngleBase + kDriveAngleAdd;
    g.hand = driveHand;
  }
  // Weight: the closed formula fitted to the motion constants
  g.weight = wAdd + 67.228f + wDrive - (266 - g.pcTarget[1]) * 0.145f +
             kx::qint(0.021f * std::fabs(g.pcTarget[0]));
  // The bias allowance, wide of straight
  float aBias = 11.222f - aDrive;
  // The angle towards the target's side
  float aX = (0.0024f * (260 - dist) + 1) * 0.00218f * kx::cint(100 * g.pcTarget[0]);
  // The aim, mirrored for the backhand
  g.aimAngle = (g.hand == -1) ? 90 + aBias - aX : 90 + aBias + aX;
}
