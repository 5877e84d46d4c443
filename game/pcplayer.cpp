// The PC player. It does not simulate shots: it reads the head as the end
// scorer left it, picks a draw or a drive by the odds of the settings, aims
// with a closed formula fitted to the motion constants of the data file, and
// scatters the target by its aiming spread. The release is the human's.
#include <cmath>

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

void pcChooseShot() {
  // 1.
  float savedWeight = g.weight;
  float savedAim = g.aimAngle;
  float savedHand = g.hand;
  // 2.
  const RinkObject& jack = g.objects[0];
  float jx = jack.x - 560;
  float jy = jack.y;
  float b = g.nextBowl;
  float opp = endShotsOf(g.objects[idx(g.lastDelivered)].colour);
  // 3.
  g.pcTarget[0] = jx;
  g.pcTarget[1] = g.matY - jy - 13 * g.jackInDitch;
  float s = g.set.pc_handicap;
  g.pcTarget[2] = s;
  // 4.
  g.sideBalance = 0;
  for (int o = 0; o <= 8; ++o) {
    const RinkObject& obj = g.objects[o];
    if (obj.y >= g.matY) continue;
    if (obj.x > jack.x) g.sideBalance = g.sideBalance + 1;
    if (obj.x < jack.x) g.sideBalance = g.sideBalance - 1;
  }
  // 5.
  g.pcShotKind = 0;
  const RinkObject& near = g.objects[idx(g.oppNearest)];
  float offLine = (std::fabs((near.x - 560) - jx) > 7) ? 1.0f : 0.0f;
  float pcSide = g.objects[idx(b)].colour;
  // 6. Drive the jack: only with the last two bowls, when well behind.
  if (g.jackInDitch == 0 && 100 * kx::rnd() < g.set.pc_drive_jack_pct && opp > 1 && b > 6) {
    g.pcShotKind = 2;
    g.pcTarget[2] = 0.4f * s * kx::rnd();
  }
  // 7. Remove the opponent's shot bowl.
  const RinkObject& shot = g.objects[idx(g.shotBowl)];
  if (g.pcShotKind == 0 && g.shotBowl > 0 && 100 * kx::rnd() < g.set.pc_remove_pct &&
      g.shotBowlDist < 24 && shot.y > 14 && b > 4 && opp >= 1 && (shot.toucher == 0 || shot.y > 40)) {
    g.pcShotKind = 2;
    g.pcTarget[0] = shot.x - 560;
    g.pcTarget[1] = g.matY - shot.y;
    g.pcTarget[2] = 0.2f * s * kx::rnd();
  }
  // 8. Point gain: drive the bowl that limits the PC's count.
  if (g.pcShotKind == 0 && g.oppNearest > 0 && 100 * kx::rnd() < g.set.pc_point_gain_pct &&
      g.oppNearestDist < 27 && near.y > 14 && offLine == 1 && endShotsOf(pcSide) < 3 &&
      g.oppNearestSide != pcSide && b > 4) {
    g.pcShotKind = 2;
    g.pcTarget[0] = near.x - 560;
    g.pcTarget[1] = g.matY - near.y;
    g.pcTarget[2] = 0.1f * s * kx::rnd();
  }
  // 9.
  g.pcShooting = 1;
  float w = (g.pcShotKind == 2) ? 7 - 1.7f : 7.0f;
  // 10. Aim against the wind.
  g.pcTarget[0] = g.pcTarget[0] + w * g.set.wind_now * cosDeg(g.set.wind_direction);
  g.pcTarget[1] = g.pcTarget[1] + 2 * g.set.wind_now * cosDeg(g.set.wind_direction + 270);
  // 11.
  pcAim();
  releaseBowl();
  // 12. The human's controls are as they were.
  g.weight = savedWeight;
  g.aimAngle = savedAim;
  g.hand = savedHand;
}

void pcAim() {
  float jx = g.objects[0].x - 560;
  float jy = g.objects[0].y;
  // 1.
  float driveHand = (g.pcTarget[0] < jx) ? -1.0f : 1.0f;
  // 2. More objects right of the jack make a backhand more likely.
  g.hand = (rnd100() <= 7 * g.sideBalance + 50) ? -1.0f : 1.0f;
  // 3.
  if (g.pcShotKind == 0 && rnd100() > g.set.pc_behind_pct) g.pcShotKind = 0.5f + 0.5f * kx::rnd();
  // 4.
  float longJack = (jy < 50) ? 2 * (50 - jy) : 0.0f;
  // 5.
  float xs = g.hand;
  if (rnd100() > 100 - g.set.pc_cross_pct - 2 * g.pcTarget[2]) xs = -g.hand;
  // 6.
  float ys = 1;
  float zs = 1;
  if (rnd100() > 60 - longJack) {
    ys = -1;
    if (50 * kx::rnd() > 25) zs = -1;
  }
  // 7.
  float yErr = ys * 5 * g.pcTarget[2] * kx::rnd();
  float xMag = 0.5f * g.pcTarget[2] + 3 * g.pcTarget[2] * kx::rnd();
  float xErr = zs * xs * xMag;
  // 8.
  g.pcTarget[0] = g.pcTarget[0] + xErr;
  g.pcTarget[1] = g.pcTarget[1] + yErr;
  // 9.
  float sum = g.pcTarget[0] * g.pcTarget[0] + g.pcTarget[1] * g.pcTarget[1];
  float dist = (sum > 0) ? std::sqrt(sum) : 0.0f;
  // 10.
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
  // 11.
  g.weight = wAdd + 67.228f + wDrive - (266 - g.pcTarget[1]) * 0.145f +
             kx::qint(0.021f * std::fabs(g.pcTarget[0]));
  // 12.
  float aBias = 11.222f - aDrive;
  // 13.
  float aX = (0.0024f * (260 - dist) + 1) * 0.00218f * kx::cint(100 * g.pcTarget[0]);
  // 14.
  g.aimAngle = (g.hand == -1) ? 90 + aBias - aX : 90 + aBias + aX;
}
