// Scene capture, the frame background of each view, the aim guide and the
// season palettes.
#include <gtest/gtest.h>

#include <vector>

#include "tests/game/render_fixture.h"

namespace {

// Checks what captureScene cuts out of a loaded picture, what the background functions paint from
// those pieces in each view, and which colours a season sets. Drawing tests select page 1 and fill
// the strips or the backdrop colour by hand, so they do not depend on a capture. In the zoom views
// drawBackground runs first and drawBackgroundViews second, and the pixels are read after both.
// The page helper copies a whole page for comparison and leaves that page selected.
std::vector<uint8_t> page(int p) {
  kx::screen(p, 0);
  kx::Block b;
  kx::getBlock(0, 0, 639, 349, b);
  return b.px;
}

using Scenery = kxtest::RenderTest;

TEST_F(Scenery, SceneLoadCapturesBackdropColourAndBothStrips) {
  // A picture whose rows tell where they came from.
  for (int y = 90; y <= 140; ++y) kx::line(0, y, 639, y, y % 16);
  // Row 102 is painted in 102 % 16 = 6, so a 5 can come from this one pixel only.
  kx::pset(77, 102, 5);
  captureScene(false);
  EXPECT_EQ(g.backdropColour, 5);
  ASSERT_EQ(g.bankStrip.w, 471);
  ASSERT_EQ(g.bankStrip.h, 28);
  ASSERT_EQ(g.edgeStrip.w, 471);
  ASSERT_EQ(g.edgeStrip.h, 6);
  EXPECT_EQ(g.bankStrip.px[0], 104 % 16);
  // Index 27 * 471 starts the last of 28 rows, row 131, whose colour is 131 % 16 = 3. The edge
  // strip ends on row 104, where the bank strip begins, so both hold that row.
  EXPECT_EQ(g.bankStrip.px[27 * 471], 131 % 16);
  EXPECT_EQ(g.edgeStrip.px[0], 99 % 16);
  EXPECT_EQ(g.edgeStrip.px[5 * 471 + 470], 104 % 16);
}

TEST_F(Scenery, PanelPictureGivesTheIconsAndThePlanHeader) {
  kx::fillBox(283, 162, 299, 170, 5);
  kx::fillBox(283, 171, 299, 179, 6);
  kx::fillBox(483, 0, 637, 15, 9);
  captureScene(true);
  EXPECT_EQ(g.twoPlayerIcon.w, 17);
  EXPECT_EQ(g.twoPlayerIcon.h, 10);
  EXPECT_EQ(g.twoPlayerIcon.px[0], 5);
  // The first icon takes rows 162 to 171 and the second 171 to 179. The last row of the first is
  // therefore already in the second one's colour.
  EXPECT_EQ(g.twoPlayerIcon.px.back(), 6) << "the two icons share row 171";
  EXPECT_EQ(g.vsPcIcon.h, 9);
  EXPECT_EQ(g.vsPcIcon.px[0], 6);
  EXPECT_EQ(g.planHeader.w, 155);
  EXPECT_EQ(g.planHeader.h, 16);
  EXPECT_EQ(g.planHeader.px[0], 9);
}

TEST_F(Scenery, MatViewPastesTheBankAndParksTheEdge) {
  g.bankStrip = {471, 28, std::vector<uint8_t>(471 * 28, 5)};
  g.edgeStrip = {471, 6, std::vector<uint8_t>(471 * 6, 6)};
  kx::screen(1, 0);
  g.viewMode = 0;
  g.set.auto_speed_set = 14;
  drawBackground();
  EXPECT_EQ(kx::point(100, 104), 5);
  EXPECT_EQ(kx::point(100, 131), 5);
  EXPECT_EQ(kx::point(100, 132), 2);
  // The edge strip is put at rows 60 to 65, above the visible view, which starts at row 91, and
  // the pending flag is set along with it.
  EXPECT_EQ(kx::point(100, 60), 6);
  EXPECT_EQ(kx::point(100, 65), 6);
  EXPECT_EQ(kx::point(100, 350 - 1), 2);
  EXPECT_EQ(g.edgeRestorePending, 1);

  // Speed level 0: plain green and the 12-row centre peg.
  g.set.auto_speed_set = 0;
  drawBackground();
  EXPECT_EQ(kx::point(100, 110), 2);
  EXPECT_EQ(kx::point(237, 111), 7);
  EXPECT_EQ(kx::point(237, 122), 7);
  EXPECT_EQ(kx::point(237, 123), 2);
}

TEST_F(Scenery, FourTimesViewDrawsItsBackdropAboveTheGreen) {
  g.backdropColour = 9;
  kx::screen(1, 0);
  g.viewMode = 2;
  g.zoomShiftX = 0;
  g.zoomShiftY = 22;
  drawBackground();
  drawBackgroundViews();
  // The bands move with zoomShiftY. At 22 the backdrop ends on 22 + 90 = 112, colour 3 on 22 + 96
  // = 118 and colour 13 on 22 + 98 = 120; the green starts on the next row.
  for (int y = 99; y <= 112; ++y) EXPECT_EQ(kx::point(50, y), 9) << "row " << y;
  for (int y = 113; y <= 118; ++y) EXPECT_EQ(kx::point(50, y), 3) << "row " << y;
  for (int y = 119; y <= 120; ++y) EXPECT_EQ(kx::point(50, y), 13) << "row " << y;
  EXPECT_EQ(kx::point(50, 121), 2);
  EXPECT_EQ(kx::point(237, 22 + 170), 7) << "centre peg";
  EXPECT_EQ(kx::point(233, 22 + 207), 7);
}

TEST_F(Scenery, HalfWayViewDrawsItsHorizonLines) {
  g.backdropColour = 9;
  kx::screen(1, 0);
  g.viewMode = 1;
  drawBackground();
  drawBackgroundViews();
  EXPECT_EQ(kx::point(50, 100), 9);
  EXPECT_EQ(kx::point(50, 106), 9);
  EXPECT_EQ(kx::point(50, 107), 3);
  EXPECT_EQ(kx::point(50, 108), 13);
  EXPECT_EQ(kx::point(50, 109), 2);
  EXPECT_EQ(kx::point(237, 140), 7);
  EXPECT_EQ(kx::point(234, 156), 7);
}

TEST_F(Scenery, AimGuideMarksMeetAtTheCentreLineWhenAimingStraight) {
  kx::screen(1, 0);
  g.viewMode = 1;
  g.backdropColour = 9;  // the zoom views' marks lie on the backdrop
  g.aimAngle = 90;
  g.matY = 318;
  g.shotType = 0;
  drawBackground();
  drawBackgroundViews();
  EXPECT_NEAR(g.guideOffset, -0.0714f, 1e-3);
  EXPECT_EQ(kx::point(237, 105), 10);
  // Aimed straight, the two marks touch at column 237 and reach at least seven columns to each
  // side, but not nine.
  EXPECT_EQ(kx::point(230, 105), 10) << "left mark";
  EXPECT_EQ(kx::point(244, 105), 10) << "right mark";
  EXPECT_EQ(kx::point(246, 105), 9);

  // DRIVE: its own colour; an aim off straight opens the marks by ~9 per degree.
  g.shotType = 1;
  g.aimAngle = 92;
  drawBackground();
  drawBackgroundViews();
  EXPECT_NEAR(g.guideOffset, 18, 2);
  // Two degrees off straight give an offset near 18, so the marks are probed at about 237 + 21 =
  // 258 and 237 - 21 = 216. Going three columns past the offset leaves room for the fraction cut
  // off here, and column 237 between the marks shows backdrop again.
  const int o = static_cast<int>(g.guideOffset);
  EXPECT_EQ(kx::point(237 + o + 3, 105), 11);
  EXPECT_EQ(kx::point(237 - o - 3, 105), 11);
  EXPECT_EQ(kx::point(237, 105), 9);
}

TEST_F(Scenery, SeasonPalettesExactly) {
  const int seasons[5][16] = {
      {7, 8, 42, 0, 32, 48, 34, 7, 56, 1, 14, 31, 4, 16, 54, 63},  // summer
      {7, 8, 7, 0, 32, 48, 14, 7, 56, 1, 63, 31, 4, 56, 54, 63},   // winter
      {7, 8, 14, 0, 32, 48, 34, 7, 56, 1, 46, 23, 4, 48, 54, 55},  // spring / autumn
      {7, 8, 24, 0, 32, 48, 48, 49, 56, 1, 49, 35, 4, 0, 3, 7},    // night
      {7, 8, 24, 0, 32, 48, 48, 49, 56, 1, 49, 35, 4, 0, 3, 7},    // above 4: night
  };
  // Mode 5 has no season of its own and must give the night row, so a mode above the range still
  // ends in a complete palette.
  for (int mode = 1; mode <= 5; ++mode) {
    g.set.scenery_mode = static_cast<float>(mode);
    applySeasonPalette();
    for (int a = 0; a < 16; ++a)
      EXPECT_EQ(kx::paletteColour(a), seasons[mode - 1][a]) << "mode " << mode << " attribute " << a;
    EXPECT_EQ(kx::textColor(), 8);
  }
  // Base palette: only the shared entries and the green; 10 keeps its colour.
  kx::palette(10, 21);
  kx::palette(13, 22);
  // Entries 10 and 13 were just given values found in none of the seasons, so finding them again
  // proves mode 0 leaves them alone. Entry 2 still held the night value 24 and must return to 42.
  g.set.scenery_mode = 0;
  applySeasonPalette();
  EXPECT_EQ(kx::paletteColour(2), 42);
  EXPECT_EQ(kx::paletteColour(10), 21);
  EXPECT_EQ(kx::paletteColour(13), 22);
  EXPECT_EQ(kx::paletteColour(4), 32);
}

TEST_F(Scenery, SeasonChangesOnlyThePaletteNeverThePixels) {
  for (int p : {0, 1}) {
    kx::screen(p, 0);
    // The fifty lines run through all 16 attributes, so a repaint of any one of them would show in
    // the comparison.
    for (int y = 0; y < 350; y += 7) kx::line(0, y, 639, 349 - y, (y / 7) % 16);
  }
  const std::vector<uint8_t> before0 = page(0), before1 = page(1);
  g.set.scenery_mode = 1;
  // Taking the copies left page 1 selected, so page 0 is chosen again before the palette changes.
  kx::screen(0, 0);
  applySeasonPalette();
  EXPECT_EQ(kx::paletteColour(2), 42);
  g.set.scenery_mode = 2;
  applySeasonPalette();
  EXPECT_EQ(kx::paletteColour(2), 7) << "winter green";
  EXPECT_EQ(kx::paletteColour(13), 56) << "winter shadows";
  EXPECT_EQ(page(0), before0);
  EXPECT_EQ(page(1), before1);
}

}  // namespace
