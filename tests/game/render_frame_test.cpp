// Frame composition: the refresh window, the redraw band, what reaches the
// visible page, and the speed read-out.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "tests/game/render_fixture.h"

namespace {

std::vector<uint8_t> viewPixels(int page) {
  const int was = kx::activePage();
  kx::screen(page, 0);
  kx::Block b;
  kx::getBlock(2, 99, 472, 346, b);
  kx::screen(was, 0);
  return b.px;
}

class Frame : public kxtest::RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    kxtest::drawInListOrder();
    RinkObject& jack = g.objects[0];
    jack = RinkObject{};
    jack.colour = 15;
    jack.x = 560;
    jack.y = 52;
    jack.live = 1;
    for (int b = 1; b <= 8; ++b) {
      RinkObject& o = g.objects[b];
      o = RinkObject{};
      o.biased = 1;
      o.colour = b % 2 ? 4 : 1;
      o.x = 515 + 10 * b;
      o.y = 344;
      o.speed = -50;
      o.heading = o.prevHeading = 30.0f * b;
      o.live = -1;
    }
    g.playDirection = 1;
    g.visiblePage = 0;
    g.speedReadoutAge = 8;
  }
  void level(float s) {
    g.set.auto_speed_set = s;
    applySpeedLevel();
    g.speedReadoutAge = 8;
  }
  void lead(float cx, float cy, float L, float shape) {
    g.windowCX = cx;
    g.windowCY = cy;
    g.windowL = L;
    g.windowShape = shape;
    g.followBowl = shape == 1 ? 1 : 0;
  }
};

TEST_F(Frame, RefreshWindowBySpeedLevelShapeAndPlace) {
  struct Case {
    float level, cx, cy, shape, dir;
    float x1, y1, x2, y2;
  } cases[] = {
      // M = 5: at least 42 wide (M < 50), 0.5 + 2.12 L above, 5 below
      {0, 237, 200, 0, 1, 222, 191.02f, 264, 205},
      // M = 47, still a minimum width of 394.8
      {14, 237, 200, 0, 1, 45.6f, 186.82f, 440.4f, 247},
      // M = 104: as wide as the view
      {33, 237, 200, 0, 1, 2, 181.12f, 472, 304},
      // against the right edge M = 47 slides to keep its width...
      {14, 460, 200, 0, 1, 77.2f, 186.82f, 472, 247},
      // ...and against the bottom it rises to keep its height
      {14, 237, 340, 0, 1, 45.6f, 296.22f, 440.4f, 347},
      // the other end of the green shifts it the other way
      {0, 237, 200, 0, -1, 210, 191.02f, 252, 205},
      // zoom views reach twice as far below
      {14, 237, 200, 2, 1, 45.6f, 182.12f, 440.4f, 294},
      // following a bowl: always the whole view
      {14, 237, 200, 1, 1, 2, 99, 472, 347},
      {33, 30, 120, 1, 1, 2, 99, 472, 347},
  };
  for (const Case& c : cases) {
    level(c.level);
    g.playDirection = c.dir;
    lead(c.cx, c.cy, 4, c.shape);
    placeRefreshWindow();
    const std::string at = "level " + std::to_string(c.level) + " cx " + std::to_string(c.cx) +
                           " cy " + std::to_string(c.cy) + " shape " + std::to_string(c.shape);
    EXPECT_NEAR(g.winX1, c.x1, 1e-3) << at;
    EXPECT_NEAR(g.winY1, c.y1, 1e-3) << at;
    EXPECT_NEAR(g.winX2, c.x2, 1e-3) << at;
    EXPECT_NEAR(g.winY2, c.y2, 1e-3) << at;
  }
}

TEST_F(Frame, WindowOfFiftyOrMoreShrinksAtTheEdgeInsteadOfSliding) {
  g.set.graphics_memory = 50;
  lead(460, 200, 4, 0);
  placeRefreshWindow();
  EXPECT_NEAR(g.winX1, 460 - 210 + 6, 1e-3);
  EXPECT_EQ(g.winX2, 472);
}

TEST_F(Frame, WindowIsNeverEmptyOrOutsideTheView) {
  level(33);
  const float far = 1e6f;
  for (float cx : {-far, -300.0f, 2.0f, 237.0f, 472.0f, 900.0f, far})
    for (float cy : {-far, 0.0f, 99.0f, 347.0f, 600.0f, far})
      for (float shape : {0.0f, 1.0f, 2.0f}) {
        lead(cx, cy, 10, shape);
        placeRefreshWindow();
        EXPECT_GE(g.winX1, 2);
        EXPECT_LE(g.winX2, 472);
        EXPECT_LE(g.winX1, g.winX2);
        EXPECT_GE(g.winY1, 99);
        EXPECT_LE(g.winY2, 347);
        EXPECT_LE(g.winY1, g.winY2);
      }
}

TEST_F(Frame, BandSweepsTheViewAndRestartsOnANewBandHeight) {
  struct Case {
    float draw;
    int bands;
  } cases[] = {{19, 13}, {17, 14}, {2, 123}, {1, 247}};
  for (const Case& c : cases) {
    g.set.graphics_draw = c.draw;
    restartBand();
    std::vector<float> offsets;
    do {
      advanceBand();
      offsets.push_back(g.redrawRow);
    } while (offsets.size() < 2 || g.redrawRow != 0);
    offsets.pop_back();
    ASSERT_EQ(static_cast<int>(offsets.size()), c.bands) << "G " << c.draw;
    for (size_t i = 0; i < offsets.size(); ++i) EXPECT_EQ(offsets[i], c.draw * i) << "G " << c.draw;
    EXPECT_LE(offsets.back() + c.draw, 247) << "row 347 stays out of every band";
  }
  // A new height from the settings editor starts the sweep at the top.
  g.set.graphics_draw = 19;
  restartBand();
  for (int i = 0; i < 5; ++i) advanceBand();
  ASSERT_EQ(g.redrawRow, 76);
  g.set.graphics_draw = 10;
  advanceBand();
  EXPECT_EQ(g.redrawRow, 0);
  advanceBand();
  EXPECT_EQ(g.redrawRow, 10);
  // A band height beyond the settings' range (a damaged settings file)
  // sweeps like the largest one.
  g.set.graphics_draw = 400;
  advanceBand();
  EXPECT_EQ(g.redrawRow, 0);
  advanceBand();
  EXPECT_EQ(g.redrawRow, 19);
}

TEST_F(Frame, FollowingABowlCopiesTheWholeViewAndHoldsTheBand) {
  level(14);
  selectView(4);
  g.lastDelivered = 1;
  g.focusObject = 1;
  g.objects[1].y = 150;
  g.objects[1].x = 560;
  g.objects[1].speed = 4;
  restartBand();
  g.redrawRow = 38;
  renderFrame();
  EXPECT_EQ(g.redrawRow, 38);
  EXPECT_EQ(g.winX1, 2);
  EXPECT_EQ(g.winY1, 99);
  EXPECT_EQ(g.winX2, 472);
  EXPECT_EQ(g.winY2, 347);
  EXPECT_EQ(viewPixels(0), viewPixels(1));
}

// Once a whole sweep has passed with nothing moving, the visible 3-D view is
// exactly the work page's: no trail of a bowl that rolled through, no
// flicker left behind.
TEST_F(Frame, AfterASweepTheVisibleViewIsTheFrameLeavingNoTrails) {
  for (float view : {0.0f, 1.0f, 2.0f}) {
    SetUp();
    level(14);
    selectView(static_cast<int>(view) + 1);
    g.focusObject = 0;
    RinkObject& b = g.objects[1];
    b.y = 300, b.x = 540, b.speed = 6, b.live = 1;
    for (int pass = 0; pass < 60; ++pass) {
      b.y -= 4;
      b.x += 0.3f;
      renderFrame();
    }
    b.speed = 0;
    for (int pass = 0; pass < 14; ++pass) renderFrame();
    const std::vector<uint8_t> shown = viewPixels(0), work = viewPixels(1);
    ASSERT_EQ(shown.size(), work.size());
    int diff = 0;
    for (size_t i = 0; i < shown.size(); ++i) diff += shown[i] != work[i];
    EXPECT_EQ(diff, 0) << "view " << view;
    EXPECT_EQ(kx::activePage(), 0) << "the rest of the game draws on page 0";
  }
}

TEST_F(Frame, FrameLineOfTheZoomViewsAndItsRemovalInTheMatView) {
  level(14);
  selectView(2);
  renderFrame();
  EXPECT_EQ(kx::point(2, 200), 15);
  EXPECT_EQ(kx::point(472, 200), 15);
  EXPECT_EQ(kx::point(300, 347), 15);
  selectView(1);
  renderFrame();
  EXPECT_EQ(kx::point(300, 347), 2) << "bottom edge removed at once";
}

TEST_F(Frame, SpeedReadoutIsShownAfterASpeedKeyAndClearsTheStatusText) {
  level(14);
  g.statusText = "Your bowl...";
  g.speedReadoutAge = 1;
  renderFrame();
  EXPECT_TRUE(g.statusText.empty());
  std::string row;
  for (int col = 3; col <= 22; ++col) {
    int ch = kx::screenCharOnPage(1, 9, col);
    row += static_cast<char>(ch == 0 ? ' ' : ch);
  }
  EXPECT_EQ(row, "[ 14 ] C19 B47 A0   ");
  g.speedReadoutAge = 8;
  kx::screen(1, 0);
  kx::cls();
  kx::screen(0, 0);
  renderFrame();
  EXPECT_EQ(kx::screenCharOnPage(1, 9, 3), 0);
}

TEST_F(Frame, WeightMeterIsRedrawnOnTheWorkPageWhenMarked) {
  level(14);
  g.weight = 80;
  g.meterRedraw = 1;
  renderFrame();
  EXPECT_EQ(g.meterRedraw, 0);
  kx::screen(1, 0);
  EXPECT_EQ(kx::point(462, 341 - 2.8f * 30), 13);
  EXPECT_EQ(kx::point(462, 150), 2);
  kx::screen(0, 0);
}

// From the release until the next swing nobody marks the meter: it is on
// every work page all the same, so no window or band sweeps it away and the
// weight just bowled stays in sight on the visible page.
TEST_F(Frame, WeightMeterOutlivesEverySweep) {
  level(14);
  g.weight = 45;
  g.lastWeight = 80;
  g.meterRedraw = 1;
  renderFrame();
  for (int frame = 0; frame < 3 * 13; ++frame) renderFrame();  // three sweeps, unmarked
  EXPECT_EQ(kx::point(457, 341 - 2.8f * 35), 7) << "the last weight's outline";
  EXPECT_EQ(kx::point(462, 341 - 2.8f * 22), 14) << "the reference line";
  EXPECT_EQ(kx::point(462, 300), 2);
}

}  // namespace
