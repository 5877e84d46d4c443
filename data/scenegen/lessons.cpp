// The learning scenes: a lesson board above the far bank of the practice
// green, with a few lines of text and a small diagram. Below the board the
// bank, ditch and green are those of a play scene, so each lesson can be
// tried out straight away.
#include <array>
#include <cmath>
#include <string_view>

#include "data/scenegen/farend.h"
#include "data/scenegen/props.h"
#include "data/scenegen/scenes.h"
#include "platform/platform.h"

namespace scenegen {

namespace {

// The hedge takes the rows from here to the bank, 82 to 91, so moving this edge also changes the
// hedge's height.
constexpr int kBoardBottom = 81;
constexpr int kTextX = 12;
constexpr int kBody = kWhite, kKeyWord = kSky, kTitle = kYellow;
// Diagram panel on the right of the board.
constexpr int kDx1 = 334, kDx2 = 464, kDy1 = 18, kDy2 = 76;

// One line of lesson text; words in braces are key names and stand out.
void lessonLine(int row, std::string_view s) {
  // Rows fall at y 30, 42, 54 and 66, under the title at 16. With 8 pixels a character from x 12,
  // 40 characters fit before the diagram panel at 334.
  int x = kTextX, y = 30 + row * 12;
  int colour = kBody;
  for (char c : s) {
    // Braces change the colour and leave x alone, so in "{UP} bowls" the U lands at x 12 and the P
    // at 20. The colour starts afresh on each line, so a key name split over two lines needs its
    // own braces on both.
    if (c == '{') colour = kKeyWord;
    else if (c == '}') colour = kBody;
    else {
      text(x, y, std::string_view(&c, 1), colour);
      x += 8;
    }
  }
}

// Fills the whole board area, so a lesson calls this before it draws its diagram.
void board(std::string_view title, const std::array<std::string_view, 4>& lines) {
  rect(kSceneX1, kSceneY1, kSceneX2, kBoardBottom, kBlack);
  kx::box(kSceneX1, kSceneY1, kSceneX2, kBoardBottom, kDarkGrey);
  kx::box(kSceneX1 + 2, kSceneY1 + 2, kSceneX2 - 2, kBoardBottom - 2, kLightGrey);
  textShadowed(kTextX, 16, title, kTitle, kSideRed);
  for (int i = 0; i < 4; ++i) lessonLine(i, lines[size_t(i)]);
}

void bowl(float x, float y, bool blue) {
  disc(x, y, 4.5f, 3.5f, blue ? kDeepBlue : kRed);
  ring(x, y, 4.5f, 3.5f, blue ? kSky : kYellow);
}

void jack(float x, float y) {
  disc(x, y, 2.5f, 2, kWhite);
}

// The outline goes on last, because the ditch band reaches the green's top and side edges and
// would cover it.
void miniGreen(int x1, int y1, int x2, int y2, bool ditch) {
  rect(x1, y1, x2, y2, kGreen);
  if (ditch) rect(x1, y1, x2, y1 + 6, kFoliage);
  kx::box(float(x1), float(y1), float(x2), float(y2), kLightGrey);
}

// (dx, dy) gives only a direction; its length is divided out. The barbs run 5 back and 3 to either
// side: tip (432, 29) with direction (6, 0) gives ends at (427, 26) and (427, 32). A zero
// direction draws nothing, which avoids dividing by zero.
void arrowHead(float x, float y, float dx, float dy, int a) {
  float len = std::sqrt(dx * dx + dy * dy);
  if (len == 0) return;
  dx /= len, dy /= len;
  kx::line(x, y, x - 5 * dx + 3 * dy, y - 5 * dy - 3 * dx, a);
  kx::line(x, y, x - 5 * dx - 3 * dy, y - 5 * dy + 3 * dx, a);
}

// A biased bowl's course from (x0, y0) to (x1, y1): out wide first, the
// curl growing as it slows. `bulge` > 0 swings out to the right.
void biasedPath(float x0, float y0, float x1, float y1, float bulge, int a, bool dotted) {
  // The sine is zero at both ends, so the course starts and finishes on the given points. The
  // power 1.4 puts the widest point at about t = 0.61 instead of halfway: from (401, 68) to (401,
  // 27) with bulge 26 it is near (427, 43).
  float px = x0, py = y0;
  for (int i = 1; i <= 40; ++i) {
    float t = float(i) / 40;
    float x = x0 + (x1 - x0) * t + bulge * std::sin(3.14159265f * std::pow(t, 1.4f));
    float y = y0 + (y1 - y0) * t;
    if (!dotted || i % 2) kx::line(px, py, x, y, a);
    // The heading comes from the last step, so this must run before px and py move on; afterwards
    // the difference would be zero and no head would appear.
    if (i == 40) arrowHead(x, y, x - px, y - py, a);
    px = x, py = y;
  }
}

void aimLesson() {
  board("LESSON 1: THE AIM OF THE GAME",
        {"Bowl nearer to the white jack than", "your opponent. Each of your bowls",
         "nearer than his best one is a shot.", "{UP} bowls; press a key again to let go."});
  miniGreen(kDx1, kDy1, kDx2, 62, true);
  float jx = 399, jy = 38;
  // The ring passes through the best red bowl at (+17, +12) and encloses just two blue ones, which
  // is the count in the caption. Move a bowl and the ring and caption must follow.
  ring(jx, jy, 24, 17, kWhite);
  bowl(jx - 9, jy + 5, true);
  bowl(jx + 13, jy - 6, true);
  bowl(jx + 17, jy + 12, false);
  bowl(jx - 30, jy - 10, false);
  bowl(jx + 3, jy + 20, true);
  jack(jx, jy);
  text(kDx1 + 14, 63, "BLUE: 2 SHOTS", kSky);
}

void handLesson() {
  board("LESSON 2: FOREHAND AND BACKHAND",
        {"Bowls are biased: they curl as they", "slow. {UP} = forehand, out to the right",
         "curling left; {DOWN} = backhand, out to", "the left. {LEFT}/{RIGHT} arrows aim."});
  miniGreen(kDx1 + 16, kDy1, kDx2 - 16, kDy2, false);
  rect(396, 70, 402, 74, kLightGrey);
  jack(399, 24);
  // The two courses differ in the sign of the bulge, and each shares its colour with the key label
  // on its side.
  biasedPath(401, 68, 401, 27, 26, kYellow, false);
  biasedPath(397, 68, 397, 27, -26, kSky, false);
  text(430, 54, "UP", kYellow);
  text(353, 54, "DN", kSky);
}

// The level is in pixels up from the bottom. For rows 22 to 74 the yellow mark falls at 74 - 20 =
// 54, and a level of 30 fills rows 44 to 73, past the mark.
void weightMeterPicture(int x, int top, int bottom, int level) {
  rect(x, top, x + 8, bottom, kGreen);
  rect(x + 1, bottom - level, x + 7, bottom - 1, kFoliage);
  hspan(x + 1, x + 7, bottom - (bottom - top) * 2 / 5, kYellow);
  kx::box(float(x), float(top), float(x + 8), float(bottom), kLightGrey);
}

void weightLesson() {
  board("LESSON 3: WEIGHT",
        {"Hold the swing longer for more weight", "(the meter at the right). {SPACE} adds",
         "faster. Too light is short; too heavy", "runs into the ditch and is dead."});
  weightMeterPicture(kDx1, kDy1 + 4, kDy2 - 2, 30);
  // This green stops at x 400 to leave room for the labels, whose heights follow the bowls at y
  // 21, 43 and 66.
  miniGreen(kDx1 + 16, kDy1, 400, kDy2, true);
  jack(374, 40);
  bowl(381, 43, true);
  bowl(366, 21, false);
  bowl(372, 66, false);
  text(404, 15, "DITCH", kYellow);
  text(404, 36, "RIGHT", kSky);
  text(404, 60, "SHORT", kWhite);
}

void driveLesson() {
  board("LESSON 4: THE DRIVE",
        {"{ENTER} switches NORMAL and DRIVE. A", "drive is fast and nearly straight: it",
         "scatters the head, to knock away a", "winning bowl or the jack itself."});
  miniGreen(kDx1 + 10, kDy1, kDx2 - 10, kDy2, true);
  thickLine(399, 72, 400, 40, kSky, 2);
  for (int y = 50; y < 70; y += 6) {
    dot(394, y, kWhite);
    dot(406, y + 3, kWhite);
  }
  bowl(400, 36, true);
  // The head flying apart.
  bowl(378, 28, false);
  kx::line(385, 31, 391, 34, kWhite);
  bowl(424, 30, false);
  kx::line(417, 32, 411, 34, kWhite);
  jack(404, 21);
  kx::line(402, 26, 401, 30, kWhite);
  text(kDx1 + 14, 62, "BANG!", kYellow);
}

void toucherLesson() {
  board("LESSON 5: TOUCHERS AND THE DITCH",
        {"A bowl that touches the jack is a", "toucher (white dot on the plan): it",
         "counts even in the ditch. Any other", "bowl that reaches the ditch is dead."});
  miniGreen(kDx1, kDy1 + 8, kDx2, kDy2, true);
  // Deepens the ditch from row 32 to row 34 so that bowls centred on row 30 lie wholly inside it.
  // It starts one pixel in to spare the outline.
  rect(kDx1 + 1, kDy1 + 9, kDx2 - 1, kDy1 + 16, kFoliage);
  jack(372, 30);
  bowl(382, 30, true);
  dot(382, 30, kWhite);
  dot(381, 30, kWhite);
  bowl(436, 30, false);
  kx::line(431, 26, 441, 34, kWhite);
  kx::line(431, 34, 441, 26, kWhite);
  bowl(400, 52, false);
  text(348, 60, "TOUCHER", kSky);
  text(420, 60, "DEAD", kYellow);
  kx::line(372, 60, 380, 36, kSky);
  kx::line(436, 60, 436, 36, kYellow);
}

void jackOutLesson() {
  board("LESSON 6: JACK OUT OF BOUNDS",
        {"A jack knocked over a side string is", "out: the end is void, {N} starts a new",
         "one. Before the first bowl, {J} and {K}", "move the jack left and right."});
  miniGreen(kDx1, kDy1, kDx2, kDy2, true);
  // The strings start just below the ditch band. The jack at x 345 is outside the left one at 360,
  // and its track crosses that string.
  for (int x : {360, 438})
    for (int y = kDy1 + 7; y < kDy2; y += 3) dot(x, y, kWhite);
  bowl(378, 44, true);
  biasedPath(390, 72, 381, 48, 8, kSky, true);
  jack(345, 34);
  kx::line(372, 40, 350, 35, kWhite);
  arrowHead(350, 35, -22, -5, kWhite);
  text(kDx1 + 2, 60, "OUT", kYellow);
  text(400, 22, "J", kSky);
  text(420, 22, "K", kSky);
  arrowHead(398, 29, -6, 0, kSky);
  arrowHead(432, 29, 6, 0, kSky);
}

void windLesson() {
  board("LESSON 7: THE WIND",
        {"The dial at the bottom right shows the", "wind: the needle points the way it",
         "pushes, the arc grows with its force.", "Aim a little into it. {W} = new wind."});
  // The game's wind dial, enlarged.
  float cx = 372, cy = 62;
  rect(kDx1, kDy1, 410, kDy2, kBlack);
  for (float r : {32.0f, 31.0f}) kx::arc(cx, cy, r, kDarkGrey, 0, 3);
  // Drawn after the dark arcs, so that the light one covers the first part of their sweep.
  for (float r : {32.0f, 31.0f, 30.0f}) kx::arc(cx, cy, r, kLightGrey, 0, 1.6f);
  kx::circle(cx, cy, 6, kDarkGrey);
  kx::line(cx, cy, cx - 20, cy - 9, kWhite);
  arrowHead(cx - 20, cy - 9, -20, -9, kWhite);
  miniGreen(414, kDy1, kDx2, kDy2, false);
  // Needle, bulge and arrow all point left, and the bowl ends at x 430, left of the jack at 437.
  // Turn one and the others must turn too.
  biasedPath(444, 72, 430, 26, -3, kSky, true);
  jack(437, 24);
  arrowHead(428, 44, -6, -1, kWhite);
}

void matLesson() {
  board("LESSON 8: MAT, JACK AND BIAS",
        {"Before the first bowl {HOME}/{END} move", "the mat and {PAGE UP}/{DOWN} the jack.",
         "{F5}..{F8} pick your bowls' bias, F5 the", "least, F8 the most. {SHIFT} aims finely."});
  miniGreen(kDx1, kDy1, kDx2, kDy2, false);
  rect(396, 68, 402, 73, kLightGrey);
  jack(399, 24);
  // Indexed by k along with the bulges 10, 19, 28 and 37; the F5 and F8 labels repeat the first
  // and last colours.
  const int colours[] = {kWhite, kSky, kField, kYellow};
  for (int k = 0; k < 4; ++k) biasedPath(401, 67, 400, 28, 10.0f + 9.0f * float(k), colours[k], k % 2 == 1);
  text(kDx1 + 4, 28, "F5", kWhite);
  text(kDx1 + 4, 44, "F8", kYellow);
}

}  // namespace

// Lessons are numbered 80 to 87; another number gives the scenery without a board. The seed
// depends only on n, so a lesson starts from the same random state every time.
void drawLesson(int n) {
  Rng rng(800 + uint32_t(n));
  sky(kSceneY1, kBankTop - 1);
  hedge(kSceneX1, kSceneX2, kBoardBottom + 1, kBankTop - 1, rng);
  switch (n) {
    case 80: aimLesson(); break;
    case 81: handLesson(); break;
    case 82: weightLesson(); break;
    case 83: driveLesson(); break;
    case 84: toucherLesson(); break;
    case 85: jackOutLesson(); break;
    case 86: windLesson(); break;
    case 87: matLesson(); break;
    default: break;
  }
  // Comes last because the corner pegs rise five rows above the bank, to row 87, and the hedge
  // would hide their tops.
  farEnd(BankStyle::WhiteBoards, 1);
}

}  // namespace scenegen
