// Bowls, jack and shadows in the 3-D view: outline aspect, rings, colours,
// light and shadow sides, draw order, the refresh-window lead and the bank
// edge over bowls in the ditch.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/game/render_fixture.h"

namespace {

// Halves go to the even neighbour in the default rounding mode, so 2.5 gives 2 and 3.5 gives 4.
int round(float v) { return static_cast<int>(std::nearbyint(v)); }

// Both corners are inside the rectangle, and one whose corners are swapped counts 0. Reads
// whichever page is active, which the fixture below makes page 1.
int countAttr(int x1, int y1, int x2, int y2, int attr) {
  int n = 0;
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x) n += kx::point(x, y) == attr;
  return n;
}

// Mean column of the pixels of one attribute in a rectangle.
float meanColumn(int x1, int y1, int x2, int y2, int attr) {
  float sum = 0;
  int n = 0;
  for (int y = y1; y <= y2; ++y)
    for (int x = x1; x <= x2; ++x)
      if (kx::point(x, y) == attr) sum += x, ++n;
  // No column is negative, so -1 tells "nothing found" from a real mean at column 0.
  return n ? sum / n : -1;
}

// Each test starts on work page 1 with a plain ground and all nine objects parked out of view. A
// test needing a second clean picture calls SetUp again, then sets its view mode and other
// settings anew, since the whole game is started fresh.
class Bowls : public kxtest::RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    kx::screen(1, 0);
    // Attribute 2 is the untouched ground: a pixel still holding it was not painted by the shadow
    // or object passes.
    kx::fillBox(0, 0, 639, 349, 2);
    kxtest::drawInListOrder();
    for (int i = 0; i <= 8; ++i) {
      g.objects[i] = RinkObject{};
      g.objects[i].biased = i == 0 ? 0 : 1;
      g.objects[i].colour = i == 0 ? 15 : 1;
      g.objects[i].y = 3000;  // off the screen unless a test places it
    }
    g.playDirection = 1;
    g.colouredBowls = 0;
  }
  // Both headings are set alike, so the object is not in the middle of a turn. The reference
  // returned lets a test change one more field in the same statement.
  RinkObject& place(int i, float x, float y, float heading = 90, float speed = 0) {
    RinkObject& o = g.objects[i];
    o.x = x;
    o.y = y;
    o.heading = o.prevHeading = heading;
    o.speed = speed;
    return o;
  }
  // Shadows go first so that the bodies cover them where the two overlap.
  void draw() {
    drawShadows();
    drawObjects();
  }
};

TEST_F(Bowls, OutlineAspectFoldsTheHeadingIntoAQuarterTurn) {
  // The aspect is 0.92 + 0.0025 * (folded + 1): folded 0 gives 0.9225 and folded 90 gives 1.1475.
  // Folding mirrors the heading about the axes, so 135 becomes 180 - 135 = 45, and -10 and 370
  // both become 10. The heading is rounded to a whole degree, so 89.6 counts as 90.
  EXPECT_FLOAT_EQ(g.headingAspect[0], 0.9225f);
  EXPECT_FLOAT_EQ(g.headingAspect[90], 1.1475f);
  struct Case {
    float heading;
    int folded;
  } cases[] = {{90, 90}, {270, 90}, {180, 0}, {360, 0}, {0, 0}, {45, 45}, {135, 45},
               {225, 45}, {315, 45}, {-10, 10}, {370, 10}, {89.6f, 90}, {0.4f, 0}, {1, 1}};
  for (const Case& c : cases) {
    EXPECT_FLOAT_EQ(outlineAspect(c.heading), 0.92f + 0.0025f * (c.folded + 1)) << "heading " << c.heading;
  }
}

TEST_F(Bowls, RingsVanishWhenRunningStraightAndTurnWithTheHeading) {
  g.viewMode = 2;  // large enough to tell the faces apart
  struct Case {
    float heading;
    // -1 none, 0 centred, 1 left of the centre, 2 right of it: the face
    // turned to the viewer (heading 0 rolls to the left, 90 up the rink)
    int rings;
  } cases[] = {{90, -1}, {270, -1}, {0, 0}, {180, 0}, {45, 1}, {135, 2}, {225, 1}, {315, 2}};
  for (const Case& c : cases) {
    // A clean page for each heading, or the rings of the bowl before would be counted too.
    SetUp();
    g.viewMode = 2;
    place(1, 560, 54, c.heading);
    draw();
    const Projected p = project(g.objects[1]);
    // The projected point lies on the ground; the body's centre is 9 units above it and the box
    // reaches 12 units each way, all scaled by depth.
    const int cx = round(p.sx), cy = round(p.sy - 9 * p.depthScale), r = round(12 * p.depthScale);
    const int ringPixels = countAttr(cx - r, cy - r, cx + r, cy + r, 9) +
                           countAttr(cx - r, cy - r, cx + r, cy + r, 11);
    if (c.rings < 0) {
      EXPECT_EQ(ringPixels, 0) << "heading " << c.heading;
      continue;
    }
    // Attributes 9 and 11 together must show a real ring before the mean column of 11 is used to
    // judge its side.
    ASSERT_GT(ringPixels, 10) << "heading " << c.heading;
    const float mean = meanColumn(cx - r, cy - r, cx + r, cy + r, 11);
    if (c.rings == 0) {
      EXPECT_NEAR(mean, cx, 2) << "heading " << c.heading;
    }
    if (c.rings == 1) {
      EXPECT_LT(mean, cx - 3) << "heading " << c.heading;
    }
    if (c.rings == 2) {
      EXPECT_GT(mean, cx + 3) << "heading " << c.heading;
    }
  }
}

TEST_F(Bowls, BodyIsBlackOrInTheSideColourByTheBowlColourMode) {
  g.viewMode = 1;
  for (float mode : {0.0f, 1.0f}) {
    SetUp();
    g.viewMode = 1;
    g.colouredBowls = mode;
    place(1, 560, 100, 90).colour = 4;
    draw();
    const Projected p = project(g.objects[1]);
    // Mode 1 paints the body in the bowl's own colour, here 4; mode 0 ignores that colour and
    // gives 3.
    EXPECT_EQ(kx::point(p.sx, p.sy - 9 * p.depthScale), mode == 1 ? 4 : 3) << "mode " << mode;
  }
}

TEST_F(Bowls, ShadowFallsAwayFromTheLightAndTheHighlightFacesIt) {
  g.viewMode = 1;
  for (float dir : {1.0f, -1.0f}) {
    SetUp();
    g.viewMode = 1;
    g.playDirection = dir;
    place(1, 560, 150, 90);
    draw();
    const Projected p = project(g.objects[1]);
    const float s = p.depthScale;
    const float row = p.sy - 3 * s;
    // Mirrored samples 14 scaled units either side of the bowl: with direction 1 the right one is
    // shadow and the left one bare ground, with -1 the reverse.
    EXPECT_EQ(kx::point(p.sx + dir * 14 * s, row), 13) << "shadow on the far side, direction " << dir;
    EXPECT_EQ(kx::point(p.sx - dir * 14 * s, row), 2) << "no shadow towards the light, direction " << dir;
    // a bowl at rest carries its highlight one row low
    const float gx = p.sx - 5 * dir * s, gy = p.sy - 9 * s - 7 * s + 1;
    EXPECT_EQ(kx::point(gx, gy), 15) << "direction " << dir;
    EXPECT_EQ(kx::point(gx, gy - 1), 3) << "above the highlight is the body";
  }
}

TEST_F(Bowls, BowlNearTheFarEndCastsNoShadow) {
  g.viewMode = 2;
  g.zoomShiftY = 22;
  // Rows 18 and 19 bracket the limit: with the same view and shift, the first leaves no shadow
  // pixel and the second leaves some.
  place(1, 560, 18, 90);
  draw();
  const Projected p = project(g.objects[1]);
  EXPECT_EQ(countAttr(round(p.sx) - 40, round(p.sy) - 30, round(p.sx) + 40, round(p.sy) + 10, 13), 0);
  SetUp();
  g.viewMode = 2;
  g.zoomShiftY = 22;
  place(1, 560, 19, 90);
  draw();
  EXPECT_GT(countAttr(round(p.sx) - 40, round(p.sy) - 30, round(p.sx) + 40, round(p.sy) + 10, 13), 0);
}

TEST_F(Bowls, DrawOrderListDecidesWhoIsOnTop) {
  g.viewMode = 1;
  place(0, 560, 100);
  place(1, 560, 100, 90);
  draw();
  const Projected p = project(g.objects[0]);
  // A point just above the ground that both the jack and the bowl cover, so its colour names the
  // one painted last.
  const float jackY = p.sy - 2 * 1.46f * p.depthScale;
  EXPECT_EQ(kx::point(p.sx, jackY), 15) << "jack in entry 0 is painted last";

  SetUp();
  g.viewMode = 1;
  place(0, 560, 100);
  place(1, 560, 100, 90);
  // Swapping entries 0 and 8 keeps every object in the list exactly once. Painting runs from entry
  // 8 down to 0, so the jack now goes under the bowl.
  g.drawOrder[8] = 0;
  g.drawOrder[0] = 8;
  draw();
  EXPECT_EQ(kx::point(p.sx, jackY), 3) << "jack in entry 8 is painted first, under the bowl";
}

TEST_F(Bowls, RefreshWindowFollowsTheFastObjectNearestTheFarEnd) {
  g.viewMode = 0;
  place(0, 560, 52);
  place(2, 560, 100, 90, 1.1f);  // exactly 1.1 does not lead
  place(3, 600, 150, 90, 2);
  place(4, 520, 200, 90, 5);
  // 850 lies beyond every placed object, so any fast one can take the lead. Object 3 at y 150
  // beats object 4 at 200, while object 2 at 100 would win if its speed counted.
  g.windowLeadY = 850;
  draw();
  EXPECT_EQ(g.windowLeadY, 150);
  EXPECT_FLOAT_EQ(g.windowCX, project(g.objects[3]).sx);
  EXPECT_FLOAT_EQ(g.windowCY, project(g.objects[3]).sy);
  EXPECT_FLOAT_EQ(g.windowL, 9 * project(g.objects[3]).depthScale);

  // With nothing above 1.1 the lead value stays as set and the window centres on the jack instead.
  g.objects[3].speed = 0;
  g.objects[4].speed = 0;
  g.windowLeadY = 850;
  draw();
  EXPECT_EQ(g.windowLeadY, 850);
  EXPECT_FLOAT_EQ(g.windowCX, project(g.objects[0]).sx);
  EXPECT_FLOAT_EQ(g.windowCY, project(g.objects[0]).sy);
}

TEST_F(Bowls, BankEdgeGoesBackOverABowlInTheDitchAndShowsTheAimGuide) {
  g.viewMode = 0;
  g.set.auto_speed_set = 14;
  g.edgeStrip.w = 471;
  g.edgeStrip.h = 6;
  // Each strip holds width times height pixels of a single attribute, so a 6 read back from the
  // page can be recognised as the edge strip.
  g.edgeStrip.px.assign(471 * 6, 6);
  g.bankStrip.w = 471;
  g.bankStrip.h = 28;
  g.bankStrip.px.assign(471 * 28, 2);
  g.aimAngle = 90;
  drawBackground();
  drawBackgroundViews();
  place(0, 560, 52);
  place(5, 600, 12, 90);  // in the ditch, painted first (entry 8 holds it)
  g.drawOrder[8] = 5;
  g.drawOrder[5] = 8;
  draw();
  EXPECT_EQ(g.edgeRestorePending, 0);
  EXPECT_EQ(kx::point(30, 101), 6) << "the edge strip is back at the top of the view";
  const Projected p = project(g.objects[5]);
  EXPECT_GT(countAttr(round(p.sx) - 8, 97, round(p.sx) + 8, 104, 3), 3) << "the ditch bowl shows above the bank";
  EXPECT_GT(countAttr(225, 100, 250, 103, 10), 4) << "the mat view's aim guide";
}

// Headings far outside a turn and bowls far off the rink still leave the
// rest of the pass to draw: the jack, painted last, is there.
TEST_F(Bowls, OddHeadingsAndPositionsLeaveThePassWhole) {
  // Speed 2 is above the 1.1 limit, so these bowls also go through the choice of window leader.
  g.viewMode = 1;
  float headings[] = {-720, -180, -7.5f, 395, 400, 1e6f, -1e6f};
  for (int i = 1; i <= 7; ++i) place(i, 500 + 8 * i, 120 + 10 * i, headings[i - 1], 2);
  place(8, 900, -60, 90, 3);
  place(0, 560, 100);
  draw();
  const Projected p = project(g.objects[0]);
  // The jack is in entry 0, so its pixel appears only if the pass got through entries 8 to 1
  // first.
  EXPECT_EQ(kx::point(p.sx, p.sy - 2 * 1.46f * p.depthScale), 15);
}

}  // namespace
