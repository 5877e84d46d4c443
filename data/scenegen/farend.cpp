#include "data/scenegen/farend.h"

#include <algorithm>
#include <cmath>

#include "platform/platform.h"

namespace scenegen {

namespace {

// Depth rows of the mat view, close to the shipped view constants: the far
// edge (rink y 13) at row 104, the mat near the bottom of the view.
float depthRow(float y) { return 0.439f * (40 + y) * y / 205.0f; }

float rinkYAtRow(int row) {
  float k = (float(row) - float(kGreenTop) + depthRow(13)) * 205.0f / 0.439f;
  return -20 + std::sqrt(400 + std::max(0.0f, k));
}

void bankFace(BankStyle style) {
  switch (style) {
    case BankStyle::WhiteBoards:
      hspan(kSceneX1, kSceneX2, kBankTop, kLightGrey);
      rect(kSceneX1, kBankTop + 1, kSceneX2, kDitchTop - 2, kWhite);
      hspan(kSceneX1, kSceneX2, kBankTop + 4, kLightGrey);
      hspan(kSceneX1, kSceneX2, kDitchTop - 1, kLightGrey);
      for (int x = 14; x <= kSceneX2; x += 38) kx::line(float(x), float(kBankTop + 1), float(x), float(kDitchTop - 1), kLightGrey);
      break;
    case BankStyle::Timber:
      hspan(kSceneX1, kSceneX2, kBankTop, kGrass);
      rect(kSceneX1, kBankTop + 1, kSceneX2, kDitchTop - 1, kSideRed);
      hspan(kSceneX1, kSceneX2, kBankTop + 1, kOlive);
      hspan(kSceneX1, kSceneX2, kBankTop + 4, kOlive);
      for (int x = 9; x <= kSceneX2; x += 31) kx::line(float(x), float(kBankTop + 1), float(x), float(kDitchTop - 1), kBlack);
      break;
    case BankStyle::StoneWall:
      hspan(kSceneX1, kSceneX2, kBankTop, kWhite);
      rect(kSceneX1, kBankTop + 1, kSceneX2, kDitchTop - 1, kLightGrey);
      for (int row = 0; row < 2; ++row) {
        int y = kBankTop + 1 + row * 4;
        hspan(kSceneX1, kSceneX2, y + 3, kDarkGrey);
        for (int x = (row ? 3 : 10); x <= kSceneX2; x += 14) kx::line(float(x), float(y), float(x), float(y + 3), kDarkGrey);
      }
      break;
    case BankStyle::GrassBank: {
      rect(kSceneX1, kBankTop, kSceneX2, kDitchTop - 3, kGrass);
      Rng rng(77);
      for (int y = kBankTop; y <= kDitchTop - 3; ++y)
        for (int x = kSceneX1; x <= kSceneX2; ++x)
          if (rng.chance(y == kBankTop ? 35 : 10)) dot(x, y, y == kBankTop ? kField : kFoliage);
      // The board along the foot of the bank.
      hspan(kSceneX1, kSceneX2, kDitchTop - 2, kWhite);
      hspan(kSceneX1, kSceneX2, kDitchTop - 1, kLightGrey);
      break;
    }
  }
}

void cornerPeg(int x) {
  // A boundary peg on the bank where a rink's side string is tied.
  rect(x - 1, kBankTop - 5, x, kDitchTop - 1, kWhite);
  dot(x, kBankTop - 5, kLightGrey);
  kx::line(float(x + 1), float(kBankTop - 4), float(x + 1), float(kDitchTop - 1), kLightGrey);
}

void numberPlate(BankStyle style, int number) {
  int plate = style == BankStyle::WhiteBoards ? kBlack : kWhite;
  int ink = style == BankStyle::WhiteBoards ? kWhite : kBlack;
  int w = number >= 10 ? 11 : 7;
  int x = kCentreX - w / 2;
  rect(x, kBankTop, x + w - 1, kBankTop + 6, plate);
  if (number >= 10) {
    tinyDigit(x + 2, kBankTop + 1, number / 10, ink);
    tinyDigit(x + 6, kBankTop + 1, number % 10, ink);
  } else {
    tinyDigit(x + 2, kBankTop + 1, number, ink);
  }
}

// The side strings of the rink, thinning out with distance from the bank
// so that they fade before the strip ends.
void sideStrings() {
  for (int side : {-1, 1}) {
    for (int row = kGreenTop; row <= 126; ++row) {
      int d = row - kGreenTop;
      bool on = d < 6 || (d < 13 && d % 2 == 0) || (d < 23 && d % 4 == 0);
      if (on) dot(int(std::lround(rinkToScreenX(70.0f * float(side), row))), row, kLightGrey);
    }
  }
}

}  // namespace

float rinkToScreenX(float unitsFromCentre, int row) {
  return float(kCentreX) + (rinkYAtRow(row) + 600) / 900.0f * 2.3f * unitsFromCentre;
}

void farEnd(BankStyle style, int rinkNumber) {
  bankFace(style);
  rect(kSceneX1, kDitchTop, kSceneX2, kDitchTop, kBlack);
  rect(kSceneX1, kDitchTop + 1, kSceneX2, kGreenTop - 1, kBackdrop);
  rect(kSceneX1, kGreenTop, kSceneX2, kSceneY2, kGreen);
  for (float units : {-70.0f, 70.0f}) cornerPeg(int(std::lround(rinkToScreenX(units, kGreenTop))));
  numberPlate(style, rinkNumber);
  sideStrings();
  // The far centre pegs of this rink and its neighbours, as the game draws
  // its own when the strip is not pasted.
  for (float units : {-140.0f, 0.0f, 140.0f}) {
    int x = int(std::lround(rinkToScreenX(units, 116)));
    if (x >= kSceneX1 && x <= kSceneX2) kx::line(float(x), 111, float(x), 122, kLightGrey);
  }
}

}  // namespace scenegen
