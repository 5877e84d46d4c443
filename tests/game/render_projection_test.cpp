// The perspective mapping, the view keys and the 4x zoom shift.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/game/fixture.h"

namespace {

RinkObject at(float x, float y) {
  RinkObject o;
  o.x = x;
  o.y = y;
  return o;
}

class Projection : public ::testing::Test {
 protected:
  void SetUp() override { kxtest::freshGame(); }
};

TEST_F(Projection, CentreLineProjectsToColumn237InMatAndHalfWayViews) {
  for (float view : {0.0f, 1.0f}) {
    g.viewMode = view;
    for (float y : {13.0f, 52.0f, 180.0f, 318.0f, 344.0f}) {
      EXPECT_FLOAT_EQ(project(at(560, y)).sx, 237) << "view " << view << " y " << y;
    }
  }
}

TEST_F(Projection, WidthsGrowLinearlyWithYAndWithTheView) {
  // sx - 237 = (y + 600) / 900 * (2.6 v + 2.3) * (x - 560)
  struct Case {
    float view, x, y, sx;
  } cases[] = {
      {0, 630, 300, 237 + 1.0f * 2.3f * 70},
      {0, 490, 300, 237 - 1.0f * 2.3f * 70},
      {1, 600, 150, 237 + (750.0f / 900) * 4.9f * 40},
      {2, 570, 0, 237 + (600.0f / 900) * 7.5f * 10},
  };
  for (const Case& c : cases) {
    g.viewMode = c.view;
    EXPECT_NEAR(project(at(c.x, c.y)).sx, c.sx, 1e-3) << "view " << c.view << " x " << c.x;
  }
}

// The shipped view constants have to fit the pictures: the far edge of the
// green meets the bank, the mat sits at the bottom of the view, bowls are a
// few pixels across at the far end and grow towards the mat.
TEST_F(Projection, ShippedViewConstantsFitTheSceneAndTheZoomViews) {
  g.viewMode = 0;
  EXPECT_NEAR(project(at(560, 13)).sy, 104, 1.5);
  EXPECT_NEAR(project(at(560, 318)).sy, 347, 3);
  const Projected waiting = project(at(560, 344));
  EXPECT_GT(waiting.sy - (9 + 9.8f) * waiting.depthScale, 347)
      << "a waiting bowl's top must stay below the view";
  const float farRadius = 9.8f * project(at(560, 13)).depthScale;
  EXPECT_GE(2 * farRadius, 3) << "a bowl at the far end is a few pixels across";

  // Half-way view: the green starts under the horizon lines at 107-108.
  g.viewMode = 1;
  EXPECT_NEAR(project(at(560, 13)).sy, 109, 1.5);
  EXPECT_GT(project(at(560, 250)).sy, 347);

  // 4x view: the far edge meets the backdrop's last row (S + 98), and a jack
  // near its usual length stays in the middle of the view wherever it lies.
  g.viewMode = 2;
  for (float y : {47.0f, 54.0f, 60.0f}) {
    g.objects[0] = at(560, y);
    g.focusObject = 0;
    g.zoomRecentre = 1;
    updateZoomShift();
    EXPECT_NEAR(project(at(560, 13)).sy, g.zoomShiftY + 99, 1.5) << "jack at " << y;
    EXPECT_NEAR(project(g.objects[0]).sy, 223, 3) << "jack at " << y;
  }
  // Touching bowls (5 units apart) look touching in every view at the jack.
  for (float view : {0.0f, 1.0f, 2.0f}) {
    g.viewMode = view;
    g.zoomShiftX = g.zoomShiftY = 0;
    Projected a = project(at(560, 54)), b = project(at(565, 54));
    EXPECT_NEAR(9.8f * a.depthScale * 2, b.sx - a.sx, 0.15f * (b.sx - a.sx)) << "view " << view;
  }
}

TEST_F(Projection, ViewKeysSetModeFollowAndRestartTheBand) {
  struct Case {
    int key;
    float viewMode, followBowl;
  } cases[] = {{1, 0, 0}, {2, 1, 0}, {3, 2, 0}, {4, 2, 1}, {1, 0, 0}};
  for (const Case& c : cases) {
    g.redrawRow = 38;
    g.zoomRecentre = 0;
    selectView(c.key);
    EXPECT_EQ(g.viewMode, c.viewMode) << "key " << c.key;
    EXPECT_EQ(g.followBowl, c.followBowl) << "key " << c.key;
    EXPECT_EQ(g.redrawRow, 5000) << "key " << c.key;
    EXPECT_EQ(g.zoomRecentre, 1) << "key " << c.key;
  }
}

TEST_F(Projection, ZoomShiftCentresOnTheFocusAndHoldsNearTheDitch) {
  struct Case {
    float focusY, shiftY, recentreAfter;
  } cases[] = {
      {52, 4.2f * 2, 1},   // 52 >= 47: recomputed, the flag stays set
      {47, 4.2f * 7, 1},
      {46.9f, 22, 0},
      {40, 22, 0},
  };
  for (const Case& c : cases) {
    selectView(3);
    g.objects[0] = at(550, c.focusY);
    g.focusObject = 0;
    updateZoomShift();
    EXPECT_NEAR(g.zoomShiftY, c.shiftY, 1e-4) << "focus y " << c.focusY;
    EXPECT_FLOAT_EQ(g.zoomShiftX, 10 * 5.49f) << "focus y " << c.focusY;
    EXPECT_EQ(g.zoomRecentre, c.recentreAfter) << "focus y " << c.focusY;
  }
}

TEST_F(Projection, ZoomStandsStillWhileTheJackIsDrivenAndClearsOutsideTheZoom) {
  selectView(3);
  g.objects[0] = at(560, 40);
  updateZoomShift();  // re-centred: the flag is cleared
  ASSERT_EQ(g.zoomRecentre, 0);
  const float heldX = g.zoomShiftX, heldY = g.zoomShiftY;
  g.objects[0] = at(590, 20);
  g.objects[0].speed = 3;
  updateZoomShift();
  EXPECT_EQ(g.zoomShiftX, heldX);
  EXPECT_EQ(g.zoomShiftY, heldY);
  g.objects[0].speed = 0.1f;  // at rest again: re-centres on where it stopped
  updateZoomShift();
  EXPECT_FLOAT_EQ(g.zoomShiftX, -30 * 5.49f);

  // The followed bowl is tracked even while the jack moves.
  selectView(4);
  g.objects[0].speed = 3;
  g.objects[3] = at(570, 120);
  g.focusObject = 3;
  g.zoomRecentre = 0;
  updateZoomShift();
  const Projected followed = project(g.objects[3]);
  EXPECT_NEAR(followed.sx, 237, 0.01f);
  EXPECT_NEAR(followed.sy, 223.4f, 0.5f) << "where the jack view shows the head";

  selectView(1);
  updateZoomShift();
  EXPECT_EQ(g.zoomShiftX, 0);
  EXPECT_EQ(g.zoomShiftY, 0);
}

// Bowls are drawn to the scale of the rink: the radius of the drawing,
// measured in rink units at its own depth, is the 2.5 of the collision rules.
TEST_F(Projection, BowlsKeepTheRinksScaleAtEveryDepth) {
  for (float view : {0.0f, 1.0f, 2.0f}) {
    for (float y = 13; y <= 318; y += 5) {
      g.viewMode = view;
      g.zoomShiftX = g.zoomShiftY = 0;
      const Projected a = project(at(560, y)), b = project(at(561, y));
      const float radius = 9.8f * a.depthScale / (b.sx - a.sx);
      EXPECT_NEAR(radius, 2.5f, 0.25f * 2.5f) << "view " << view << " y " << y;
    }
  }
}

// View 4 keeps the bowl in sight from the moment it leaves the mat until it
// stops, and shows the jack as the bowl arrives at the head.
TEST_F(Projection, TheFollowViewKeepsItsBowlInSightFromTheMat) {
  selectView(4);
  g.objects[0] = at(563, 52);
  g.focusObject = 3;
  for (float y = 302; y >= 13; y -= 1) {
    g.objects[3] = at(560 + 0.1f * (302 - y), y);
    updateZoomShift();
    const Projected p = project(g.objects[3]);
    EXPECT_GE(p.sy, 99) << "y " << y;
    EXPECT_LE(p.sy, 347) << "y " << y;
    EXPECT_GE(p.sx, 2) << "y " << y;
    EXPECT_LE(p.sx, 472) << "y " << y;
    if (y <= 70) {
      const Projected jack = project(g.objects[0]);
      EXPECT_TRUE(jack.sy >= 99 && jack.sy <= 347 && jack.sx >= 2 && jack.sx <= 472) << "jack, bowl at y " << y;
    }
  }
}

// An object in the ditch is drawn 37 rows higher; its shadow is not moved.
TEST_F(Projection, DitchObjectIsLiftedBy37RowsButNotItsShadow) {
  for (int p : {1, 0}) {
    kx::screen(p, 0);
    kx::cls();
  }
  kx::screen(1, 0);
  g.viewMode = 1;  // no bank edge copy in the zoom views
  for (int i = 0; i <= 9; ++i) g.drawOrder[i] = static_cast<float>(i);
  for (int i = 1; i <= 8; ++i) g.objects[i] = at(0, 2000);  // far off the screen
  g.objects[0] = at(560, 12);
  g.objects[0].colour = 15;
  g.playDirection = 1;
  kx::fillBox(0, 0, 639, 349, 2);
  drawShadows();
  drawObjects();
  const Projected p = project(g.objects[0]);
  const int shadowRow = static_cast<int>(std::nearbyint(p.sy));
  EXPECT_EQ(kx::point(238, shadowRow), 13) << "shadow at the projected point";
  const float r = 1.46f * p.depthScale;
  const int jackRow = static_cast<int>(std::nearbyint(p.sy - 37 - 2 * r));
  EXPECT_EQ(kx::point(237, jackRow), 15) << "jack 37 rows above it";
  int whiteBelow = 0;
  for (int y = jackRow + 8; y < 350; ++y) whiteBelow += kx::point(237, y) == 15;
  EXPECT_EQ(whiteBelow, 0);
}

TEST_F(Projection, ZoomLabelNamesTheMagnification) {
  for (int p : {1, 0}) {
    kx::screen(p, 0);
    kx::cls();
  }
  kx::screen(1, 0);
  struct Case {
    float view;
    const char* text;
  } cases[] = {{1, " 2 x "}, {2, " 4 x "}};
  for (const Case& c : cases) {
    g.viewMode = c.view;
    printZoomLabel();
    std::string shown;
    for (int col = 3; col < 8; ++col) {
      int ch = kx::screenChar(24, col);
      shown += static_cast<char>(ch == 0 ? ' ' : ch);
    }
    EXPECT_EQ(shown, c.text);
  }
}

}  // namespace
