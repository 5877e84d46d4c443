// Background of the 3-D view, scene capture and season palettes.
//
// The far end is a picture: the green is one flat fill, and the strips saved
// from the scene picture at each load are pasted back over it every frame.
// The edge strip is parked in rows 58-65 of the work page (never shown
// directly); the object pass copies it down over bowls lying in the ditch.
// Seasons are palettes only: the same attributes, other colours.
#include <cmath>

#include "game/game.h"

namespace {

// Palette entries shared by every season.
constexpr int kCommon[][2] = {{0, 7}, {1, 8}, {3, 0}, {4, 32}, {5, 48}, {8, 56}, {9, 1}, {12, 4}};

// Each season's own entries: attributes 6, 7, 10, 11, 13, 14, 15, then 2.
constexpr int kSeasonAttrs[] = {6, 7, 10, 11, 13, 14, 15, 2};
constexpr int kSeasonColours[4][8] = {
    {34, 7, 14, 31, 16, 54, 63, 42},  // summer
    {14, 7, 63, 31, 56, 54, 63, 7},   // winter
    {34, 7, 46, 23, 48, 54, 55, 14},  // spring / autumn
    {48, 49, 49, 35, 0, 3, 7, 24},    // night
};

}  // namespace

void captureScene(bool firstLoad) {
  if (firstLoad) {
    kx::getBlock(283, 162, 299, 171, g.twoPlayerIcon);
    kx::getBlock(283, 171, 299, 179, g.vsPcIcon);
    kx::getBlock(483, 0, 637, 15, g.planHeader);
    return;
  }
  g.backdropColour = static_cast<float>(kx::point(77, 102));
  kx::getBlock(kViewLeft, 104, kViewRight, 131, g.bankStrip);
  kx::getBlock(kViewLeft, kViewTop, kViewRight, 104, g.edgeStrip);
}

void drawBackground() {
  kx::fillBox(kViewLeft, 91, kViewRight, 350, 2);
  g.edgeRestorePending = 1;
  g.guideY = 2;
  kx::color(8);
  if (g.set.auto_speed_set > 0 && g.viewMode == 0) {
    kx::putBlock(2, 104, g.bankStrip, kx::Put::Pset);
  } else {
    kx::line(237, 111, 237, 122, 7);
  }
  if (g.viewMode == 0) kx::putBlock(2, 60, g.edgeStrip, kx::Put::Pset);
}

void drawBackgroundViews() {
  if (g.viewMode != 0) {
    kx::fillBox(kViewLeft, kViewTop + 1, kViewRight, kViewBottom - 1, 2);
    g.guideY = 43;
    printZoomLabel();
  }
  if (g.viewMode == 2) {
    const float X = g.zoomShiftX + 237;
    const float S = g.zoomShiftY;
    kx::line(X, S + 139, X, S + 207, 7);
    kx::line(X - 4, S + 207, X + 4, S + 207, 7);
    kx::line(X - 3, S + 139, X + 3, S + 139, 7);
    kx::fillBox(0, 0, kViewRight, S + 97, idx(g.backdropColour));
    kx::fillBox(0, S + 91, kViewRight, S + 97, 3);
    kx::fillBox(0, S + 97, kViewRight, S + 98, 13);
  }
  if (g.viewMode == 1) {
    kx::line(237, 129, 237, 156, 7);
    kx::line(234, 156, 240, 156, 7);
    kx::line(235, 129, 239, 129, 7);
    kx::fillBox(kViewLeft, 100, kViewRight, 106, idx(g.backdropColour));
    kx::line(kViewLeft, 107, kViewRight, 107, 3);
    kx::line(kViewLeft, 108, kViewRight, 108, 13);
  }
  drawAimGuide();
}

void drawAimGuide() {
  const float k = 3.14159265f / 180;
  const float aim = g.aimAngle - 90;
  g.guideOffset = 0.78f * (0.94f - 0.0024f * (328 - g.matY)) *
                  (6 * std::cos(k * 1.3f * aim) + 60 * ((190 * aim + 600) / 900) - 46.1f);
  const float C = 237, O = g.guideOffset, Y = g.guideY;
  const int A = 10 + idx(g.shotType);
  // kept (docs/KEPT.md): the left mark one pixel right of a mirror image
  kx::line(C - O + 1, Y + 62, C - O - 7, Y + 62, A);
  kx::line(C - O - 5, Y + 59, C - O + 1, Y + 62, A);
  kx::line(C + O, Y + 62, C + O + 7, Y + 62, A);
  kx::line(C + O + 6, Y + 59, C + O, Y + 62, A);
}

void applySeasonPalette() {
  for (const auto& e : kCommon) kx::palette(e[0], e[1]);
  const int mode = idx(g.set.scenery_mode);
  if (mode <= 0) {
    kx::palette(2, 42);
  } else {
    const int season = (mode > 4 ? 4 : mode) - 1;
    for (int i = 0; i < 8; ++i) kx::palette(kSeasonAttrs[i], kSeasonColours[season][i]);
  }
  // the background colour 7 turns palette entry 0 light grey
  kx::color(8, 7);
}
