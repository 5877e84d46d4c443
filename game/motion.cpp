// Bowl motion: one fixed step per main-loop pass. Sixteen sub-steps along
// the heading (each followed by the collision test), then the wind, the bias
// turn, the deceleration and the boundary tests. There is no clock in here:
// a faster loop only runs the same paths faster.
#include <cmath>

#include "game/game.h"
#include "platform/numform.h"

namespace {

constexpr float kPi = 3.14159265358979f;
constexpr float kSubSteps = 16;
constexpr float kStopSpeed = 0.1f;
constexpr float kTiny = 0.00000001f;
constexpr float kSoftStopSpeed = 60;
// The most the rest snap may move an object, in rink units.
constexpr float kRestSnap = 1.5f;
// The grass factor of a launch weight w sits at entry kGrassFactorOffset + w.
constexpr int kGrassFactorOffset = 10;

float grassFactor(const RinkObject& o) {
  int i = idx(kx::cint(kGrassFactorOffset + (o.launchSpeed + kTiny) / g.speedScale + kTiny));
  if (i < 0 || i >= static_cast<int>(g.grassFactorTable.size())) return 0;
  return g.grassFactorTable[i];
}

// The grass speed as the slowing of a human bowl per pass: 0.01 x the speed
// at the middle setting (160); away from it the green quickens a fifth as
// fast and slows half as fast as the setting moves. A bowl's draw is its
// bias against the green's slowing, so this keeps every green's draw within
// what real greens show (faster greens still draw wider), and even the
// fastest green leaves a good range of weights that stay on the rink.
float grassDeceleration() {
  float effective = g.grassSpeed;
  if (effective < 160) effective = 160 - (160 - effective) * 0.2f;
  if (effective > 160) effective = 160 + (effective - 160) * 0.5f;
  return 0.01f * effective;
}

// The bias turn of a bowl on its own run grows as it slows down to this
// share of its launch speed, and stays so to rest.
constexpr float kPullGrowsDownTo = 0.25f;
// The speed at which the bias curve's top entry is the turn of one pass
// (about the launch speed of a draw to a jack of middle length).
constexpr float kPullReferenceSpeed = 180;
// A collision restarts the speed ratio from this launch speed.
constexpr float kStruckLaunchSpeed = 300;

// A bowl on its own run from the mat, not yet set going again by a hit.
bool onItsOwnRun(const RinkObject& obj) { return obj.launchSpeed != kStruckLaunchSpeed; }

float deceleration(int o) {
  const RinkObject& obj = g.objects[o];
  float d = grassDeceleration();
  if (g.demoMode > 0 || (g.set.vs_pc == 1 && obj.colour == g.set.pc_side)) d = g.fixedDeceleration;
  // A bowl on its own run meets the same rolling resistance down to rest;
  // a struck bowl dies away gently; the jack always loses the full amount.
  if (o > 0 && obj.speed < kSoftStopSpeed && !onItsOwnRun(obj)) return (obj.speed + kTiny) / kSoftStopSpeed * d;
  return d;
}

// The bias turn of one pass. The bias pulls a rolling bowl sideways by the
// same amount at every speed and whatever its weight, so on its own run the
// turn per pass is the curve's top entry at the reference speed, grown as
// reference speed / speed: the path tightens as the bowl slows, yet comes in
// at a finite angle. A struck bowl follows the bias curve from its
// restarted speed ratio, with the grass factor of its launch weight.
float biasTurn(const RinkObject& obj, float strength, float gf, float q) {
  if (onItsOwnRun(obj)) {
    float slow = std::fmax(obj.speed, kPullGrowsDownTo * obj.launchSpeed);
    return 0.9f * obj.biasHand * std::fabs(strength * g.rinkTable[kBiasCurveTop]) * kPullReferenceSpeed /
           (slow + kTiny);
  }
  return 0.9f * obj.biasHand * std::fabs(strength * gf * g.rinkTable[idx(q)]);
}

}  // namespace

float cosDeg(float degrees) { return std::cos(degrees * kPi / 180); }

void buildGrassFactorTable() {
  float f = 1;
  for (int i = 64; i >= 1; --i) {
    f = f + 0.0038f;
    g.grassFactorTable[kGrassFactorOffset + i] = f;
  }
  f = 1;
  for (int i = 64; i <= 101; ++i) {
    f = f + 0.0028f;
    g.grassFactorTable[kGrassFactorOffset + i] = f;
  }
  float a = 0;
  for (int i = 50; i <= 101; ++i) {
    a = a + g.grassRamp;
    g.grassFactorTable[kGrassFactorOffset + i] = g.grassFactorTable[kGrassFactorOffset + i] + a;
  }
  // The bias strengths are start-up tables too.
  g.biasStrength = {0.59f * g.biasBase, 0.5f * g.biasBase, 0.43f * g.biasBase, 0.35f * g.biasBase};
}

void reorderDraw(int o) {
  int k = -1;
  for (int i = 0; i <= kFarthestEntry; ++i) {
    if (idx(g.drawOrder[i]) == o) {
      k = i;
      break;
    }
  }
  if (k < 0 || k == kFarthestEntry) return;
  const RinkObject& self = g.objects[o];
  if (!(g.objects[idx(g.drawOrder[k + 1])].y > self.y && self.y < g.matY + 5)) return;
  const int n = static_cast<int>(g.drawOrder.size());
  for (int i = k; i < n; ++i) g.drawOrder[i] = (i + 1 < n) ? g.drawOrder[i + 1] : 0;
  g.drawOrder[kFarthestEntry] = static_cast<float>(o);
}

// One object's step, in the order below: the sub-steps (each with its
// collision test) before the wind and the bias turn, the deceleration after
// the stop tests, the boundary tests last.
void motionStep(int o) {
  RinkObject& obj = g.objects[o];
  // Keep the draw order by depth
  reorderDraw(o);
  // Nothing more for an object at rest
  if (g.anyMoving == 0 || obj.speed < kTiny) return;
  // A bowl slower than the stop speed stops, and the pass goes on
  if (obj.speed > 0 && obj.speed < kStopSpeed) stopObject(o);
  // Sixteen sub-steps, until a collision ends them
  g.substepOn = 1;
  for (int i = 0; i < 16; ++i) {
    if (g.substepOn != 0) subStep(o);
  }
  // The grass factor of the launch weight
  float gf = grassFactor(obj);
  // The wind pushes without moving the reference position.
  float k = 2 * (obj.speed + 0.0001f) / 300;
  obj.x = obj.x + k * 0.054f * g.set.wind_now * cosDeg(g.set.wind_direction + 180);
  obj.y = obj.y + k * 0.014f * g.set.wind_now * cosDeg(g.set.wind_direction + 270);
  // The speed ratio, 0..30 of the launch speed
  float q = kx::cint((obj.speed + kTiny) / (obj.launchSpeed + kTiny) * kBiasCurveTop);
  if (q < 0) q = 0;
  if (q > kBiasCurveTop) q = kBiasCurveTop;
  // The bias turn, from the bias curve at that ratio
  int side = idx(obj.colour);
  float cls = (side >= 0 && side < static_cast<int>(g.biasClassOfSide.size())) ? g.biasClassOfSide[side] : 0;
  int ci = idx(cls);
  float strength = (ci >= 0 && ci < static_cast<int>(g.biasStrength.size())) ? g.biasStrength[ci] : 0;
  float curl = biasTurn(obj, strength, gf, q);
  obj.prevHeading = obj.heading;
  obj.heading = obj.heading - obj.biased * curl;
  // Stop once the speed ratio reaches 0
  if (q == 0) stopObject(o);
  // Slow down by the grass, or by the fixed rate for PC and demo bowls
  obj.speed = obj.speed - deceleration(o);
  // Off the playing area, or into the ditch
  boundaryTests(o);
}

void subStep(int o) {
  RinkObject& obj = g.objects[o];
  float s = obj.speed / std::fabs(kSubSteps * g.stepDivisor);
  obj.x = obj.x - s * cosDeg(obj.heading + 360);
  obj.y = obj.y - s * cosDeg(obj.heading + 270);
  g.refX = obj.x;
  g.refY = obj.y;
  collisionTest(o);
}

void stopObject(int o) {
  RinkObject& obj = g.objects[o];
  g.somethingStopped = 1;
  obj.speed = 0;
  // Forget the pair on both sides: a bowl that follows the jack it pushed
  // must meet it again once it stops, not roll on through it.
  g.pairMemory[o] = 0;
  for (float& m : g.pairMemory)
    if (m == 2 + o) m = 0;
  if (obj.y < 11) {
    g.impactSoundKind = 1;
    g.impactSoundExtra = 0;
    impactSound();
    settleApart(o);
    return;
  }
  // A stopped object lies where it was last drawn, unless something has
  // come to lie there since. The snap only hides the last pass's rounding:
  // a drawn position farther off is stale, and the object stays put.
  if (std::fabs(obj.x - obj.drawnX) <= kRestSnap && std::fabs(obj.y - obj.drawnY) <= kRestSnap) {
    obj.x = obj.drawnX;
    obj.y = obj.drawnY;
  }
  g.refX = obj.x;
  g.refY = obj.y;
  // A bowl resting wholly outside the side line is dead.
  if (o > 0 && restsOutside(obj)) obj.live = 0;
  settleApart(o);
  g.refX = obj.x;
  g.refY = obj.y;
}

void normaliseHeading(int o) {
  RinkObject& obj = g.objects[o];
  // kept (docs/KEPT.md): one correction at most, so 725 becomes 365
  if (obj.heading > 360) {
    obj.heading = obj.heading - 360;
  } else if (obj.heading < 0) {
    obj.heading = obj.heading + 360;
  }
  if (g.anyMoving != 0 && obj.speed != -50) drawMark(o);
}

void stopAll() {
  if (g.set.tournament_mode != 0 || g.anyMoving == 0) return;
  for (int o = 0; o <= 8; ++o) g.objects[o].speed = 0;
}

// Motion of one main-loop pass: the bowls in delivery order, then the jack,
// then their marks. An end always comes to rest: should objects still be
// moving after this many passes (a normal delivery rests within a few
// hundred), they are stopped where they are.
constexpr float kMaxMovingPasses = 3000;

void motionPass() {
  g.movingPasses = (g.anyMoving != 0) ? g.movingPasses + 1 : 0;
  if (g.movingPasses > kMaxMovingPasses) {
    for (int o = 0; o <= 8; ++o)
      if (g.objects[o].speed > 0) stopObject(o);
    g.movingPasses = 0;
  }
  for (int o = 1; o <= 8; ++o) motionStep(o);
  motionStep(0);
  for (int o = 1; o <= 8; ++o) normaliseHeading(o);
  normaliseHeading(0);
  if (g.somethingStopped != 0) redrawAllMarks();
}

float anyObjectMoving() {
  for (int o = 0; o <= 8; ++o)
    if (g.objects[o].speed > kStopSpeed) return 1;
  return 0;
}

void redrawAllMarks() {
  for (int o = 0; o <= 8; ++o) normaliseHeading(o);
  drawPlanStatic();
  for (int o = 0; o <= 8; ++o) normaliseHeading(o);
  g.somethingStopped = 0;
}
