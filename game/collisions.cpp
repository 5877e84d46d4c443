// Collisions, boundaries and the impact sound.
//
// The response to a contact is a set of empirical rules rather than a
// momentum calculation. Its one geometric input, the angle between the
// mover's heading and the line of centres, is read off the hidden page: the
// line of centres is drawn enlarged there and a circle of sample points
// around the mover finds where it crosses.
#include <cmath>

#include "game/game.h"
#include "platform/numform.h"
#include "platform/platform.h"

namespace {

constexpr float kNinetieth = 0.011111111111f;
constexpr float kHardFactor = kLearn ? 3.4f : 2.8f;
constexpr float kTransfer = kLearn ? 0.84f : 0.8f;

// kept (docs/KEPT.md): one correction at most, as in normaliseHeading; a
// rebound may leave a heading above 360 for a while
float wrapHeading(float h) {
  if (h > 360) return h - 360;
  if (h < 0) return h + 360;
  return h;
}

float clampf(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }

// Two bowls touch at 5 units between centres, a bowl and the jack at 3.
float contactDistance(int a, int b) { return (a == 0 || b == 0) ? 3.0f : 5.0f; }

// Objects are moved apart a hair beyond touching, so that a pair at rest
// never reads as lying inside each other.
constexpr float kClearance = 0.01f;

// Waiting bowls behind the mat take no part.
bool onRink(const RinkObject& o) { return o.live != -1; }

}  // namespace

void collisionTest(int a) {
  for (int b = 0; b <= 8; ++b) {
    const RinkObject& A = g.objects[a];
    const RinkObject& B = g.objects[b];
    float dx = std::fabs((A.x - kCentreLineX) - (B.x - kCentreLineX));
    float dy = std::fabs(A.y - B.y);
    float s = dy * dy + dx * dx;
    float dist = (s > 0) ? std::sqrt(s) : 0.0f;
    float limit = contactDistance(a, b);
    if (dist <= limit && B.live == 1 && b != a && A.y < 300) {
      collide(a, b);
      // Whether or not the pair's memory let them meet, the mover never
      // ends a sub-step inside the other.
      separate(a, b);
    }
  }
  // Moved clear of one it may have been pushed into another it met before:
  // a few more rounds settle the mover between the two.
  for (int round = 0; round < 3; ++round) {
    bool moved = false;
    for (int b = 0; b <= 8; ++b) {
      const RinkObject& A = g.objects[a];
      const RinkObject& B = g.objects[b];
      if (b == a || B.live != 1 || A.y >= 300) continue;
      if (std::hypot(A.x - B.x, A.y - B.y) < contactDistance(a, b)) {
        separate(a, b);
        moved = true;
      }
    }
    if (!moved) return;
  }
}

// The response to one contact, in the order below: each step reads the
// working values (speeds, headings, energy) that the steps before it left.
void collide(int a, int b) {
  RinkObject& A = g.objects[a];
  RinkObject& B = g.objects[b];
  // A pair that has just met passes through until something changes.
  if (g.pairMemory[a] == 2 + b || g.pairMemory[b] == 2 + a) return;
  // The impact angle, read off the hidden page
  float h0 = A.heading;
  float hA = A.heading;
  float alpha = measureImpactAngle(a, b, h0);
  // Remember the pair; the mover makes no more sub-steps this pass
  g.pairMemory[a] = static_cast<float>(2 + b);
  g.pairMemory[b] = static_cast<float>(2 + a);
  g.substepOn = 0;
  // Working values; m is 4 for a bowl hit, 0 for the jack
  float alpha0 = alpha;
  float vIn = -1;
  float hMov = 0;
  float hJack = 0;
  float m = 4 * B.biased;
  bool aIsJack = A.biased == 0;
  bool bIsJack = B.biased == 0;
  // The chip odds decide how far off the bowl's path the jack leaves.
  if (bIsJack) alpha = 0.1f * g.set.chip_odds * alpha;
  // The closing speed
  float c = A.speed;
  if (B.speed > 0.1f) c = c + B.speed;
  // The jack running into a moving bowl: that bowl's own speed and heading
  if (aIsJack && B.speed > 0.1f) {
    vIn = B.speed;
    hMov = B.heading;
  }
  // A bowl running into the jack: it nearly keeps its heading
  if (bIsJack && A.speed > 0.1f) hJack = A.heading;
  // The energy, and the impact angle folded to 0..45
  float e = 1.1f * c;
  float alphaC = clampf(alpha, -90, 90);
  float beta = std::fabs(alphaC);
  if (beta > 45) beta = std::fabs(beta - 90);
  // A hard hit, or a soft one that leaves the bowl hit on its heading
  float hard = 0;
  float keepB = 0;
  if (m * kHardFactor < e) {
    hard = 1;
  } else {
    keepB = B.heading;
  }
  // The speed a hard hit passes on, more to the jack
  float vB = 1.5f;
  if (c > 0.5f && hard == 1) {
    vB = std::fabs(kTransfer * kNinetieth * (90 - std::fabs(alphaC)) * e);
    e = c - vB;
    if (bIsJack) vB = 1.6f * vB;
  }
  // A bowl the jack runs into keeps its own speed
  // kept (docs/KEPT.md): -1 for a bowl at rest, which so stays where it lies
  if (c > 0.5f && aIsJack) {
    vB = vIn;
    e = c;
  }
  // The mover's speed; after a soft hit a bowl rebounds
  float vA = 1.5f;
  if (e > 0.5f && !aIsJack) {
    vA = 1.2f * e;
    if (hard == 0) {
      hA = 180 + hA + 2 * alpha0;
      alpha = 0;
      vA = 0.6f * vA;
    }
  }
  // A bowl runs on through the jack at 86% of the closing speed
  if (bIsJack) vA = 0.86f * c;
  // The jack rebounds off a bowl
  if (e > 0.5f && aIsJack) {
    vA = c;
    hA = 180 + hA + 2 * alpha0;
    alpha = 0;
    vA = 0.7f * vA;
  }
  // The mover's new heading
  float hA2 = hA - 0.8f * kNinetieth * std::fabs(2 * beta) * alpha;
  if (hJack > 0) hA2 = hJack - 0.08f * alpha0;
  // The new heading of the object hit
  float hB2 = h0 + 0.98f * alpha;
  if (hard != 1 && hMov > 0) hB2 = hMov + 0.14f * alpha0;
  // Both headings back into 0..360
  hA2 = wrapHeading(hA2);
  hB2 = wrapHeading(hB2);
  // The new speeds; a launch speed of 300 restarts the speed ratio
  A.speed = vA;
  A.launchSpeed = 300;
  B.speed = vB;
  B.launchSpeed = 300;
  g.anyMoving = 1;
  // After a soft hit the bowl hit keeps its own heading.
  if (keepB != 0) hB2 = keepB;
  // The new headings; both objects are in play
  A.heading = hA2;
  B.heading = hB2;
  A.live = 1;
  B.live = 1;
  A.prevHeading = A.heading;
  B.prevHeading = B.heading;
  // A jack in the ditch makes no more touchers.
  if (b == 0 && B.y > 12 && a == idx(g.toucherCandidate)) A.toucher = 1;
  if (a == 0 && A.y > 12 && b == idx(g.toucherCandidate)) B.toucher = 1;
  // A mover left without speed stops
  if (A.speed < 0) stopObject(a);
  // The collision click
  g.impactSoundKind = 2;
  g.impactSoundExtra = 0.6f;
  impactSound();
}

float measureImpactAngle(int a, int b, float h0) {
  const RinkObject& A = g.objects[a];
  const RinkObject& B = g.objects[b];
  // The line of centres, from the mover to the object hit
  float dxc = (B.x - kCentreLineX) - (A.x - kCentreLineX);
  float dyc = A.y - B.y;
  // Draw on the hidden page; the shown page stays
  int shown = kx::visiblePage();
  kx::screen(1, shown);
  float k = 176;
  float alpha = -1;
  float alphaAlt = -1;
  // A clean field to draw in
  kx::fillBox(500, -15, 640, 125, 1);
  // The line of centres, thirty times enlarged: grey, with a yellow core.
  kx::line(571, 55, 571 + 30 * dxc, 55 - 30 * dyc, 8);
  kx::line(570, 56, 570 + 30 * dxc, 56 - 30 * dyc, 8);
  kx::line(569, 55, 569 + 30 * dxc, 55 - 30 * dyc, 8);
  kx::line(570, 54, 570 + 30 * dxc, 54 - 30 * dyc, 8);
  kx::line(570, 55, 570 + 30 * dxc, 55 - 30 * dyc, 14);
  // Later samples overwrite earlier ones.
  for (int t = -175; t <= 175; ++t) {
    k = k - 1;
    float ft = static_cast<float>(t);
    int colour = kx::point(570 + 50 * cosDeg(ft + 180 - h0), 55 + 50 * cosDeg(ft + 270 - h0));
    if (colour == 14) {
      alpha = k;
    } else if (colour == 8) {
      alphaAlt = k;
    }
  }
  // kept (docs/KEPT.md): a genuine reading of -1 counts as "nothing found"
  if (alpha == -1) {
    alpha = alphaAlt;
    if (alphaAlt == -1) alpha = 0;
  }
  // Back to drawing on page 0
  kx::screen(0, shown);
  return clampf(alpha, -175, 175);
}

void boundaryTests(int o) {
  // Outside the playing area.
  if (g.refY < 4 || g.refY > g.matY || g.refX > kCentreLineX + 180 || g.refX < kCentreLineX - 180) stopObject(o);
  // Into the ditch, dead.
  if (g.refY < 13) {
    normaliseHeading(o);
    g.refY = 10;
    g.objects[o].y = 10;
    stopObject(o);
    g.objects[o].live = 0;
  }
}

void separate(int a, int b) {
  RinkObject& A = g.objects[a];
  const RinkObject& B = g.objects[b];
  float limit = contactDistance(a, b) + kClearance;
  float dx = A.x - B.x;
  float dy = A.y - B.y;
  float d = std::sqrt(dx * dx + dy * dy);
  if (d >= limit) return;
  if (d < 0.0001f) {
    // Centres together: back along the mover's own path.
    dx = cosDeg(A.heading);
    dy = cosDeg(A.heading + 270);
    d = 1;
  }
  A.x = B.x + dx / d * limit;
  A.y = B.y + dy / d * limit;
  g.refX = A.x;
  g.refY = A.y;
}

// True when object o at (x, y) lies inside no other object on the rink.
bool clearOfOthers(int o, float x, float y) {
  for (int p = 0; p <= 8; ++p) {
    const RinkObject& B = g.objects[p];
    if (p == o || !onRink(B)) continue;
    float dx = x - B.x;
    float dy = y - B.y;
    if (std::sqrt(dx * dx + dy * dy) < contactDistance(o, p)) return false;
  }
  return true;
}

// The side lines lie 70 units either side of the centre line; a bowl
// (radius 2.5) is out only once it lies wholly beyond one.
bool restsOutside(const RinkObject& bowl) { return std::fabs(bowl.x - g.centreX) > 70 + 2.5f; }

void settleApart(int o) {
  RinkObject& A = g.objects[o];
  if (!onRink(A) || clearOfOthers(o, A.x, A.y)) return;
  // The nearest free place: along the ditch for an object in it (towards
  // the middle of the rink first), anywhere round it on the green.
  const bool inDitch = A.y < 11;
  const float inward = A.x <= kCentreLineX ? 1.0f : -1.0f;
  for (float r = 0.05f; r <= 60; r += 0.05f) {
    if (inDitch) {
      for (float side : {inward, -inward}) {
        if (clearOfOthers(o, A.x + side * r, A.y)) {
          A.x = A.x + side * r;
          return;
        }
      }
      continue;
    }
    for (int k = 0; k < 24; ++k) {
      float x = A.x + r * cosDeg(15.0f * static_cast<float>(k));
      float y = A.y + r * cosDeg(15.0f * static_cast<float>(k) + 270);
      if (clearOfOthers(o, x, y)) {
        A.x = x;
        A.y = y;
        return;
      }
    }
  }
}

void impactSound() {
  if (g.soundRateCounter < 3) return;
  if (g.set.sound_system == 1) {
    playFmEffect(idx(g.impactSoundKind));
    g.soundRateCounter = 0;
  } else if (g.set.sound_system == 2) {
    kx::tone(38, g.impactSoundExtra + 0.4f);
    g.impactSoundExtra = 0;
    g.soundRateCounter = 0;
  }
}
