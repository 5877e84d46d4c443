// The entry picture of the pre-game check: the title in large letters over
// a summer green seen from the mat, a bowler just releasing, the head round
// the jack at the far end.
#include <algorithm>
#include <cmath>

#include "data/scenegen/farend.h"
#include "data/scenegen/props.h"
#include "data/scenegen/scenes.h"
#include "platform/platform.h"

namespace scenegen {

namespace {

constexpr int kX = kEntryX1, kY = kEntryY1;  // picture origin on the screen
constexpr int kW = kEntryX2 - kEntryX1;      // 470: last column offset
constexpr int kBank = kY + 118;              // top of the far bank
constexpr int kFar = kY + 128;               // far edge of the green
constexpr float kVanishX = float(kX) + 235, kVanishY = float(kY) + 70;

// Perspective across the green: x offset at the far edge scaled to row y.
float widen(float y) { return (y - kVanishY) / (float(kFar) - kVanishY); }

void bigBowl(float x, float y, float rx, int colour) {
  float ry = rx * 0.62f;
  disc(x + rx * 0.35f, y + ry * 0.55f, rx * 1.05f, ry * 0.7f, kFoliage);  // shadow
  disc(x, y, rx, ry, kBlack);
  ring(x, y, rx * 0.62f, ry * 0.62f, colour);
  if (rx > 8) ring(x, y, rx * 0.58f, ry * 0.58f, colour);
  ring(x, y, rx * 0.3f, ry * 0.3f, colour == kDeepBlue ? kSky : kYellow);
  disc(x - rx * 0.45f, y - ry * 0.5f, std::max(1.0f, rx * 0.16f), std::max(1.0f, ry * 0.14f), kWhite);
}

void title() {
  const char* words = "K-X LAWN BOWLS";
  int w = bigTextWidth(words, 4);
  int x = kX + (kW - w) / 2, y = kY - 2;
  bigText(x, y, words, 4, kYellow, kSideRed, kBlack);
  // The upper part of every letter catches the light.
  for (int yy = y; yy < y + 24; ++yy)
    for (int xx = x; xx < x + w; ++xx)
      if (kx::point(float(xx), float(yy)) == kYellow && (yy - y) < 20 + ((xx / 3) % 2)) dot(xx, yy, kWhite);
  const char* line = "A GAME OF BIAS, WEIGHT AND LINE";
  textShadowed(kX + (kW - textWidth(line)) / 2, kY + 58, line, kWhite, kDeepBlue);
}

void background(Rng& rng) {
  rect(kX, kY, kEntryX2, kBank, kSky);
  blend(kX, kY, kEntryX2, kY + 40, kDeepBlue, kSky);
  cloud(float(kX) + 60, float(kY) + 84, 70, 14, rng);
  cloud(float(kX) + 400, float(kY) + 80, 80, 16, rng);
  hills(kX, kEntryX2, kY + 108, 18, 1.2f, kLightGrey, kBank);
  treeLine(kX, kEntryX2, kY + 112, 10, rng);
  broadTree(float(kX) + 30, kY + 114, 60, 52, rng);
  poplar(float(kX) + 446, kY + 114, 16, 50, rng);
  Building club{kX + 300, kX + 420, kY + 96, kY + 114, 12, kWhite, kRed, kWhite};
  house(club, 5);
  flag(kX + 360, kY + 72, kY + 88, kRed);
  hedge(kX, kEntryX2, kY + 110, kBank - 1, rng);
  for (int i = 0; i < 6; ++i) seatedFigure(kX + 120 + i * 26, kY + 112, i % 2 ? kDeepBlue : kWhite, i % 3 ? kWhite : -1);
  // Bank and ditch.
  hspan(kX, kEntryX2, kBank, kLightGrey);
  rect(kX, kBank + 1, kEntryX2, kFar - 5, kWhite);
  hspan(kX, kEntryX2, kFar - 4, kLightGrey);
  hspan(kX, kEntryX2, kFar - 3, kBlack);
  rect(kX, kFar - 2, kEntryX2, kFar - 1, kFoliage);
}

void green() {
  rect(kX, kFar, kEntryX2, kEntryY2, kGreen);
  // Mowing stripes that run down the rink towards the mat.
  for (int k = -9; k <= 9; k += 2) {
    float a = float(k) * 26, b = float(k + 1) * 26;
    for (int y = kFar; y <= kEntryY2; ++y) {
      float s = widen(float(y));
      hspan(int(kVanishX + a * s), int(kVanishX + b * s) - 1, y, kGrass);
    }
  }
  // The rink's side strings.
  for (float side : {-1.0f, 1.0f})
    kx::line(kVanishX + side * 150 * widen(float(kFar)), float(kFar), kVanishX + side * 150 * widen(float(kEntryY2)),
             float(kEntryY2), kLightGrey);
  kx::line(kVanishX, float(kFar + 6), kVanishX, float(kFar + 14), kWhite);
}

void play() {
  // The head at the far end.
  float jx = kVanishX + 4, jy = float(kFar) + 22;
  bigBowl(jx - 20, jy + 2, 6.5f, kDeepBlue);
  bigBowl(jx + 14, jy - 4, 6, kRed);
  bigBowl(jx + 28, jy + 5, 7, kDeepBlue);
  bigBowl(jx - 6, jy - 8, 5.5f, kRed);
  disc(jx + 1.5f, jy + 1.5f, 3.5f, 1.5f, kFoliage);
  disc(jx, jy, 3, 2.2f, kWhite);
  dot(int(jx) - 1, int(jy) - 1, kWhite);
  // A bowl on its way from the mat: out to the right, curling back in.
  const float matY = float(kEntryY2) - 22, endY = jy + 6;
  auto course = [&](float d, float& x, float& y) {
    y = endY + (matY - endY) * std::pow(1 - d, 1.8f);
    x = kVanishX + 2 + widen(y) * 34 * std::sin(3.14159265f * std::pow(d, 0.7f));
  };
  float px = 0, py = 0;
  for (int i = 0; i <= 32; ++i) {
    float x, y;
    course(float(i) / 80, x, y);
    if (i > 0 && i % 3 != 0) kx::line(px, py, x, y, kWhite);
    px = x, py = y;
  }
  float bx, by;
  course(0.42f, bx, by);
  bigBowl(bx, by - 3, 7.5f, kRed);
  // The mat, and the bowls waiting beside it.
  polygon({{kVanishX - 26, float(kEntryY2) - 22}, {kVanishX + 26, float(kEntryY2) - 22}, {kVanishX + 36, float(kEntryY2)},
           {kVanishX - 36, float(kEntryY2)}},
          kDarkGrey);
  polygon({{kVanishX - 22, float(kEntryY2) - 19}, {kVanishX + 22, float(kEntryY2) - 19}, {kVanishX + 30, float(kEntryY2) - 2},
           {kVanishX - 30, float(kEntryY2) - 2}},
          kBlack);
  hspan(int(kVanishX) - 24, int(kVanishX) + 24, kEntryY2 - 20, kWhite);
  bigBowl(float(kX) + 62, float(kEntryY2) - 20, 34, kDeepBlue);
  bigBowl(float(kX) + 128, float(kEntryY2) - 6, 22, kDeepBlue);
  bigBowl(float(kX) + 366, float(kEntryY2) - 8, 20, kRed);
  bigBowl(float(kX) + 420, float(kEntryY2) - 22, 30, kRed);
}

}  // namespace

void drawEntryPicture() {
  Rng rng(2024);
  background(rng);
  green();
  play();
  title();
}

}  // namespace scenegen
