// Plan map marks, its static parts and the gauges.
//
// The plan map is drawn to scale: a screen pixel (x, y) is the rink point
// (x, y). Marks move over attribute 3 (the map's background in the scene
// picture), which is also the colour that erases them. Everything here goes
// straight to the active page, page 0 outside the frame composition.
//
// The far ditch lies under the map's heading. There the marks pass behind
// it: they take only the heading's background pixels, and erasing puts the
// heading's own pixels back, so the heading always reads whole.
#include <algorithm>
#include <cmath>

#include "game/game.h"

namespace {

constexpr float kMeterScale = 2.8f;
constexpr float kFullTurn = 2 * 3.14159265f;

// An arc reading: never backwards, never more than one turn round the dial.
float readingEnd(float v) { return std::clamp(v, 0.0f, kFullTurn); }

// The heading: the panel block at (483, 0) and the rule under it on row 16.
constexpr int kHeadX = 483;
constexpr int kRuleY = 16;
constexpr int kRuleX1 = 484, kRuleX2 = 637;
constexpr int kBackground = 3;

// As the drawing calls round (halves to even); far off the screen is far off.
int pixelOf(float v) {
  if (!(v > -10000.0f && v < 10000.0f)) return -10000;
  return static_cast<int>(std::nearbyint(v));
}

// What the heading shows at (x, y); -1 outside it.
int headingPixel(int x, int y) {
  const kx::Block& h = g.planHeader;
  if (y == kRuleY) return x >= kRuleX1 && x <= kRuleX2 ? 8 : -1;
  if (x < kHeadX || x >= kHeadX + h.w || y < 0 || y >= h.h) return -1;
  return h.px[static_cast<size_t>(y) * static_cast<size_t>(h.w) + static_cast<size_t>(x - kHeadX)];
}

bool touchesHeading(int x1, int y1, int x2, int y2) {
  const int right = std::max(kHeadX + g.planHeader.w - 1, kRuleX2);
  return y1 <= kRuleY && y2 >= 0 && x2 >= kHeadX && x1 <= right;
}

// A filled box of a mark (erase: the background). Inside the heading only
// its background pixels take the mark, and an erased pixel gets the
// heading's own back.
void markBox(float fx1, float fy1, float fx2, float fy2, int attr, bool erase = false) {
  const int x1 = pixelOf(fx1), y1 = pixelOf(fy1), x2 = pixelOf(fx2), y2 = pixelOf(fy2);
  if (!touchesHeading(x1, y1, x2, y2)) {
    kx::fillBox(fx1, fy1, fx2, fy2, attr);
    return;
  }
  for (int y = std::min(y1, y2); y <= std::max(y1, y2); ++y)
    for (int x = std::min(x1, x2); x <= std::max(x1, x2); ++x) {
      const int under = headingPixel(x, y);
      if (under < 0) {
        kx::pset(static_cast<float>(x), static_cast<float>(y), attr);
      } else if (erase) {
        kx::pset(static_cast<float>(x), static_cast<float>(y), under);
      } else if (under == kBackground) {
        kx::pset(static_cast<float>(x), static_cast<float>(y), attr);
      }
    }
}

void markPixel(float x, float y, int attr) { markBox(x, y, x, y, attr); }

}  // namespace

// Erase the old mark, leave a trail dot, draw the new mark; only while
// something moves, and never for a bowl still waiting behind the mat.
void drawMark(int i) {
  if (i < 0 || i > 8) return;
  RinkObject& o = g.objects[i];
  if (g.anyMoving != 1 || o.speed == -50) return;
  const float px = o.drawnX, py = o.drawnY;
  const bool jack = o.biased == 0;
  const float r = jack ? 1 : 2;
  if (px >= 478) markBox(px - r, py - r, px + r, py + r, kBackground, true);
  // The drawn position follows the object even off the map's left edge,
  // where no mark is drawn: the rest snap goes back to it.
  const bool shown = px >= 482 || o.x >= 482;
  if (px >= 482 && !jack) markPixel(o.prevDrawnX, o.prevDrawnY + 4, 8);
  o.drawnX = o.prevDrawnX = o.x;
  o.drawnY = o.prevDrawnY = o.y;
  if (!shown) return;
  const float x = o.x, y = o.y;
  if (jack) {
    markBox(x - 1, y - 1, x + 1, y + 1, 15);
    return;
  }
  const int side = idx(o.colour);
  const int outer = o.counted > 0 ? 10 + side : side;
  const int centre = o.toucher == 1 ? 15 : side;
  markBox(x - 1, y - 2, x + 1, y + 2, outer);
  markBox(x - 2, y - 1, x + 2, y + 1, outer);
  markBox(x - 1, y - 1, x + 1, y + 1, 8 + side);
  markPixel(x, y, centre);
}

void drawPlanStatic() {
  const float cx = g.centreX, my = g.matY;
  kx::line(cx, 37, cx, 64, 8, 0x6666);
  kx::fillBox(cx - 6, my - 8, cx + 6, my + 8, 7);
  kx::box(cx - 6, my - 8, cx + 6, my + 8, 8);
  if (g.nextBowl < 2) {
    kx::putBlock(483, 0, g.planHeader, kx::Put::Pset);
    kx::line(484, 16, 635, 16, 8);
  }
  kx::line(484, 16, 637, 16, 8);
}

void drawMatMark() {
  int bowl = idx(g.nextBowl);
  if (bowl < 0 || bowl >= static_cast<int>(g.objects.size())) bowl = 0;
  int side = idx(g.objects[bowl].colour);
  if (side < 0 || side >= static_cast<int>(g.biasClassOfSide.size())) side = 0;
  // a class from a damaged settings file still picks one of the four colours
  const int biasClass = std::clamp(idx(g.biasClassOfSide[side]), 0, 3);
  const int colour = idx(g.rinkTable[kMatColourEntry + biasClass]);
  kx::circle(g.centreX, g.matY - 3, 3, colour, 9);
  kx::circle(g.centreX, g.matY - 3, 4, colour);
}

void eraseMat() { kx::fillBox(g.centreX - 7, g.matY - 8, g.centreX + 7, g.matY + 8, 3); }

void drawWeightMeter() {
  const float k = kMeterScale;
  kx::fillBox(456, 146, 468, 341, 2);
  kx::fillBox(457, 341, 467, 341 - k * (g.weight - 45), 13);
  kx::box(457, 341, 467, 341 - k * (g.lastWeight - 45), 7);
  kx::line(457, 341 - k * 22, 467, 341 - k * 22, 14);
}

void drawWindDial() {
  kx::fillBox(601, 325, 645, 349, 3);
  kx::arc(620, 338, 14, 8, 0, 3);
  kx::arc(620, 338, 13, 8, 0, 3);
  const float reading = readingEnd(0.5f * g.set.wind_now);
  kx::arc(620, 338, 14, 7, 0, reading);
  kx::arc(620, 338, 13, 7, 0, reading);
  kx::circle(620, 338, 3, 8);
  const float k = 3.14159265f / 180;
  const float nx = 8 * std::cos(k * (g.set.wind_direction + 180 + 180));
  const float ny = 8 * std::cos(k * (g.set.wind_direction + 270 + 180));
  kx::line(620 - nx, 338 - ny, 620, 338, 0);
}

void drawSkillDial() {
  const int s = idx(other(g.set.pc_side));
  kx::fillBox(481, 325, 519, 349, 3);
  kx::arc(500, 338, 14, 8 + s, 0, 3);
  kx::arc(500, 338, 13, 8 + s, 0, 3);
  const float reading = readingEnd(0.34f * g.set.pc_handicap);
  kx::arc(500, 338, 14, s, 0, reading);
  kx::arc(500, 338, 13, s, 0, reading);
  kx::putBlock(492, 333, g.set.vs_pc == 0 ? g.twoPlayerIcon : g.vsPcIcon, kx::Put::Pset);
}

void drawMessageFrame() {
  kx::line(0, 0, 474, 0, 7);
  kx::line(1, 13, 473, 13, 13);
  kx::line(0, 0, 0, 14, 7);
}
