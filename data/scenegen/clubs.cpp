// The play scenes: three clubs, each green seen from both of its ends. The
// second picture of a pair is the one a player meets first (a new game and
// F3 show scene offset + 1), so it gets the club's best view.
//
// Elmwood (1, 2): a town club. Scene 2 looks at its white clubhouse with the
// name board; scene 1 the other way, to the town and church beyond the same
// hedge, with the elms now on the right and the green-keeper's shed.
// Harbour (3, 4): a seaside club behind a sea wall with railings. Scene 4
// looks out to sea, boats and a lighthouse on the headland; scene 3 inland
// to the promenade with its hotel, terraces, lamps and deck chairs.
// Meadow Vale (5, 6): a village club behind a rail fence. Scene 6 looks to
// the church and the thatched pavilion, scene 5 to the windmill on the hill
// and the wood.
// Riverside (7, 8): a tournament ground behind iron railings and a stone
// bank. Scene 8 looks over the river to the bridge, a willow on the left;
// scene 7 to the grandstand, the willow now on the right.
#include <cmath>

#include "data/scenegen/farend.h"
#include "data/scenegen/props.h"
#include "data/scenegen/scenes.h"
#include "platform/platform.h"

namespace scenegen {

namespace {

// The hedge, walls and railings below end on this row and the standing figures take it as their
// foot, so it follows kBankTop instead of being a number of its own. Seated figures and benches
// use a fixed 85.
constexpr int kGround = kBankTop - 1;  // the path behind the bank

void gull(int x, int y) {
  dot(x - 2, y - 1, kDarkGrey);
  dot(x - 1, y, kDarkGrey);
  dot(x, y, kDarkGrey);
  dot(x + 1, y, kDarkGrey);
  dot(x + 2, y - 1, kDarkGrey);
}

// Boards lie three rows apart starting at y1, and y2 is drawn only when it falls on that step: 50
// to 66 gives lines at 50, 53, 56, 59, 62 and 65.
void weatherboard(int x1, int x2, int y1, int y2) {
  for (int y = y1; y <= y2; y += 3) hspan(x1, x2, y, kLightGrey);
}

// ----------------------------------------------------------------- Elmwood

void elmwoodHedge(Rng& rng) { hedge(kSceneX1, kSceneX2, 83, kGround, rng); }

// Works from the wall outwards, since later shapes paint over earlier ones: boards, then the name
// board over them, then the veranda roof and its shade. The roof height of 18 puts the ridge at
// row 48 - 18 = 30, which is where the cupola ends; move one and the other must follow.
void elmwoodClubhouse() {
  Building club{182, 392, 48, 86, 18, kWhite, kRed, kWhite};
  house(club, 0);
  weatherboard(183, 391, 50, 66);
  // Name board under the eaves.
  rect(194, 51, 380, 65, kBlack);
  kx::box(194, 51, 380, 65, kYellow);
  text(207, 51, "ELMWOOD BOWLING CLUB", kYellow);
  // Veranda: its roof, the shade under it, posts, glazed doors.
  rect(176, 67, 398, 69, kRed);
  hspan(176, 398, 70, kSideRed);
  rect(184, 71, 390, 86, kLightGrey);
  // The windows start at 196, 242, 288, 334 and 380. The one at 288 falls within the door's 281 to
  // 293, so the door has to come after this loop, and the posts after both to stand in front.
  for (int x = 196; x <= 380; x += 46) window(x, 74, 18, 11, kWhite);
  rect(281, 73, 293, 86, kSideRed);
  dot(291, 80, kYellow);
  for (int x = 184; x <= 392; x += 26) rect(x, 70, x + 1, 86, kWhite);
  // Cupola and flag on the ridge.
  rect(280, 22, 294, 30, kWhite);
  rect(283, 24, 285, 28, kDeepBlue);
  rect(289, 24, 291, 28, kDeepBlue);
  triangle({277, 22}, {298, 22}, {287.5f, 15}, kRed);
  dot(287, 14, kYellow);
}

// The church goes up first at a fixed place, and the row of houses is then laid out from the left
// with a gap left for it.
void elmwoodTown() {
  // Church and terraces beyond the club.
  rect(104, 38, 124, 80, kLightGrey);
  for (int y = 42; y <= 78; y += 6) hspan(104, 124, y, kDarkGrey);
  triangle({101, 38}, {127, 38}, {114, 13.5f}, kDarkGrey);
  kx::line(114, 13, 114, 20, kDarkGrey);
  disc(114, 47, 4, 3.5f, kWhite);
  kx::line(114, 47, 114, 45, kBlack);
  kx::line(114, 47, 116, 47, kBlack);
  rect(110, 56, 118, 66, kDeepBlue);
  triangle({110, 56}, {118, 56}, {114, 52}, kDeepBlue);
  const int walls[] = {kWhite, kYellow, kField, kLightGrey, kWhite, kField};
  const int roofs[] = {kRed, kDarkGrey, kRed, kSideRed, kDarkGrey, kRed};
  int x = 6;
  for (int i = 0; i < 6; ++i) {
    // Widths vary without the random generator, so they are the same on each run: 30, 37, 33, 40,
    // 36 and 32.
    int w = 30 + (i * 7) % 11;
    // Keeps a house from covering the church, which spans 101 to 127. The third house would run
    // from 85 to 85 + 33 = 118, so it starts at 130 instead, and the rest follow on from there.
    if (x + w > 100 && x < 130) x = 130;
    Building b{x, x + w, 64 - (i % 3) * 3, 84, 9 + (i % 2) * 3, walls[i], roofs[i], kWhite};
    house(b, 2);
    // The chimney starts four rows above the ridge and ends two below it, so it must come after
    // the house to show against the roof. For the first house the ridge is 64 - 9 = 55 and the
    // chimney runs from 51 to 57.
    rect(x + w - 8, b.top - b.roofHeight - 4, x + w - 5, b.top - b.roofHeight + 2, kSideRed);
    x += w + 6;
  }
}

void elmwoodShed() {
  rect(292, 66, 338, 86, kSideRed);
  for (int x = 295; x < 338; x += 4) kx::line(float(x), 67, float(x), 86, kOlive);
  polygon({{288, 66.5f}, {342, 66.5f}, {336, 59}, {294, 59}}, kDarkGrey);
  rect(306, 71, 320, 86, kBlack);
  // The heavy roller leaning at the door.
  disc(328, 82, 6, 5, kDarkGrey);
  disc(327, 81, 3, 2.5f, kLightGrey);
  kx::line(328, 82, 346, 70, kDarkGrey);
}

// The legs are drawn down to kGround whatever y is, so the board can be moved up or down without
// leaving the ground.
void scoreboard(int x, int y, int left, int right) {
  rect(x + 3, y + 14, x + 4, kGround, kOlive);
  rect(x + 33, y + 14, x + 34, kGround, kOlive);
  rect(x, y, x + 37, y + 14, kBlack);
  kx::box(float(x), float(y), float(x + 37), float(y + 14), kWhite);
  hspan(x + 4, x + 10, y + 3, kDeepBlue);
  hspan(x + 24, x + 32, y + 3, kRed);
  // Takes 0 to 99, since v / 10 must be a single digit. The units keep their place when there are
  // no tens: 12 puts 1 at nx and 2 at nx + 4, while 9 puts only a 9 at nx + 4.
  auto number = [&](int nx, int v) {
    if (v >= 10) tinyDigit(nx, y + 6, v / 10, kWhite);
    tinyDigit(nx + 4, y + 6, v % 10, kWhite);
  };
  number(x + 3, left);
  number(x + 24, right);
}

// Like the other views, this one paints from back to front: sky, hills, trees, buildings,
// boundary, people, and farEnd last. One generator with a fixed seed is handed through the calls,
// so adding, removing or moving a call that draws from it changes the random detail of what comes
// after.
void elmwoodFromPavilionEnd() {
  Rng rng(101);
  sky(kSceneY1, kGround);
  cloud(70, 30, 70, 18, rng);
  cloud(330, 24, 90, 20, rng);
  cloud(440, 44, 46, 12, rng);
  hills(kSceneX1, kSceneX2, 76, 20, 0.3f, kLightGrey, kGround);
  hills(kSceneX1, kSceneX2, 82, 10, 2.1f, kField, kGround);
  treeLine(kSceneX1, kSceneX2, 84, 9, rng);
  broadTree(36, 86, 84, 76, rng);
  broadTree(118, 86, 66, 58, rng);
  poplar(416, 86, 15, 54, rng);
  poplar(440, 86, 17, 66, rng);
  poplar(464, 86, 15, 58, rng);
  flag(164, 22, 84, kRed);
  elmwoodClubhouse();
  // Comes after the clubhouse, whose walls reach row 86, so that the hedge from row 83 hides their
  // foot, and before the benches and figures, which stand in front of it.
  elmwoodHedge(rng);
  bench(140, 176, 85, kWhite);
  seatedFigure(150, 85, kWhite, kWhite);
  seatedFigure(166, 85, kDeepBlue, -1);
  bench(404, 440, 85, kWhite);
  seatedFigure(422, 85, kWhite, kDeepBlue);
  standingFigure(90, kGround, 30, kWhite, kLightGrey, kWhite);
  standingFigure(370, kGround, 29, kDeepBlue, kLightGrey, -1);
  farEnd(BankStyle::WhiteBoards, 3);
}

void elmwoodFromTownEnd() {
  Rng rng(102);
  sky(kSceneY1, kGround);
  cloud(210, 26, 80, 18, rng);
  cloud(380, 34, 60, 14, rng);
  cloud(40, 44, 40, 10, rng);
  hills(kSceneX1, kSceneX2, 72, 22, 1.7f, kLightGrey, kGround);
  hills(kSceneX1, kSceneX2, 80, 10, 4.0f, kField, kGround);
  // The town has to precede the scoreboard, which stands at 214 in front of the fifth house (215
  // to 251), and the hedge, which covers the foot of the houses.
  elmwoodTown();
  treeLine(250, 300, 84, 10, rng);
  elmwoodShed();
  broadTree(372, 86, 58, 54, rng);
  broadTree(436, 86, 86, 78, rng);
  scoreboard(214, 62, 12, 9);
  elmwoodHedge(rng);
  bench(40, 76, 85, kWhite);
  seatedFigure(50, 85, kWhite, kWhite);
  seatedFigure(66, 85, kWhite, -1);
  standingFigure(196, kGround, 30, kWhite, kLightGrey, kDeepBlue);
  farEnd(BankStyle::WhiteBoards, 3);
}

// ----------------------------------------------------------------- Harbour

void seaWall(int top) {
  // Railings on a stone wall, the same at both ends of the green.
  hspan(kSceneX1, kSceneX2, top, kWhite);
  hspan(kSceneX1, kSceneX2, top + 4, kWhite);
  for (int x = 4; x <= kSceneX2; x += 10) kx::line(float(x), float(top), float(x), float(top + 8), kWhite);
  rect(kSceneX1, top + 8, kSceneX2, top + 9, kWhite);
  rect(kSceneX1, top + 10, kSceneX2, kGround, kLightGrey);
  for (int y = top + 13; y <= kGround; y += 4) hspan(kSceneX1, kSceneX2, y, kDarkGrey);
  // Upright joints, one course of stone at a time. Since y grows by 4, y / 4 changes between odd
  // and even at each course, and the start moves by 7, half the spacing of 14. With top 74, the
  // course at 84 starts at 2 (84 / 4 = 21) and the one at 88 starts at 9.
  for (int y = top + 10; y < kGround; y += 4)
    for (int x = (y / 4) % 2 ? 2 : 9; x <= kSceneX2; x += 14) kx::line(float(x), float(y), float(x), float(y + 3), kDarkGrey);
}

void sailingBoat(int x, int y, int size, int sail) {
  polygon({{float(x - size), float(y)}, {float(x + size), float(y)}, {float(x + size * 3 / 4), float(y + size / 3 + 1)},
           {float(x - size * 3 / 4), float(y + size / 3 + 1)}},
          kWhite);
  hspan(x - size * 3 / 4, x + size * 3 / 4, y + size / 3 + 1, kDarkGrey);
  kx::line(float(x), float(y - 1), float(x), float(y - size * 2), kDarkGrey);
  triangle({float(x + 1), float(y - 1)}, {float(x + 1), float(y - size * 2)}, {float(x + size), float(y - 1)}, sail);
  triangle({float(x - 1), float(y - 2)}, {float(x - 1), float(y - size * 3 / 2)}, {float(x - size * 2 / 3), float(y - 2)}, kWhite);
}

// Only the foot moves with base. The top, the red bands and the lantern sit at fixed rows, and the
// lower band ends at 48 + 5 = 53, so base has to lie below that; the one call passes 54.
void lighthouse(int x, int base) {
  polygon({{float(x - 8), float(base)}, {float(x + 8), float(base)}, {float(x + 5), 30}, {float(x - 5), 30}}, kWhite);
  for (int y : {36, 48}) polygon({{float(x - 7), float(y + 5)}, {float(x + 7), float(y + 5)}, {float(x + 6), float(y)}, {float(x - 6), float(y)}}, kRed);
  kx::line(float(x + 3), 31, float(x + 6), float(base), kLightGrey);
  rect(x - 7, 28, x + 7, 29, kBlack);
  rect(x - 4, 21, x + 4, 27, kYellow);
  kx::line(float(x), 21, float(x), 27, kDarkGrey);
  triangle({float(x - 6), 21}, {float(x + 6), 21}, {float(x), 15}, kRed);
  // The beam.
  for (int i = 1; i < 16; ++i) dot(x - 6 - i * 2, 24 - i / 3, kWhite);
}

// The sky is filled to row 66 and the sea laid over it from 62. The sea is carried down to kGround
// because it shows through the railings, whose stone part begins only at row 84.
void harbourSeaward() {
  Rng rng(201);
  sky(kSceneY1, 66);
  cloud(90, 32, 90, 18, rng);
  cloud(260, 40, 60, 14, rng);
  gull(200, 24);
  gull(214, 30);
  gull(340, 20);
  // The sea, lighter at the horizon, whitecaps nearer.
  rect(kSceneX1, 62, kSceneX2, kGround, kDeepBlue);
  dither(kSceneX1, 62, kSceneX2, 64, kDeepBlue, kSky, 10);
  for (int i = 0; i < 140; ++i) {
    int y = rng.range(65, 80);
    int x = rng.range(kSceneX1, kSceneX2);
    // Whitecaps may grow longer towards the viewer: the upper limit is 2 at row 65 (3 / 4 is 0)
    // and 6 at row 80 (18 / 4 is 4).
    hspan(x, x + rng.range(1, 2 + (y - 62) / 4), y, rng.chance(60) ? kWhite : kSky);
  }
  // These shapes end on row 61, right above the first row of the sea, so they sit on the horizon.
  rect(40, 59, 70, 61, kDarkGrey);
  rect(52, 55, 56, 58, kDarkGrey);
  rect(58, 56, 60, 58, kRed);
  // The headland and its lighthouse.
  polygon({{300, 76}, {318, 66}, {340, 60}, {372, 56}, {420, 52}, {472, 50}, {473, 76}}, kGrass);
  // Scatters tufts by trying points in the headland's bounding box and reading the pixel back.
  // Only grass is recoloured, so the sky and sea inside the box stay as they are and a pixel
  // already changed is left alone. It has to run before the lighthouse and hut are drawn on top.
  for (int i = 0; i < 600; ++i) {
    int x = rng.range(300, 472), y = rng.range(50, 76);
    if (kx::point(float(x), float(y)) == kGrass) dot(x, y, rng.chance(50) ? kFoliage : kField);
  }
  // Rocks at the foot of the headland.
  for (int x = 302; x < 472; x += rng.range(5, 11)) disc(float(x), 73, float(rng.range(2, 4)), 2, rng.chance(50) ? kDarkGrey : kLightGrey);
  lighthouse(430, 54);
  rect(412, 48, 422, 54, kWhite);
  triangle({410, 48}, {424, 48}, {417, 43}, kRed);
  sailingBoat(130, 72, 8, kWhite);
  sailingBoat(226, 67, 5, kRed);
  sailingBoat(262, 70, 4, kWhite);
  // Drawn over the water and the boats, because the railings are open and what lies behind must be
  // there first.
  seaWall(74);
  standingFigure(160, kGround, 30, kDeepBlue, kLightGrey, kWhite);
  standingFigure(172, kGround, 28, kWhite, kLightGrey, kWhite);
  standingFigure(362, kGround, 29, kRed, kDarkGrey, -1);
  flag(24, 20, 74, kDeepBlue);
  farEnd(BankStyle::Timber, 5);
}

void deckChair(int x, int baseY, int stripe, bool occupied) {
  for (int i = 0; i < 9; ++i) kx::line(float(x + i), float(baseY - 10), float(x + i - 3), float(baseY - 1), i % 3 ? stripe : kWhite);
  kx::line(float(x - 4), float(baseY), float(x), float(baseY - 11), kOlive);
  kx::line(float(x + 9), float(baseY), float(x + 9), float(baseY - 11), kOlive);
  if (occupied) {
    disc(float(x + 3), float(baseY - 13), 2.5f, 3, kField);
    rect(x + 1, baseY - 10, x + 6, baseY - 4, kWhite);
    hspan(x, x + 6, baseY - 16, kWhite);
  }
}

void harbourInland() {
  Rng rng(202);
  sky(kSceneY1, kGround);
  cloud(60, 24, 70, 16, rng);
  cloud(400, 22, 80, 12, rng);
  gull(300, 20);
  gull(312, 16);
  // The old town climbing the hill behind the promenade.
  hills(kSceneX1, kSceneX2, 60, 26, 0.9f, kGrass, kGround);
  for (int i = 0; i < 22; ++i) {
    int x = 6 + i * 21 + rng.range(0, 6);
    // Sets the cottages along a wave so that they follow the slope; 0.9 repeats the phase given to
    // hills above, so change the two together. Without the random shifts the first one has x = 6
    // and y = 44 + int(6.58) = 50.
    int y = 44 + int(8 * std::sin(float(x) * 0.011f + 0.9f)) + rng.range(0, 6);
    rect(x, y, x + 9, y + 6, i % 3 ? kWhite : kField);
    triangle({float(x - 1), float(y)}, {float(x + 10), float(y)}, {float(x + 4.5f), float(y - 4)}, i % 2 ? kRed : kDarkGrey);
  }
  // Terraced houses in seaside colours.
  const int walls[] = {kYellow, kWhite, kField, kSky, kWhite};
  // Five houses of 26 at a pitch of 28 start at 4 and end at 142, just short of the hotel's left
  // wall at 146.
  int x = 4;
  for (int i = 0; i < 5; ++i) {
    Building b{x, x + 26, 56, 74, 8, walls[i], i % 2 ? kRed : kDarkGrey, kWhite};
    house(b, 2);
    rect(x + 11, 67, x + 15, 74, i % 2 ? kDeepBlue : kSideRed);
    x += 28;
  }
  // The hotel.
  Building hotel{146, 318, 30, 74, 9, kWhite, kDarkGrey, kWhite};
  house(hotel, 0);
  for (int cx : {176, 288}) rect(cx, 16, cx + 5, 22, kSideRed);
  textShadowed(192, 32, "HOTEL MIRA", kRed, kLightGrey);
  for (int r = 0; r < 2; ++r)
    for (int c = 0; c < 11; ++c) window(154 + c * 15, 48 + r * 10, 6, 6, kLightGrey);
  rect(148, 67, 316, 68, kRed);
  for (int c = 0; c < 11; ++c) rect(155 + c * 15, 70, 159 + c * 15, 74, kDeepBlue);
  // The promenade shelter: glazed, white columns, a striped canopy.
  rect(340, 58, 452, 74, kLightGrey);
  for (int px = 340; px <= 452; px += 16) rect(px, 58, px + 2, 74, kWhite);
  polygon({{334, 58.5f}, {458, 58.5f}, {446, 48}, {346, 48}}, kRed);
  for (int px = 350; px < 446; px += 12) polygon({{float(px), 48}, {float(px + 6), 48}, {float(px + 5), 58.5f}, {float(px - 1), 58.5f}}, kWhite);
  hspan(334, 458, 59, kDarkGrey);
  rect(394, 40, 398, 48, kWhite);
  triangle({392, 40}, {400, 40}, {396, 35}, kRed);
  // Lamps along the promenade.
  for (int lx = 60; lx <= 470; lx += 104) {
    rect(lx, 50, lx + 1, 74, kDarkGrey);
    disc(float(lx) + 1, 48, 3, 3, kYellow);
    hspan(lx - 2, lx + 3, 45, kDarkGrey);
  }
  // Rows 75 to 82 are what shows between the rails of seaWall(74), whose solid part starts at 74 +
  // 8 = 82. It must come before the wall, or it would paint the rails out.
  rect(kSceneX1, 75, kSceneX2, 82, kDarkGrey);  // the promenade behind the railings
  seaWall(74);
  deckChair(120, kGround, kRed, true);
  deckChair(136, kGround, kRed, false);
  deckChair(300, kGround, kDeepBlue, true);
  deckChair(316, kGround, kDeepBlue, true);
  standingFigure(210, kGround, 30, kWhite, kLightGrey, kWhite);
  farEnd(BankStyle::Timber, 5);
}

// ------------------------------------------------------------- Meadow Vale

// A patchwork of fields on the hillside, hedgerows between them.
void fieldsAndHedgerows(int top, int bottom, float phase, Rng& rng) {
  // Lays plain grass first; the loop below then uses that colour as its mask. Things that may
  // contain grass pixels, such as trees, belong after this call, or they would be patterned as
  // fields too.
  hills(kSceneX1, kSceneX2, top + 14, 14, phase, kGrass, bottom);
  const float width = 70, depth = 9, slant = 2.2f;
  // Drawn once for the whole hillside, so the pattern differs between the two views but stays the
  // same within one field.
  int seed = rng.range(0, 1000);
  for (int y = top - 14; y <= bottom; ++y)
    for (int x = kSceneX1; x <= kSceneX2; ++x) {
      if (kx::point(float(x), float(y)) != kGrass) continue;
      // Turns the pixel into slanted field coordinates: u runs across, leaning one way left of 237
      // and the other way from there on, and v runs down with a slight tilt. With top 48, the
      // point (100, 50) gives u = 104.4 and v = 56.
      float u = float(x) + (float(y) - float(top)) * slant * (float(x) < 237 ? 1 : -1);
      float v = float(y) + 0.06f * float(x);
      // Cell number and, below, the distance into the cell: u = 104.4 and v = 56 give cell (1, 6),
      // 34.4 and 2 in. floor is needed because u can be negative at the upper left: -12 gives cell
      // -1 and distance 58, where a plain cast would give cell 0 and -12, which the next test
      // takes for hedge.
      int fu = int(std::floor(u / width)), fv = int(std::floor(v / depth));
      float du = u - float(fu) * width, dv = v - float(fv) * depth;
      if (du < 1.2f || dv < 1.0f) {
        dot(x, y, kFoliage);
        continue;
      }
      // Mixes the cell numbers into one value, so a whole field shares one look. The products are
      // taken as int before the cast, so fu must stay within 29 and fv within 110 to avoid
      // overflow; the scene's width and height keep them far below that.
      uint32_t h = uint32_t(fu * 73856093) ^ uint32_t(fv * 19349663) ^ uint32_t(seed);
      // A third of the values give a solid field colour. Of the others, those with remainder 1 by
      // 5 get foliage on one pixel in three along diagonals, and the rest stay grass.
      if (h % 3 == 0) dot(x, y, kField);
      else if (h % 5 == 1 && (x + y) % 3 == 0) dot(x, y, kFoliage);
    }
}

void countryFence() { railFence(kSceneX1, kSceneX2, 80, kGround, kOlive); }

// Covers the lowest row of the fence, so it is called after countryFence. The flower's colour is
// drawn from the generator only where a flower grows.
void flowerBed(Rng& rng) {
  for (int x = kSceneX1; x <= kSceneX2; ++x) {
    dot(x, kGround, kFoliage);
    if (rng.chance(35)) dot(x, kGround - 1, rng.chance(50) ? kRed : kYellow);
  }
}

// The tower's top is fixed at row 30 and only its foot follows base. The nave begins at the
// tower's right edge, x + 22, and its four windows start at x + 30, 42, 54 and 66.
void church(int x, int base) {
  rect(x, 30, x + 22, base, kLightGrey);
  for (int cx = x; cx <= x + 20; cx += 6) rect(cx, 27, cx + 3, 30, kLightGrey);
  for (int y = 36; y < base; y += 7) hspan(x, x + 22, y, kDarkGrey);
  disc(float(x) + 11.5f, 40, 4, 3.5f, kWhite);
  kx::line(float(x + 11), 40, float(x + 11), 38, kBlack);
  kx::line(float(x + 11), 40, float(x + 13), 40, kBlack);
  rect(x + 8, 50, x + 14, 60, kBlack);
  Building nave{x + 22, x + 76, 58, base, 12, kLightGrey, kDarkGrey, kWhite};
  house(nave, 0);
  for (int wx = x + 30; wx < x + 72; wx += 12) {
    rect(wx, 63, wx + 4, 72, kDeepBlue);
    dot(wx + 2, 62, kDeepBlue);
  }
}

void thatchedPavilion() {
  rect(30, 62, 150, 86, kWhite);
  for (int x = 30; x <= 150; x += 20) rect(x, 62, x + 1, 86, kSideRed);
  hspan(30, 150, 62, kSideRed);
  hspan(30, 150, 74, kSideRed);
  for (int x = 30; x < 150; x += 20) {
    kx::line(float(x + 2), 63, float(x + 18), 73, kSideRed);
  }
  polygon({{22, 63}, {158, 63}, {140, 44}, {40, 44}}, kField);
  // Thatch lines widen with the roof. Its edge moves 18 pixels out over 19 rows, and 0.9 is
  // slightly under that slope, so the lines end close to the edge: at row 47 they run from 37 to
  // 142.
  for (int y = 47; y < 63; y += 4) hspan(int(40 - (y - 44) * 0.9f), int(140 + (y - 44) * 0.9f), y, kOlive);
  rect(40, 42, 140, 44, kOlive);
  window(44, 77, 10, 8, kWhite);
  window(126, 77, 10, 8, kWhite);
  rect(82, 75, 98, 86, kSideRed);
  rect(62, 62, 118, 75, kBlack);
  text(66, 62, "MEADOW", kYellow);
  rect(118, 34, 123, 46, kSideRed);
  hspan(117, 124, 34, kDarkGrey);
}

void windmill(int x, int base) {
  polygon({{float(x - 9), float(base)}, {float(x + 9), float(base)}, {float(x + 5), 38}, {float(x - 5), 38}}, kWhite);
  kx::line(float(x + 3), 39, float(x + 7), float(base), kLightGrey);
  rect(x - 2, base - 8, x + 2, base, kBlack);
  rect(x - 1, 48, x + 1, 51, kDeepBlue);
  polygon({{float(x - 7), 38.5f}, {float(x + 7), 38.5f}, {float(x + 4), 32}, {float(x - 4), 32}}, kDarkGrey);
  // Four sails: a stock with a lattice frame on one side of it.
  float hx = float(x), hy = 35;
  // Four sails a quarter turn apart, starting at 0.45 radians. dy is negated because rows count
  // downwards, and scaled by 0.75 because a pixel is shown taller than wide. (nx, ny) points
  // across the sail. For k = 0, dx is 0.90 and dy -0.33, which puts the tip about 22 right of the
  // hub and 8 above it.
  for (int k = 0; k < 4; ++k) {
    float t = 0.45f + 1.5707963f * float(k);
    float dx = std::cos(t), dy = -std::sin(t) * 0.75f;
    float nx = -dy * 1.6f, ny = dx * 0.75f;
    Pt a{hx + dx * 5, hy + dy * 5}, b{hx + dx * 24, hy + dy * 24};
    polygon({a, b, {b.x + nx * 5, b.y + ny * 5}, {a.x + nx * 5, a.y + ny * 5}}, kLightGrey);
    for (int j = 1; j <= 4; ++j) {
      // Bars at 9.75, 14.5, 19.25 and 24 from the hub, the last one closing the sail at its tip.
      float f = 5 + 19 * float(j) / 4;
      kx::line(hx + dx * f, hy + dy * f, hx + dx * f + nx * 5, hy + dy * f + ny * 5, kWhite);
    }
    kx::line(a.x, a.y, b.x, b.y, kDarkGrey);
  }
  disc(hx, hy, 2, 2, kBlack);
}

void sheep(int x, int y) {
  disc(float(x), float(y), 3.5f, 2.5f, kWhite);
  dot(x + 3, y - 1, kBlack);
  dot(x + 4, y - 1, kBlack);
  dot(x - 2, y + 2, kBlack);
  dot(x + 2, y + 2, kBlack);
}

void meadowChurchEnd() {
  Rng rng(301);
  sky(kSceneY1, kGround);
  cloud(380, 24, 90, 20, rng);
  cloud(180, 40, 60, 12, rng);
  hills(kSceneX1, kSceneX2, 56, 18, 2.6f, kLightGrey, kGround);
  // Before the trees, church and pavilion, because it recolours the grass pixels it finds.
  fieldsAndHedgerows(48, kGround, 0.4f, rng);
  broadTree(230, 80, 44, 44, rng);
  church(258, 80);
  broadTree(356, 82, 50, 52, rng);
  broadTree(452, 84, 60, 62, rng);
  thatchedPavilion();
  countryFence();
  flowerBed(rng);
  bench(380, 416, 85, kOlive);
  seatedFigure(390, 85, kWhite, kWhite);
  seatedFigure(406, 85, kWhite, kWhite);
  standingFigure(190, kGround, 30, kWhite, kLightGrey, kWhite);
  farEnd(BankStyle::GrassBank, 2);
}

void meadowWindmillEnd() {
  Rng rng(302);
  sky(kSceneY1, kGround);
  cloud(90, 24, 80, 18, rng);
  cloud(300, 30, 70, 14, rng);
  hills(kSceneX1, kSceneX2, 62, 24, 5.1f, kLightGrey, kGround);
  fieldsAndHedgerows(52, kGround, 3.3f, rng);
  windmill(120, 66);
  // The first entry names std::pair and gives the list its type; the others are converted to it.
  for (auto [sx, sy] : {std::pair{70, 72}, {92, 76}, {160, 70}, {180, 77}, {200, 73}}) sheep(sx, sy);
  // The wood on the right.
  for (int i = 0; i < 16; ++i) {
    // Heights from 30 to 53 that look random but never change. 13 and 24 share no factor, so the
    // sixteen trees get sixteen different heights, beginning 30, 43, 32, 45.
    float h = float(30 + (i * 13) % 24);
    conifer(float(262 + i * 13 + (i % 3) * 3), 84, 16 + float(i % 4) * 3, h, rng);
  }
  broadTree(250, 84, 40, 42, rng);
  countryFence();
  flowerBed(rng);
  bench(44, 80, 85, kOlive);
  seatedFigure(54, 85, kWhite, kWhite);
  standingFigure(70, kGround, 29, kDeepBlue, kLightGrey, -1);
  standingFigure(320, kGround, 30, kWhite, kLightGrey, kWhite);
  farEnd(BankStyle::GrassBank, 2);
}

// --------------------------------------------------------------- Riverside

void ironRailings() {
  hspan(kSceneX1, kSceneX2, 84, kBlack);
  hspan(kSceneX1, kSceneX2, 89, kBlack);
  for (int x = 3; x <= kSceneX2; x += 5) {
    kx::line(float(x), 83, float(x), float(kGround), kBlack);
    dot(x, 82, kDarkGrey);
  }
  // Thicker posts, three pixels wide, rise above the thin bars, which start at row 83.
  for (int x = 20; x <= kSceneX2; x += 60) rect(x - 1, 80, x + 1, kGround, kBlack);
}

void willow(float cx, int baseY, float w, float h, Rng& rng) {
  rect(int(cx) - 2, baseY - int(h * 0.55f), int(cx) + 2, baseY, kOlive);
  float top = float(baseY) - h;
  for (int i = 0; i < 6; ++i)
    disc(cx + float(rng.range(-30, 30)) / 100 * w, top + h * (0.18f + float(rng.range(0, 12)) / 100), w * 0.22f, h * 0.16f,
         kFoliage);
  // Long hanging strands, shorter towards the edges, in clumps.
  for (int x = int(cx - w / 2); x <= int(cx + w / 2); ++x) {
    // 0 at the trunk and 1 at either side. Leaving out the random shifts, a willow of 76 by 74 has
    // strands from 11 rows under its top to 3 above the ground in the middle, but only from 24
    // rows under the top to 32 above the ground at the sides.
    float edge = std::fabs(float(x) - cx) / (w / 2);
    int y1 = int(top + h * 0.15f + edge * h * 0.18f) + rng.range(0, 3);
    int y2 = baseY - 3 - int(edge * edge * h * 0.4f) - rng.range(0, 6);
    // Columns go in groups of four, and one group in three gets more of the lighter green, which
    // makes the strands read as bunches.
    int clump = (x / 4) % 3;
    for (int y = y1; y <= y2; ++y) {
      int c = rng.chance(clump == 0 ? 45 : 20) ? kGrass : kFoliage;
      if (y < y1 + 6 && rng.chance(12)) c = kField;
      if (rng.chance(6)) continue;  // gaps let the light through
      dot(x, y, c);
    }
  }
}

void riverView() {
  Rng rng(401);
  sky(kSceneY1, kGround);
  cloud(120, 26, 80, 16, rng);
  cloud(360, 34, 70, 14, rng);
  // The town beyond the river.
  hills(kSceneX1, kSceneX2, 62, 12, 3.0f, kLightGrey, kGround);
  treeLine(kSceneX1, kSceneX2, 64, 12, rng);
  rect(396, 30, 410, 60, kLightGrey);
  triangle({394, 30}, {412, 30}, {403, 16}, kDarkGrey);
  // The river, the bridge and their reflections.
  rect(kSceneX1, 64, kSceneX2, 82, kDeepBlue);
  rect(168, 52, 392, 74, kLightGrey);
  hspan(164, 396, 52, kWhite);
  for (int y = 56; y <= 72; y += 4) hspan(168, 392, y, kDarkGrey);
  for (int y = 52; y < 74; y += 4)
    for (int x = (y / 4) % 2 ? 172 : 179; x < 392; x += 14) kx::line(float(x), float(y + 1), float(x), float(y + 3), kDarkGrey);
  // Full ellipses centred on the waterline at row 74: a black rim, the blue opening, and a dark
  // patch inside it. Their lower halves are not wanted; the water painted again below from row 74
  // cuts them off and leaves arches, so that rect must stay after this loop.
  for (int cx : {214, 280, 346}) {
    disc(float(cx), 74, 26, 15, kBlack);
    disc(float(cx), 74, 24, 13, kDeepBlue);
    disc(float(cx), 76, 20, 9, kBlack);
  }
  rect(kSceneX1, 74, kSceneX2, 82, kDeepBlue);
  // The piers reflected in the water.
  for (int px : {168, 247, 313, 382})
    for (int y = 75; y <= 79; ++y)
      for (int x = px; x <= px + 10; ++x)
        if ((x + 2 * y) % 4 == 0) dot(x, y, kLightGrey);
  for (int i = 0; i < 90; ++i) {
    int x = rng.range(kSceneX1, kSceneX2), y = rng.range(66, 82);
    hspan(x, x + rng.range(1, 4), y, kSky);
  }
  // A rowing boat and two swans.
  polygon({{96, 76}, {132, 76}, {128, 80}, {100, 80}}, kRed);
  hspan(98, 130, 77, kWhite);
  rect(112, 70, 116, 76, kWhite);
  disc(114, 68, 2, 2.5f, kField);
  kx::line(100, 79, 114, 73, kOlive);
  kx::line(128, 79, 114, 73, kOlive);
  for (int sx : {430, 446}) {
    disc(float(sx), 74, 5, 2.5f, kWhite);
    kx::line(float(sx + 4), 73, float(sx + 5), 68, kWhite);
    dot(sx + 6, 68, kRed);
  }
  // The near bank covers what the arches and ripples left from row 82 down, and gives the willow
  // and railings their ground.
  rect(kSceneX1, 82, kSceneX2, kGround, kGrass);
  willow(40, kGround, 76, 74, rng);
  ironRailings();
  standingFigure(250, kGround, 30, kWhite, kLightGrey, kWhite);
  standingFigure(262, kGround, 28, kDeepBlue, kLightGrey, -1);
  farEnd(BankStyle::StoneWall, 4);
}

void grandstand(Rng& rng) {
  const int x1 = 120, x2 = 356;
  rect(x1, 48, x2, 84, kSideRed);
  // Tiers of seated spectators, thinning towards the back.
  const int shirts[] = {kWhite, kWhite, kWhite, kDeepBlue, kRed, kYellow, kSky, kLightGrey};
  for (int tier = 0; tier < 4; ++tier) {
    int y = 55 + tier * 7;
    hspan(x1 + 2, x2 - 2, y + 5, kLightGrey);
    hspan(x1 + 2, x2 - 2, y + 6, kBlack);
    for (int x = x1 + 4 + rng.range(0, 3); x < x2 - 4; x += rng.range(5, 9)) {
      // The share of empty seats is 50, 40, 30 and 20 per cent from the back tier to the front. A
      // figure is three pixels wide and the step at least 5, so neighbours do not touch.
      if (rng.chance(20 + (3 - tier) * 10)) continue;
      rect(x - 1, y + 2, x + 1, y + 4, shirts[rng.range(0, 7)]);
      dot(x, y + 1, kField);
      dot(x, y, rng.chance(40) ? kWhite : kField);
    }
  }
  // The stand is 236 wide, four times 59, so the fifth post lands exactly on x2. Change the width
  // and the step has to change with it.
  for (int x = x1; x <= x2; x += 59) rect(x, 48, x + 1, 84, kWhite);
  polygon({{float(x1 - 10), 48.5f}, {float(x2 + 10), 48.5f}, {float(x2), 40}, {float(x1), 40}}, kDarkGrey);
  hspan(x1 - 10, x2 + 10, 48, kWhite);
  rect(196, 25, 282, 39, kDarkGrey);
  kx::box(196, 25, 282, 39, kWhite);
  text(204, 25, "RIVERSIDE", kYellow);
  flag(x1 - 2, 22, 40, kRed);
  flag(x2 - 12, 22, 40, kDeepBlue);
}

void grandstandView() {
  Rng rng(402);
  sky(kSceneY1, kGround);
  cloud(80, 30, 60, 14, rng);
  cloud(350, 22, 80, 12, rng);
  hills(kSceneX1, kSceneX2, 64, 14, 1.1f, kLightGrey, kGround);
  treeLine(kSceneX1, kSceneX2, 80, 14, rng);
  poplar(30, 84, 15, 56, rng);
  poplar(58, 84, 17, 64, rng);
  poplar(86, 84, 14, 52, rng);
  broadTree(386, 84, 50, 50, rng);
  grandstand(rng);
  // Hides the foot of the stand and the trees, which end on row 84, and has to come before the
  // willow, which is rooted lower, at kGround.
  rect(kSceneX1, 84, kSceneX2, kGround, kGrass);
  willow(440, kGround, 76, 74, rng);
  ironRailings();
  standingFigure(24, kGround, 30, kWhite, kLightGrey, kWhite);
  farEnd(BankStyle::StoneWall, 4);
}

}  // namespace

// A number outside 1 to 8 draws nothing and reports nothing, so the caller has to check it. A new
// club needs two numbers in a row with the odd one first, as the record's scene_offset accepts
// only odd values.
void drawPlayScene(int n) {
  switch (n) {
    case 1: elmwoodFromTownEnd(); break;
    case 2: elmwoodFromPavilionEnd(); break;
    case 3: harbourInland(); break;
    case 4: harbourSeaward(); break;
    case 5: meadowWindmillEnd(); break;
    case 6: meadowChurchEnd(); break;
    case 7: grandstandView(); break;
    case 8: riverView(); break;
    default: break;
  }
}

}  // namespace scenegen
