// Delivery: the human's aim and swing, the release that puts a bowl on the
// rink (human or PC), jack and mat placement, and the set-up of every end.
#include <string>

#include "game/format.h"
#include "game/game.h"
#include "game/stats.h"
#include "platform/numform.h"
#include "platform/platform.h"

namespace {

// The plan-map marks draw only while something moves; a mark redrawn while
// the rink is quiet borrows that state for one call.
void redrawMarkNow(int o) {
  float was = g.anyMoving;
  g.anyMoving = 1;
  drawMark(o);
  g.anyMoving = was;
}

bool beforeFirstBowl() { return g.lastDelivered == 0; }

}  // namespace

// kept (docs/KEPT.md): the limit is tested before the step, so the aim can
// end one step outside 64..116
void adjustAim(int direction) {
  float step = 0.8f * g.aimStep;
  if (direction < 0) {
    if (g.aimAngle >= 64) g.aimAngle = g.aimAngle - step;
  } else {
    if (g.aimAngle <= 116) g.aimAngle = g.aimAngle + step;
  }
  restartBand();  // the aim guide moved
}

void toggleShotType() {
  g.savedAim[idx(g.shotType)] = g.aimAngle;
  g.shotType = flip(g.shotType);
  g.aimAngle = g.savedAim[idx(g.shotType)];
  kx::color(3);
  kx::locate(1, 22);
  kx::print("    [ " + g.shotLabels[idx(g.shotType)] + " ]   ");
  restartBand();
}

void startSwing(int handKey) {
  if (g.humanTurn != 1 || g.nextBowl > lastBowl() || g.gameOver != 0 || g.jackOut != 0) return;
  g.deliveryHand = static_cast<float>(handKey);
  g.holdTicks = 0;
}

void swingPass() {
  if (g.deliveryHand == 0) return;
  g.weight = g.weight + (g.shotType + 1) * (1.1f * g.aimStep + g.weightBoost);
  if (g.weight > 96) {
    g.weight = 96;
    g.releaseNow = 1;
  }
}

void releaseBowl() {
  noteDelivery();
  g.pcMatPlaced = 1;

  g.aimError = 0;
  g.weightError = 0;
  // kept (docs/KEPT.md): the sign is drawn even when no error follows
  float sign = (100 * kx::rnd() <= 70) ? 1.0f : -1.0f;

  float accuracy = (g.pcShooting == 1) ? g.set.accuracy_pc : g.set.accuracy_player;
  if (100 * kx::rnd() > accuracy) {
    g.aimError = 8 * kx::rnd() - 4;
    g.weightError = sign * 3 * kx::rnd();
  }

  int b = idx(g.nextBowl);
  RinkObject& o = g.objects[b];
  g.lastDelivered = static_cast<float>(b);
  g.endScored = 0;

  o.x = g.hand * 0.4f * (g.aimAngle - 90) + g.centreX;
  o.y = g.matY - 16;

  o.heading = g.aimAngle + g.aimError;
  if (g.hand == -1) o.heading = 90 - ((g.aimAngle + g.aimError) - 90);
  o.prevHeading = o.heading;

  g.pcRemarkIndex = kx::qint(40 * kx::rnd());

  g.deliveryHand = 0;
  g.releaseNow = 0;

  o.speed = g.speedScale * (g.weight + g.weightError);
  o.launchSpeed = o.speed;
  o.live = 1;
  o.biasHand = g.hand;

  if (o.colour != g.set.pc_side) g.lastWeight = g.weight;

  g.anyMoving = 1;
  g.weight = 45;
  g.toucherCandidate = static_cast<float>(b);

  g.nextBowl = static_cast<float>(b + 1);
  // after the last bowl of the end: 10 (9 is the far sentinel)
  if (g.nextBowl > lastBowl()) g.nextBowl = 10;

  g.pcShooting = 0;
  drawPlanStatic();
  drawWeightMeter();
}

void selectBiasClass(int biasClass) {
  if (g.lastDelivered > 1 || g.humanTurn != 1 || g.set.tournament_mode != 0) return;
  float colour = g.objects[idx(g.nextBowl)].colour;
  float k = static_cast<float>(biasClass);
  if (colour == g.set.pc_side) {
    g.set.bias_side2 = k;
  } else {
    g.set.bias_side1 = k;
  }
  int side = idx(colour);
  if (side >= 0 && side < static_cast<int>(g.biasClassOfSide.size())) g.biasClassOfSide[side] = k;
}

void applyBiasClass() {
  int b = idx(g.nextBowl);
  float colour = g.objects[b].colour;
  int side = idx(colour);
  if (side < 0 || side >= static_cast<int>(g.biasClassOfSide.size())) return;
  if (isPcBowl(b)) {
    g.biasClassOfSide[side] = 1;
  } else {
    g.biasClassOfSide[side] = (colour == g.set.pc_side) ? g.set.bias_side2 : g.set.bias_side1;
  }
}

void moveJack(int direction) {
  if (!beforeFirstBowl() || g.humanTurn != 1) return;
  RinkObject& jack = g.objects[0];
  if (direction > 0) {
    if (jack.y < 90 - 27 * g.set.tournament_mode) {
      jack.y = jack.y + 2;
      g.jackStartY = jack.y;
    }
  } else {
    if (jack.y > 24 + 15 * g.set.tournament_mode) {
      jack.y = jack.y - 2;
      g.jackStartY = jack.y;
    }
  }
  redrawMarkNow(0);
}

void moveMat(int direction) {
  if (!beforeFirstBowl() || g.humanTurn != 1) return;
  eraseMat();
  if (direction < 0) {
    if (g.matY > 282) g.matY = g.matY - 2;
  } else {
    if (g.matY < 328) g.matY = g.matY + 2;
  }
  drawPlanStatic();
}

void pcMatPlacement() {
  if (g.set.tournament_mode == 0 || !beforeFirstBowl() || g.humanTurn != 0 || g.pcMatPlaced != 0)
    return;
  eraseMat();
  g.matY = kx::qint(40 * kx::rnd()) + 288;
  g.pcMatPlaced = 1;
  drawPlanStatic();
}

void changePcSpread(int direction) {
  if (!beforeFirstBowl() || g.set.tournament_mode != 0) return;
  if (direction < 0) {
    if (g.set.pc_handicap > 0) g.set.pc_handicap = g.set.pc_handicap - 0.25f;
  } else {
    if (g.set.pc_handicap < 9) g.set.pc_handicap = g.set.pc_handicap + 0.25f;
  }
  drawSkillDial();
}

// A new end, in the order below: the random draws (jack length, mat, remark,
// the bowls' resting headings, the grass) come from the one sequence in
// this order, so one seed always plays the same ends.
void startEnd() {
  // Double ends: the other side bowls first, from the other end.
  if (g.doubleEnd != 0 && g.playStarted != 0 && g.demoMode == 0) {
    g.redBowlsFirst = flip(g.redBowlsFirst);
    assignSides();
    g.playDirection = (g.playDirection == 1) ? -1.0f : 1.0f;
    loadScene();
  }
  // Wind reversal and reset
  windReversal();
  // Before the first key of a run the jack keeps its opening length.
  if (g.showHelpPrompt == 0) g.jackStartY = kx::qint(34 * kx::rnd()) + 36;
  // The PC places the mat anew; demo mode puts it anywhere
  g.pcMatPlaced = 0;
  if (g.demoMode == 1) g.matY = 326 - kx::qint(50 * kx::rnd());
  // Sides, a new PC remark, a clean plan map
  assignSides();
  g.pcRemarkIndex = kx::qint(40 * kx::rnd());
  kx::fillBox(475, 0, 640, 400, 3);
  // The jack at its start, drawn
  RinkObject& jack = g.objects[0];
  jack.x = g.jackStartX;
  jack.y = g.jackStartY;
  jack.drawnX = jack.prevDrawnX = jack.x;
  jack.drawnY = jack.prevDrawnY = jack.y;
  jack.live = 1;
  redrawMarkNow(0);
  // No bowl out yet
  g.nextBowl = 1;
  g.lastDelivered = 0;
  // The bowls wait behind the mat in delivery order.
  for (int b = 1; b <= 8; ++b) {
    RinkObject& o = g.objects[b];
    o.x = g.centreX - 45 + 10 * b;
    o.y = 344;
    o.drawnX = o.x;
    o.drawnY = 344;
    o.prevDrawnX = o.x;
    o.prevDrawnY = 342;
    o.counted = 0;
    o.toucher = 0;
    o.live = -1;
    o.biasHand = 1;
    o.speed = -50;
    o.launchSpeed = -50;
    g.pairMemory[b] = 0;
    o.heading = kx::qint(360 * kx::rnd()) - 180;
  }
  // With fewer bowls a player the rest wait out of sight, left of the view
  // and the plan map, and are never bowled.
  for (int b = lastBowl() + 1; b <= 8; ++b) {
    RinkObject& o = g.objects[b];
    o.x = o.drawnX = o.prevDrawnX = 0;
  }
  // The plan map and the weight meter
  drawPlanStatic();
  drawWeightMeter();
  // The jack settles with one small roll, which also runs the head
  // evaluation once for the new end.
  jack.speed = 0.5f;
  jack.launchSpeed = 0.5f;
  // Every bowl drawn at rest
  restAll();
  g.anyMoving = 0;
  // The draw order from scratch, the far sentinel behind the farthest
  for (int i = 0; i < static_cast<int>(g.drawOrder.size()); ++i) g.drawOrder[i] = static_cast<float>(i);
  g.objects[kSentinelObject].y = 500;
  // The end's counters and flags cleared
  g.deliveryHand = 0;
  g.idleSeconds = 0;
  g.passKey.clear();
  g.endShots[1] = 0;
  g.endShots[4] = 0;
  g.endPhase = 0;
  g.endOver = 0;
  g.endScored = 0;
  g.jackInDitch = 0;
  g.jackOut = 0;
  g.toucherCandidate = 0;
  g.weight = 45;
  // This end's grass
  newGreenConditions();
}

void assignSides() {
  float c = 1;
  for (int b = 1; b <= 9; ++b) {
    c = other(c);
    g.objects[b].biased = 1;
    g.objects[b].colour = (g.redBowlsFirst == 1) ? c : other(c);
  }
  g.objects[0].biased = 0;
  g.objects[0].colour = 15;
}

void restAll() {
  for (int b = 1; b <= 8; ++b) {
    g.anyMoving = 1;
    g.objects[b].speed = 1;
    normaliseHeading(b);
    g.objects[b].speed = -50;
    g.objects[b].launchSpeed = 0;
  }
}
