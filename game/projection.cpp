// Perspective mapping of the 3-D view and the view keys.
//
// Not a central projection: depth is a quadratic in y, widths grow linearly
// with y, and object sizes are linear in y. Four numbers per view come from
// the data file (rinkTable from kSizeOffsetEntry on), the rest are fixed here.
#include <cmath>

#include "game/game.h"

namespace {

constexpr float kScreenCentreX = 237;

int viewIndex() {
  int v = idx(g.viewMode);
  return v < 0 ? 0 : (v > 3 ? 3 : v);
}

}  // namespace

Projected project(const RinkObject& o) {
  const int v = viewIndex();
  const float sizeOffset = g.rinkTable[kSizeOffsetEntry + v];
  const float sizeDivisor = g.rinkTable[kSizeDivisorEntry + v];
  const float heightStretch = g.rinkTable[kHeightStretchEntry + v];
  const float heightShift = g.rinkTable[kHeightShiftEntry + v];
  const float lateralFactor = 2.6f * g.viewMode + 2.3f;
  Projected p;
  p.depthScale = (sizeOffset + o.y) / sizeDivisor;
  p.sx = ((o.y + 600) / 900) * lateralFactor * (o.x - g.centreX) + g.zoomShiftX + kScreenCentreX;
  p.sy = 0.57f * (heightStretch + 1) * ((40 + o.y) / 205) * o.y + 103 - heightShift + g.zoomShiftY;
  return p;
}

void selectView(int digit) {
  if (digit < 1 || digit > 4) return;
  g.viewMode = static_cast<float>(digit - 1);
  g.followBowl = 0;
  restartBand();
  g.zoomRecentre = 1;
  if (g.viewMode > 2) {
    g.viewMode = 2;
    g.followBowl = 1;
  }
}

// The followed bowl is kept where the jack view shows the middle of the
// head (y 54), all the way from the mat: its shift comes from its own
// projected place, since the depth mapping is a quadratic that no fixed
// rate per rink unit can follow far from the head.
void followShift(const RinkObject& o) {
  g.zoomShiftX = 0;
  g.zoomShiftY = 0;
  RinkObject head;
  head.x = g.centreX;
  head.y = 54;
  const Projected middle = project(head);
  const Projected p = project(o);
  g.zoomShiftX = kScreenCentreX - p.sx;
  g.zoomShiftY = middle.sy - p.sy;
}

void updateZoomShift() {
  if (g.objects[0].speed <= 0.1f || g.followBowl == 1 || g.zoomRecentre == 1) {
    int f = idx(g.focusObject);
    if (f < 0 || f > 8) f = 0;
    const RinkObject& o = g.objects[f];
    g.zoomShiftX = (g.centreX - o.x) * 5.49f;
    g.zoomShiftY = (0.8f + 3.4f) * (54 - o.y);
    if (g.followBowl == 1 && g.viewMode == 2) followShift(o);
    // near the ditch the shift stops growing: the backdrop keeps its place
    if (o.y < 47) {
      g.zoomShiftY = 22;
      g.zoomRecentre = 0;
    }
  }
  if (g.viewMode != 2) {
    g.zoomShiftX = 0;
    g.zoomShiftY = 0;
  }
}

void printZoomLabel() {
  if (g.viewMode != 1 && g.viewMode != 2) return;
  kx::color(8);
  kx::locate(24, 3);
  kx::printNumber(2 * g.viewMode);
  kx::print("x ");
}
