// Bowls, jack and shadows of the 3-D view.
//
// A bowl is no sprite: six concentric ellipses whose aspect follows the
// heading (narrow when it runs away from the viewer, round when it rolls
// across), filled with three boxes, the rings of whichever face the viewer
// sees, and a small highlight on the side of the light. Its shadow is four
// stepped boxes on the far side. The jack is a white disc with a flat shadow.
// Both passes walk drawOrder from kFarthestEntry down to entry 0.
#include <cmath>

#include "game/game.h"
#include "platform/numform.h"

namespace {

constexpr float kDeg = 3.14159265f / 180;
constexpr int kShadow = 13;

int orderedObject(int entry) {
  int o = idx(g.drawOrder[entry]);
  return (o >= 0 && o < kSentinelObject) ? o : -1;
}

float ringAspect(float prevHeading) {
  constexpr int kHeadingZero = 1;  // the entry of heading 0
  const int last = static_cast<int>(g.ringAspectTable.size()) - 1;
  int m = kHeadingZero + idx((prevHeading + 0.000001f) / 7.5f);
  // anything past the table's last entry reads as heading 0
  if (m < 0 || m > last) m = kHeadingZero;
  return 0.84f * g.ringAspectTable[m];
}

void drawJack(const Projected& p, float sy) {
  const float r = (0.2f * g.viewMode + 1.26f) * p.depthScale;
  const float jx = kx::cint(p.sx);
  const float jy = kx::cint(sy - 2 * r);
  kx::circle(jx, jy, 2.432f * r, 15, 1);
  const float f = 1.9892f - 0.32f * (0.0000001f + 2 - g.viewMode);
  kx::fillBox(jx + r * f, jy + r * f, jx - r * f, jy - r * f, 15);
}

void drawBowl(const RinkObject& o, const Projected& p, float sy, float A, float c, float d) {
  const float s = p.depthScale;
  const float h = g.playDirection * s;
  const float sx = p.sx;
  const float C = sy - 9 * s;
  const int side = idx(o.colour);
  const int body = g.colouredBowls == 1 ? side : 3;
  const int ringColour = g.colouredBowls == 1 ? 3 : side;

  const int n = idx((o.heading + 0.0001f) / 7.5f);
  const float w = 6 * (1.2f - A);
  const float e = ((n >= 16 && n <= 22) || (n >= 40 && n <= 44)) ? 1.0f : 0.0f;

  for (float radius : {9.8f, 9.5f, 9.35f, 9.2f, 8.9f, 8.6f}) kx::circle(sx, C, radius * s, body, A);
  kx::fillBox(sx - 6.7f * s, C - 6.7f * s, sx + 6.7f * s, C + 6.7f * s, body);
  kx::fillBox(sx - 4.4f * s, C - 8.2f * s, sx + 4.4f * s, C + 8.2f * s, body);
  kx::fillBox(sx - (w + 7.1f) * s, C - 4.3f * s, sx + (w + 7.1f) * s, C + 4.3f * s, body);

  // a rolling bowl's highlight flickers by a pixel, one frame in ten
  const float j = o.speed <= 0.1f ? 1.0f : std::floor(1.11f * kx::rnd());

  // The rings of the face turned to the viewer; none while the bowl runs
  // straight up or down the rink, a range that widens towards the centre.
  const float aspect = ringAspect(o.prevHeading);
  const float P = o.prevHeading;
  int pass = 1;
  for (float R = 3.8f; R >= 0; R -= 0.8f, ++pass) {
    const float gg = pass == 1 ? 0.1f : 0.0f;
    const float t = 0.01f * pass + 0.64f - 0.3f * gg;
    const float rho = 16 * gg + R;
    const float a = -8.0f - 6.0f * (pass - 1);
    const int colour = R > 3.2f ? ringColour : (R > 2.8f ? 8 + side : 10 + side);
    if (P < a + 92 || P > 268 - a) kx::circle(sx - t * c - e * s, C - t * d, rho * s, colour, aspect);
    if (88 - a < P && P < a + 272) kx::circle(sx + t * c - e * s, C + t * d, rho * s, colour, aspect);
  }

  const float gx = sx - 5 * h;
  const float gy = C - 7 * s + j;
  kx::fillBox(gx - 0.5f * h, gy, gx + 1.4f * h, gy + 1.4f * s, 8);
  kx::fillBox(gx, gy, gx + 0.9f * h, gy + 0.8f * s, 7);
  kx::fillBox(gx, gy, gx + 0.1f * h, gy + 0.1f * s, 15);
}

// Bowls lying in the ditch show above the bank: the parked edge strip, with
// whatever was drawn into it, goes back over the top of the view.
void restoreFarEdge() {
  static kx::Block edge;
  kx::getBlock(kViewLeft, 58, kViewRight, 65, edge);
  kx::putBlock(kViewLeft, 97, edge, kx::Put::Pset);
  g.edgeRestorePending = 0;
}

}  // namespace

// Narrow (1.1475) for a bowl running straight up or down the rink, round
// (0.9225) for one rolling across; a heading of 0 counts as 360.
float outlineAspect(float heading) {
  int h = idx(heading);
  if (h < 1) {
    h += 360;
  } else if (h > 360) {
    h -= 360;
  }
  int folded = h;
  if (h > 90 && h <= 180) {
    folded = 180 - h;
  } else if (h > 180 && h <= 270) {
    folded = h - 180;
  } else if (h > 270) {
    folded = 360 - h;
  }
  if (folded < 0) folded = 0;
  if (folded > 95) folded = 95;
  return g.headingAspect[folded];
}

void buildHeadingAspect() {
  for (int i = 0; i < 96; ++i) g.headingAspect[i] = 0.92f + 0.0025f * (i + 1);
}

void drawShadows() {
  for (int entry = kFarthestEntry; entry >= 0; --entry) {
    const int i = orderedObject(entry);
    if (i < 0) continue;
    const RinkObject& o = g.objects[i];
    const Projected p = project(o);
    const float sx = p.sx, sy = p.sy, s = p.depthScale;
    const float h = g.playDirection * s;
    if (o.biased == 0) {
      kx::fillBox(sx, sy, sx + 7 * h, sy + h, kShadow);
    } else if (o.y > 18) {
      kx::fillBox(sx - 6 * h, sy - 4 * s, sx + 18 * h, sy - 2 * s, kShadow);
      kx::fillBox(sx - 4 * h, sy - 5 * s, sx + 17 * h, sy - s, kShadow);
      kx::fillBox(sx - 2 * h, sy - 6 * s, sx + 15 * h, sy, kShadow);
      kx::fillBox(sx + h, sy - 7 * s, sx + 12 * h, sy + s, kShadow);
    }
  }
}

void drawObjects() {
  for (int entry = kFarthestEntry; entry >= 0; --entry) {
    const int i = orderedObject(entry);
    if (i < 0) continue;
    const RinkObject& o = g.objects[i];
    const float A = outlineAspect(o.heading);
    const Projected p = project(o);
    const float L = 9 * p.depthScale;
    float sy = p.sy;
    if (o.y < 13) sy -= 37;

    if (o.y >= 13 && g.edgeRestorePending == 1 && g.viewMode == 0) restoreFarEdge();

    // The refresh window follows the fast object nearest the far end, else
    // the jack.
    if (o.speed > 1.1f && o.y < g.windowLeadY) {
      g.windowLeadY = o.y;
      g.windowCX = p.sx;
      g.windowCY = sy;
      g.windowL = L;
    } else if (g.windowLeadY == 850 && i == 0) {
      g.windowCX = p.sx;
      g.windowCY = sy;
      g.windowL = L;
    }

    const float c = 11 * p.depthScale * std::cos(kDeg * (o.heading + 270));
    const float d = 2 * p.depthScale * std::cos(kDeg * (o.heading + 180));
    if (o.biased == 0) {
      drawJack(p, sy);
    } else {
      drawBowl(o, p, sy, A, c, d);
    }
  }
  // every object in the ditch: the bank edge still has to go back
  if (g.edgeRestorePending == 1 && g.viewMode == 0) restoreFarEdge();
}
