// Whole frames compared pixel for pixel with frames that were checked by eye
// once: a head of eight bowls round the jack, one bowl in the ditch, one
// still on its way, in each view and from both ends of the green.
//
// The expected frames are the visible page's 3-D view (columns 0..474, rows
// 91..349), kept as golden/NAME.png beside this file. A frame that differs
// leaves NAME.actual.png and NAME.diff.png in a folder the failure names.
// After a change to the drawing that is meant, KX_UPDATE_GOLDEN=1 writes
// the expected files anew: look at every one before committing it.
#include <gtest/gtest.h>

#include <string>

#include "platform/console/console_runtime.h"
#include "tests/game/render_fixture.h"
#include "tests/support/folder.h"
#include "tests/support/golden.h"

namespace {

kxtest::IndexedPicture visibleView() {
  kx::Block b;
  kx::screen(0, 0);
  kx::getBlock(0, 91, 474, 349, b);
  kxtest::IndexedPicture p;
  p.w = b.w;
  p.h = b.h;
  p.px = b.px;
  for (int i = 0; i < 16; ++i) p.palette[i] = kx::rt::egaRgb(kx::paletteColour(i));
  return p;
}

// A scene picture of our own: sky, a bank and the green's far edge.
void paintScene() {
  kx::screen(0, 0);
  kx::cls();
  kx::fillBox(0, 0, 474, 90, 11);
  kx::fillBox(0, 91, 474, 98, 6);
  kx::fillBox(0, 99, 474, 103, 3);
  kx::fillBox(0, 104, 474, 131, 2);
  for (int x = 10; x < 474; x += 40) kx::line(x, 91, x, 98, 15);
  kx::line(127, 104, 112, 131, 7, 0xCCCC);
  kx::line(347, 104, 362, 131, 7, 0xCCCC);
  captureScene(false);
  kx::fillBox(2, 99, 472, 347, 2);
}

void placeHead() {
  kxtest::drawInListOrder();
  RinkObject& jack = g.objects[0];
  jack = RinkObject{};
  jack.colour = 15;
  jack.x = 562;
  jack.y = 52;
  jack.live = 1;
  struct Bowl {
    float x, y, heading, speed;
  } bowls[8] = {{548, 58, 80, 0},  {571, 46, 95, 0},   {556, 70, 135, 0}, {583, 62, 45, 0},
                {600, 11, 60, 0},  {538, 96, 20, 0},   {566, 150, 100, 0}, {560, 344, 10, -50}};
  for (int b = 1; b <= 8; ++b) {
    RinkObject& o = g.objects[b];
    o = RinkObject{};
    o.biased = 1;
    o.colour = b % 2 ? 4 : 1;
    o.x = bowls[b - 1].x;
    o.y = bowls[b - 1].y;
    o.heading = o.prevHeading = bowls[b - 1].heading;
    o.speed = bowls[b - 1].speed;
    o.live = 1;
  }
  // the ditch bowl first, the far ones next: the order motion would reach
  const float order[9] = {0, 8, 7, 6, 3, 1, 4, 2, 5};
  for (int e = 0; e < 9; ++e) g.drawOrder[e] = order[e];
}

struct Golden {
  const char* name;
  int viewKey;
  float playDirection, colouredBowls, season;
};
void PrintTo(const Golden& c, std::ostream* os) { *os << c.name; }

class GoldenFrames : public kxtest::RenderTest, public ::testing::WithParamInterface<Golden> {};

TEST_P(GoldenFrames, FrameMatchesTheOneCheckedByEye) {
  const Golden& c = GetParam();
  paintScene();
  g.set.auto_speed_set = 14;
  applySpeedLevel();
  g.speedReadoutAge = 8;
  g.set.scenery_mode = c.season;
  applySeasonPalette();
  g.playDirection = c.playDirection;
  g.colouredBowls = c.colouredBowls;
  g.aimAngle = 93;
  placeHead();
  selectView(c.viewKey);
  g.lastDelivered = 6;  // the zoom follows it into the head
  g.focusObject = c.viewKey == 4 ? 6 : 0;
  for (int frame = 0; frame < 14; ++frame) renderFrame();  // a whole sweep
  const kxtest::TempFolder out("golden");
  EXPECT_TRUE(kxtest::matchesGolden(std::string(KX_SOURCE_DIR) + "/tests/game/golden/" + c.name + ".png",
                                    visibleView(), out.dir()));
}

INSTANTIATE_TEST_SUITE_P(
    Views, GoldenFrames,
    ::testing::Values(Golden{"mat", 1, 1, 0, 1},
                      Golden{"halfway", 2, 1, 0, 1},
                      Golden{"jack4x", 3, 1, 0, 1},
                      Golden{"follow4x", 4, 1, 0, 1},
                      Golden{"mat_otherend_night", 1, -1, 1, 4},
                      Golden{"jack4x_otherend", 3, -1, 0, 2}),
    [](const ::testing::TestParamInfo<Golden>& i) { return std::string(i.param.name); });

}  // namespace
