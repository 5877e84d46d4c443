/*
 * Builds scenery and people out of the basic shapes, mostly placed by a ground or top row. Trees
 * and hedges are painted as a solid dark silhouette, then read back from the page and speckled
 * with lighter pixels. That second pass goes by colour alone, so dark foliage already inside its
 * box is speckled too, and far things should be drawn before near ones. The random generator is
 * passed by reference: one extra draw changes whatever is drawn with it afterwards.
 */
#include "data/scenegen/props.h"

#include <algorithm>
#include <cmath>

#include "platform/platform.h"

namespace scenegen {

void sky(int top, int bottom) {
  rect(kSceneX1, top, kSceneX2, bottom, kSky);
  // A deeper blue high up, dithered into the light sky.
  blend(kSceneX1, top, kSceneX2, top + 18, kDeepBlue, kSky);
}

void cloud(float cx, float cy, float w, float h, Rng& rng) {
  struct Puff {
    float x, y, rx, ry;
  };
  Puff puffs[7];
  int n = 0;
  puffs[n++] = {cx, cy, w * 0.5f, h * 0.35f};
  for (int i = 0; i < 5; ++i) {
    float fx = float(rng.range(-35, 35)) / 100.0f;
    float r = w * float(rng.range(15, 26)) / 100.0f;
    puffs[n++] = {cx + fx * w, cy - h * 0.25f - float(rng.range(0, 30)) / 100.0f * h, r, r * 0.62f};
  }
  // Keep the tops inside the picture: a cloud cut by its top edge looks flat.
  for (int i = 0; i < n; ++i) puffs[i].y = std::max(puffs[i].y, float(kSceneY1) + 2 + puffs[i].ry);
  // The grey undersides all go down before the first white top; drawn puff by puff, a later one
  // would shade the white of its neighbours.
  for (int i = 0; i < n; ++i) disc(puffs[i].x, puffs[i].y + 1.5f, puffs[i].rx, puffs[i].ry, kLightGrey);
  for (int i = 0; i < n; ++i) disc(puffs[i].x, puffs[i].y, puffs[i].rx, puffs[i].ry * 0.92f, kWhite);
}

void hills(int x1, int x2, int baseY, float height, float phase, int a, int bottomY) {
  std::vector<Pt> pts;
  pts.push_back({float(x1), float(bottomY + 1)});
  for (int x = x1; x <= x2 + 1; x += 2) {
    float t = float(x);
    // k stays between 0.55 - 0.45 = 0.1 and 1, so with baseY 60 and height 20 the ridge keeps
    // between rows 58 and 40. A different phase gives a differently shaped ridge.
    float k = 0.55f + 0.3f * std::sin(t * 0.011f + phase) + 0.15f * std::sin(t * 0.031f + phase * 2.3f);
    pts.push_back({t, float(baseY) - height * k});
  }
  pts.push_back({float(x2 + 1), float(bottomY + 1)});
  polygon(pts, a);
}

void broadTree(float cx, int baseY, float w, float h, Rng& rng) {
  float trunkW = std::max(2.0f, w * 0.1f);
  rect(int(cx - trunkW / 2), int(float(baseY) - h * 0.45f), int(cx + trunkW / 2), baseY, kOlive);
  float cy = float(baseY) - h * 0.62f, rx = w * 0.5f, ry = h * 0.36f;
  disc(cx, cy, rx * 0.85f, ry * 0.85f, kFoliage);
  for (int i = 0; i < 7; ++i) {
    float ox = float(rng.range(-60, 60)) / 100.0f * rx, oy = float(rng.range(-60, 50)) / 100.0f * ry;
    float r = float(rng.range(35, 55)) / 100.0f;
    disc(cx + ox, cy + oy, rx * r, ry * r, kFoliage);
  }
  // Light falls from the upper left.
  for (int i = 0; i < 6; ++i) {
    float ox = float(rng.range(-70, 10)) / 100.0f * rx, oy = float(rng.range(-75, -5)) / 100.0f * ry;
    float r = float(rng.range(15, 28)) / 100.0f;
    disc(cx + ox, cy + oy, rx * r, ry * r, kGrass);
  }
  int top = int(cy - ry) - 2, bottom = int(cy + ry) + 2;
  for (int y = top; y <= bottom; ++y)
    for (int x = int(cx - rx) - 2; x <= int(cx + rx) + 2; ++x) {
      // The second chance is taken only when the first fails: of the bright pixels 18% turn khaki,
      // 20% of the remaining 82% (about 16%) turn dark, and the rest stay.
      int p = kx::point(float(x), float(y));
      if (p == kGrass && rng.chance(18)) dot(x, y, kField);
      else if (p == kGrass && rng.chance(20)) dot(x, y, kFoliage);
      else if (p == kFoliage && rng.chance(6)) dot(x, y, kGrass);
    }
}

void poplar(float cx, int baseY, float w, float h, Rng& rng) {
  rect(int(cx) - 1, baseY - int(h * 0.15f), int(cx), baseY, kOlive);
  float cy = float(baseY) - h * 0.55f;
  disc(cx, cy, w * 0.5f, h * 0.47f, kFoliage);
  for (int y = int(cy - h * 0.45f); y < int(cy + h * 0.4f); ++y)
    for (int x = int(cx - w * 0.5f); x < int(cx); ++x)
      if (kx::point(float(x), float(y)) == kFoliage && rng.chance(30)) dot(x, y, kGrass);
}

void conifer(float cx, int baseY, float w, float h, Rng& rng) {
  rect(int(cx) - 1, baseY - 4, int(cx) + 1, baseY, kOlive);
  int tiers = 4;
  for (int i = 0; i < tiers; ++i) {
    // Tiers start 0.22 h apart but are 0.38 h tall, so they overlap. With h = 50 the bases are 3,
    // 14, 25 and 36 rows up and the tip is 55 up, which is above the rows speckled below.
    float tierBase = float(baseY) - 3 - h * 0.22f * float(i);
    float tierW = w * (1.0f - 0.2f * float(i)) * 0.5f;
    triangle({cx - tierW, tierBase}, {cx + tierW, tierBase}, {cx, tierBase - h * 0.38f}, kFoliage);
  }
  for (int y = baseY - int(h); y < baseY; ++y)
    for (int x = int(cx - w / 2); x < int(cx); ++x)
      if (kx::point(float(x), float(y)) == kFoliage && rng.chance(22)) dot(x, y, kGrass);
}

void hedge(int x1, int x2, int top, int bottom, Rng& rng) {
  rect(x1, top + 2, x2, bottom, kFoliage);
  for (int x = x1; x <= x2; x += rng.range(3, 6)) disc(float(x), float(top + 2), 3.5f, 2.5f, kFoliage);
  for (int y = top - 1; y <= bottom; ++y)
    for (int x = x1; x <= x2; ++x) {
      if (kx::point(float(x), float(y)) != kFoliage) continue;
      int light = y < top + 4 ? 30 : 12;
      if (rng.chance(light)) dot(x, y, kGrass);
      else if (y < top + 3 && rng.chance(6)) dot(x, y, kField);
    }
}

void treeLine(int x1, int x2, int baseY, int height, Rng& rng) {
  for (int x = x1; x <= x2; x += rng.range(4, 9)) {
    float r = float(height) * float(rng.range(45, 75)) / 100.0f;
    disc(float(x), float(baseY) - r * 0.8f, r * 1.1f, r, kFoliage);
  }
  rect(x1, baseY - height / 3, x2, baseY, kFoliage);
  // Lights the top two rows of the silhouette. Since rows are visited downwards, a pixel just
  // turned bright opens the one two rows below it: down a column the chance falls from 60% at the
  // top to 36% two rows lower and about 22% after two more.
  for (int y = baseY - height * 2; y <= baseY; ++y)
    for (int x = x1 - 8; x <= x2 + 8; ++x)
      if (kx::point(float(x), float(y)) == kFoliage && kx::point(float(x), float(y - 2)) != kFoliage &&
          rng.chance(60))
        dot(x, y, kGrass);
}

// w and h are offsets to the last pixel, so the window covers w + 1 by h + 1 pixels.
void window(int x, int y, int w, int h, int frame) {
  rect(x, y, x + w, y + h, frame);
  rect(x + 1, y + 1, x + w - 1, y + h - 1, kDeepBlue);
  // A glint of sky in the upper pane.
  hspan(x + 1, x + w / 2, y + 1, kSky);
  if (w >= 5) kx::line(float(x + w / 2), float(y), float(x + w / 2), float(y + h), frame);
  if (h >= 6) hspan(x, x + w, y + h / 2, frame);
}

void house(const Building& b, int windows) {
  rect(b.x1, b.top, b.x2, b.base, b.wall);
  // Eaves shadow under the roof.
  hspan(b.x1, b.x2, b.top, kDarkGrey);
  float overhang = 3;
  // The wall must be wider than about 2.2 roof heights: with a roofHeight of 10 the inset is 11 at
  // each end, and a wall of 22 pixels has no ridge left.
  float inset = float(b.roofHeight) * 1.1f;
  // The lower edge lies on the pixel centres of row top, which polygon then leaves out, so the
  // eaves shadow stays visible; an edge one row lower would cover it.
  polygon({{float(b.x1) - overhang, float(b.top) + 0.5f},
           {float(b.x2) + overhang + 1, float(b.top) + 0.5f},
           {float(b.x2) + 1 - inset, float(b.top - b.roofHeight)},
           {float(b.x1) + inset, float(b.top - b.roofHeight)}},
          b.roof);
  hspan(int(float(b.x1) + inset), int(float(b.x2) - inset), b.top - b.roofHeight, b.trim);
  if (windows > 0) {
    int span = b.x2 - b.x1;
    int ww = std::clamp(span / (windows * 2 + 1), 4, 9);
    int wh = std::clamp((b.base - b.top) / 2, 4, 10);
    for (int i = 0; i < windows; ++i) {
      // Centres each window in an equal share of the wall. With span 60 and 3 windows, ww is 60 /
      // 7 = 8 and they start 6, 26 and 46 pixels from x1.
      int wx = b.x1 + (span * (2 * i + 1)) / (2 * windows) - ww / 2;
      window(wx, b.top + 3, ww, wh, b.trim);
    }
  }
}

void picketFence(int x1, int x2, int top, int bottom, int a) {
  hspan(x1, x2, top + 2, a);
  hspan(x1, x2, bottom - 2, a);
  for (int x = x1; x <= x2; x += 3) {
    kx::line(float(x), float(top + 1), float(x), float(bottom), a);
    dot(x, top, a);
  }
}

void railFence(int x1, int x2, int top, int bottom, int a) {
  hspan(x1, x2, top + 1, a);
  hspan(x1, x2, (top + bottom) / 2 + 1, a);
  // Posts are two pixels wide, so one that falls on x2 reaches one column past it.
  for (int x = x1; x <= x2; x += 14) rect(x, top, x + 1, bottom, a);
}

void flag(int x, int top, int base, int colour) {
  kx::line(float(x), float(top), float(x), float(base), kWhite);
  dot(x, top - 1, kYellow);
  polygon({{float(x + 1), float(top)}, {float(x + 12), float(top + 1)}, {float(x + 13), float(top + 4)},
           {float(x + 11), float(top + 7)}, {float(x + 1), float(top + 6)}},
          colour);
  hspan(x + 2, x + 10, top + 3, kWhite);
}

void standingFigure(int x, int baseY, int h, int shirt, int trousers, int hat) {
  // Heights scale with h, while widths apart from head and hat are fixed. For h = 40 the head
  // radius is 4, its centre 36 rows above baseY, the shoulders 31 and the hips 18.
  int headR = std::max(2, h / 10);
  int headY = baseY - h + headR;
  int hip = baseY - h * 45 / 100;
  int shoulder = headY + headR + 1;
  // Legs.
  rect(x - 2, hip, x - 1, baseY - 1, trousers);
  rect(x + 1, hip, x + 2, baseY - 1, trousers);
  hspan(x - 3, x - 1, baseY, kBlack);
  hspan(x + 1, x + 3, baseY, kBlack);
  // Body and arms.
  rect(x - 3, shoulder, x + 3, hip, shirt);
  kx::line(float(x - 4), float(shoulder + 1), float(x - 4), float(hip), shirt);
  kx::line(float(x + 4), float(shoulder + 1), float(x + 4), float(hip), shirt);
  dot(x - 4, hip + 1, kField);
  dot(x + 4, hip + 1, kField);
  kx::line(float(x + 1), float(shoulder + 1), float(x + 1), float(hip), shirt == kWhite ? kLightGrey : kBlack);
  // Head and hat.
  disc(float(x) + 0.5f, float(headY) + 0.5f, float(headR) + 0.5f, float(headR) + 1.0f, kField);
  if (hat > 0) {
    hspan(x - headR - 1, x + headR + 1, headY - 1, hat);
    rect(x - headR + 1, headY - headR - 1, x + headR - 1, headY - 1, hat);
  }
}

// Takes the same baseY as bench: the shoes end 6 rows below it, level with the bench legs. Draw
// the bench first, or its back rails would cross the shirt.
void seatedFigure(int x, int baseY, int shirt, int hat) {
  // baseY is the seat; knees and shins in front of it.
  rect(x - 3, baseY - 8, x + 3, baseY, shirt);
  kx::line(float(x - 4), float(baseY - 7), float(x - 4), float(baseY - 1), shirt);
  kx::line(float(x + 4), float(baseY - 7), float(x + 4), float(baseY - 1), shirt);
  rect(x - 3, baseY + 1, x - 1, baseY + 5, shirt == kWhite ? kLightGrey : kDarkGrey);
  rect(x + 1, baseY + 1, x + 3, baseY + 5, shirt == kWhite ? kLightGrey : kDarkGrey);
  hspan(x - 3, x - 1, baseY + 6, kBlack);
  hspan(x + 1, x + 3, baseY + 6, kBlack);
  disc(float(x) + 0.5f, float(baseY - 11), 2.5f, 3.0f, kField);
  if (hat > 0) {
    hspan(x - 3, x + 3, baseY - 13, hat);
    rect(x - 1, baseY - 15, x + 1, baseY - 13, hat);
  }
}

void bench(int x1, int x2, int baseY, int a) {
  hspan(x1, x2, baseY - 9, a);
  hspan(x1, x2, baseY - 7, a);
  hspan(x1, x2, baseY, a);
  hspan(x1, x2, baseY + 1, a == kWhite ? kLightGrey : kBlack);
  // One line at each end serves as back post and leg; drawn last, it also crosses the shaded row
  // under the seat.
  for (int x : {x1 + 1, x2 - 1}) {
    kx::line(float(x), float(baseY - 9), float(x), float(baseY + 6), a);
  }
}

}  // namespace scenegen
