// Frame composition: the 3-D view is drawn whole on the hidden work page
// (page 1), then only two rectangles go to the visible page 0: a refresh
// window around the object that matters (the fast one nearest the far end,
// or the jack) and a full-width band that sweeps down a few rows per frame.
// graphics_memory sizes the window, graphics_draw the band; together they
// trade picture quality for speed.
#include <algorithm>
#include <cmath>

#include "game/game.h"
#include "platform/numform.h"

namespace {

struct WindowFactors {
  float halfWidth, up, down;
};
// per windowShape: 0 mat view, 1 following a bowl (the whole view), 2 zooms
constexpr WindowFactors kWindowFactors[3] = {{4.2f, 0.1f, 1}, {114.2f, 1112, 111}, {4.2f, 0.2f, 2}};

}  // namespace

void placeRefreshWindow() {
  const float M = g.set.graphics_memory;
  int shape = idx(g.windowShape);
  if (shape < 0 || shape > 2) shape = 0;
  const WindowFactors f = kWindowFactors[shape];
  const float cx = g.windowCX, cy = g.windowCY, L = g.windowL;

  float minW = 0, minH = 0;
  if (g.followBowl == 0) {
    minH = f.down * M - (f.up * M - 2.12f * L);
    if (M < 50) minW = 2 * f.halfWidth * M;
  }
  float x1 = cx - f.halfWidth * M + 6 * g.playDirection;
  if (x1 < kViewLeft) {
    x1 = kViewLeft;
  } else if (x1 > kViewRight - minW) {
    x1 = kViewRight - minW;
  }
  float x2 = cx + f.halfWidth * M + 6 * g.playDirection;
  if (x2 < minW + kViewLeft) {
    x2 = minW + kViewLeft;
  } else if (x2 > kViewRight) {
    x2 = kViewRight;
  }
  float y1 = cy - f.up * M - 2.12f * L;
  if (y1 < kViewTop) {
    y1 = kViewTop;
  } else if (y1 > kViewBottom - minH) {
    y1 = kViewBottom - minH;
  }
  float y2 = cy + f.down * M;
  if (y2 < minH + kViewTop) {
    y2 = minH + kViewTop;
  } else if (y2 > kViewBottom) {
    y2 = kViewBottom;
  }
  if (y1 < kViewTop) y1 = kViewTop;

  // A lead off every scale (no number at all) refreshes the whole view
  // rather than an empty or inverted rectangle.
  if (!(x1 >= kViewLeft && x2 <= kViewRight && x1 <= x2 && y1 >= kViewTop && y2 <= kViewBottom && y1 <= y2)) {
    x1 = kViewLeft, y1 = kViewTop, x2 = kViewRight, y2 = kViewBottom;
  }
  g.winX1 = x1, g.winY1 = y1, g.winX2 = x2, g.winY2 = y2;
}

namespace {

// The settings allow 1..19 rows; a damaged settings file gets no more.
float bandHeight() { return std::clamp(g.set.graphics_draw, 1.0f, 19.0f); }

}  // namespace

void advanceBand() {
  const float G = bandHeight();
  if (g.set.graphics_draw != g.graphicsDrawWorking) {
    g.redrawRow = 5000;
    g.graphicsDrawWorking = g.set.graphics_draw;
  }
  g.redrawRow = g.redrawRow + G;
  if (g.redrawRow + G > 247) g.redrawRow = 0;
}

namespace {

// The speed level and the three settings it gives, each after the letter
// the settings editor shows it by: C the band, B the window, A the delay.
void printSpeedReadout() {
  kx::color(8);
  kx::locate(9, 3);
  kx::print("[");
  kx::printNumber(g.set.auto_speed_set);
  kx::print("] C" + kx::writeForm(g.set.graphics_draw) + " B" +
            kx::writeForm(g.set.graphics_memory) + " A" + kx::writeForm(g.set.delay_loops) + " ");
}

}  // namespace

void renderFrame() {
  kx::screen(1, idx(g.visiblePage));
  g.statusText.clear();
  g.windowLeadY = 850;
  g.windowShape = g.followBowl;

  drawBackground();
  updateZoomShift();
  if (g.viewMode != 0 && g.followBowl == 0) g.windowShape = 2;
  drawBackgroundViews();
  drawShadows();
  drawObjects();

  placeRefreshWindow();
  // The meter lies inside the view. Drawn on every work page, it reaches the
  // visible page with each window and band, so the weight just bowled stays
  // in sight while the bowl runs and until the next swing.
  drawWeightMeter();
  g.meterRedraw = 0;
  if (g.speedReadoutAge < 8) printSpeedReadout();
  // the view is redrawn whole: the notice goes onto every work page too
  if (g.grassNoticeSeconds > 0) printGrassNotice();
  drawEndTexts();
  if (g.viewMode != 0) kx::box(kViewLeft, kViewTop, kViewRight, kViewBottom, 15);

  kx::getBlock(g.winX1, g.winY1, g.winX2, g.winY2, g.windowBuffer);
  const bool band = g.followBowl == 0;
  if (band) {
    advanceBand();
    kx::getBlock(kViewLeft, g.redrawRow + kViewTop, kViewRight, g.redrawRow + kViewTop + bandHeight(), g.bandBuffer);
  }

  kx::screen(0, idx(g.visiblePage));
  kx::putBlock(g.winX1, g.winY1, g.windowBuffer, kx::Put::Pset);
  if (band) kx::putBlock(kViewLeft, g.redrawRow + kViewTop, g.bandBuffer, kx::Put::Pset);
  if (g.viewMode != 0) {
    kx::box(kViewLeft, kViewTop, kViewRight, kViewBottom, 15);
  } else {
    // a zero-height box: wipes the bottom edge a zoom view's frame left behind
    kx::box(kViewLeft, kViewBottom, kViewRight, kViewBottom, 2);
  }
  showEndTexts();
}

void restartBand() { g.redrawRow = 5000; }
