// Plan map marks and trails, the static parts, and the gauges.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/game/render_fixture.h"

namespace {

// Each test sets up the shared game state g, calls one or more plan map drawing functions and
// reads single pixels back with kx::point. SetUp paints columns 475 to 639 in colour 3, so a 3
// read later means bare map or an erased mark, and it sets anyMoving, without which drawMark draws
// nothing. The bowl helper returns a reference into g.objects, so moving the object between two
// drawMark calls is how a test makes it run. Expected positions are literal screen coordinates.
class PlanMap : public kxtest::RenderTest {
 protected:
  void SetUp() override {
    RenderTest::SetUp();
    kx::fillBox(475, 0, 639, 349, 3);
    g.anyMoving = 1;
  }
  // Position and both remembered drawn positions start equal, so the first drawMark has no older
  // place to clean up. The slot is reset first, so nothing carries over from an earlier case.
  RinkObject& bowl(int i, float x, float y, float colour) {
    RinkObject& o = g.objects[i];
    o = RinkObject{};
    o.biased = 1;
    o.colour = colour;
    o.x = o.drawnX = o.prevDrawnX = x;
    o.y = o.drawnY = o.prevDrawnY = y;
    o.speed = 3;
    o.live = 1;
    return o;
  }
};

TEST_F(PlanMap, BowlMarkShowsSideCountedRingAndToucherDot) {
  struct Case {
    float colour, counted, toucher;
    int ring, inner, centre;
  } cases[] = {
      {1, 0, 0, 1, 9, 1},   {4, 0, 0, 4, 12, 4},  {1, 1, 0, 11, 9, 1},
      {4, 1, 0, 14, 12, 4}, {1, 0, 1, 1, 9, 15},  {4, 1, 1, 14, 12, 15},
  };
  // Colours 1 and 4 give rings 1 and 4, or 11 and 14 once counted; the inner pixels are 9 or 12
  // either way. A toucher changes the centre alone, to 15. The cases share one spot, so each mark
  // must fully cover the last.
  for (const Case& c : cases) {
    RinkObject& o = bowl(3, 560, 200, c.colour);
    o.counted = c.counted;
    o.toucher = c.toucher;
    drawMark(3);
    const std::string at = "colour " + std::to_string(c.colour) + " counted " +
                           std::to_string(c.counted) + " toucher " + std::to_string(c.toucher);
    EXPECT_EQ(kx::point(560, 198), c.ring) << at;
    EXPECT_EQ(kx::point(558, 200), c.ring) << at;
    EXPECT_EQ(kx::point(559, 199), c.inner) << at;
    EXPECT_EQ(kx::point(561, 201), c.inner) << at;
    EXPECT_EQ(kx::point(560, 200), c.centre) << at;
    EXPECT_EQ(kx::point(558, 198), 3) << "no corners: " << at;
  }
}

TEST_F(PlanMap, MovingBowlIsErasedRedrawnAndLeavesADottedTrail) {
  bowl(2, 560, 200, 4);
  drawMark(2);
  RinkObject& o = g.objects[2];
  o.y = 196;
  // The mark reaches two pixels from its centre, so at 200 it fills rows 198 to 202. The dot at
  // 204 lies outside that, and erasing the old mark cannot remove it. The next step does the same
  // from 196: its dot lands on 200.
  drawMark(2);
  EXPECT_EQ(kx::point(560, 204), 8) << "trail dot 4 below the previous mark";
  EXPECT_EQ(kx::point(560, 202), 3) << "old mark erased";
  EXPECT_EQ(kx::point(560, 196), 4);
  EXPECT_EQ(o.drawnY, 196);
  EXPECT_EQ(o.prevDrawnY, 196);
  o.y = 192;
  drawMark(2);
  EXPECT_EQ(kx::point(560, 200), 8);
  EXPECT_EQ(kx::point(560, 204), 8) << "older dots stay";

  // The jack's mark is 3 x 3 and leaves no trail.
  RinkObject& jack = g.objects[0];
  // At row 97 the jack covers rows 96 to 98, corners included, unlike a bowl. Row 104 is where a
  // bowl leaving row 100 would have dropped its dot.
  jack = RinkObject{};
  jack.colour = 15;
  jack.x = jack.drawnX = jack.prevDrawnX = 580;
  jack.y = jack.drawnY = jack.prevDrawnY = 100;
  jack.speed = 2;
  drawMark(0);
  jack.y = 97;
  drawMark(0);
  EXPECT_EQ(kx::point(580, 97), 15);
  EXPECT_EQ(kx::point(581, 98), 15);
  EXPECT_EQ(kx::point(580, 100), 3);
  EXPECT_EQ(kx::point(580, 104), 3);
}

TEST_F(PlanMap, MarksLeftOfThePlanAreSkippedOrOnlyErased) {
  // Marks are erased and drawn only on the map; the drawn position follows
  // the object everywhere, so that a bowl curling back onto the map shows.
  struct Case {
    float drawnX, x;
    bool erased, redrawn;
  } cases[] = {{477, 490, false, true}, {478, 490, true, true}, {481, 490, true, true},
               {482, 490, true, true},  {477, 479, false, false}, {481, 480, true, false}};
  // Erasing and drawing have separate left limits: an old mark is erased from column 478 on, a new
  // one drawn from 480 on. So {481, 480} shifted by one column to 479 would erase without
  // redrawing.
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "drawn x " << c.drawnX << ", now " << c.x);
    // Colour 6 differs from both the erase colour 3 and the mark colour 1, so an untouched pixel
    // can be told from an erased one. The marks sit ten rows apart and cannot overlap.
    kx::fillBox(460, 180, 500, 220, 6);
    RinkObject& o = bowl(5, c.x, 210, 1);
    o.drawnX = o.prevDrawnX = c.drawnX;
    o.drawnY = o.prevDrawnY = 200;
    drawMark(5);
    EXPECT_EQ(kx::point(c.drawnX, 200), c.erased ? 3 : 6);
    EXPECT_EQ(kx::point(c.x, 210), c.redrawn ? 1 : 6);
    EXPECT_EQ(o.drawnX, c.x);
  }
}

TEST_F(PlanMap, MarksWaitWhileNothingMovesAndForBowlsBehindTheMat) {
  RinkObject& o = bowl(4, 560, 200, 1);
  g.anyMoving = 0;
  drawMark(4);
  EXPECT_EQ(kx::point(560, 200), 3);
  g.anyMoving = 1;
  // With anyMoving set again, the speed of -50 is the one thing left that holds the mark back; at
  // speed 0 the same call draws it.
  o.speed = -50;
  drawMark(4);
  EXPECT_EQ(kx::point(560, 200), 3);
  o.speed = 0;
  drawMark(4);
  EXPECT_EQ(kx::point(560, 200), 1);
}

TEST_F(PlanMap, StaticPartsCentreLineMatAndHeader) {
  g.planHeader.w = 155;
  g.planHeader.h = 16;
  g.planHeader.px.assign(155 * 16, 6);
  g.nextBowl = 1;
  g.matY = 318;
  drawPlanStatic();
  // dashes of two pixels with gaps of two
  int on = 0, runs = 0;
  // The 28 rows hold seven periods of four, hence 14 lit rows and 7 dash starts. A start is a lit
  // row whose upper neighbour is not lit, which is why row 36 is read too.
  for (int y = 37; y <= 64; ++y) {
    const bool dot = kx::point(560, y) == 8;
    on += dot;
    runs += dot && kx::point(560, y - 1) != 8;
  }
  EXPECT_EQ(on, 14);
  EXPECT_EQ(runs, 7);
  EXPECT_EQ(kx::point(560, 318), 7);
  EXPECT_EQ(kx::point(554, 318), 8);
  EXPECT_EQ(kx::point(566, 326), 8);
  EXPECT_EQ(kx::point(567, 318), 3);
  EXPECT_EQ(kx::point(500, 5), 6) << "header pasted before the first bowl";
  EXPECT_EQ(kx::point(637, 16), 8);

  // The first heading has to be painted out, or its pixels would still be there and the second
  // call would prove nothing.
  kx::fillBox(483, 0, 637, 15, 3);
  g.nextBowl = 2;
  drawPlanStatic();
  EXPECT_EQ(kx::point(500, 5), 3) << "no header once a bowl is out";

  eraseMat();
  EXPECT_EQ(kx::point(560, 318), 3);
  EXPECT_EQ(kx::point(553, 310), 3);
}

TEST_F(PlanMap, MatMarkTakesTheNextBowlsBiasColour) {
  g.rinkTable[50] = 9, g.rinkTable[51] = 12, g.rinkTable[52] = 14, g.rinkTable[53] = 5;
  g.matY = 318;
  // The colour is found in two steps: the next bowl's colour, 4, picks the entry in
  // biasClassOfSide, and that class is added to 50 to index rinkTable. Class 2 thus gives entry
  // 52, colour 14.
  for (int biasClass = 0; biasClass < 4; ++biasClass) {
    g.objects[3].colour = 4;
    g.nextBowl = 3;
    g.biasClassOfSide[4] = static_cast<float>(biasClass);
    drawMatMark();
    const int colour = static_cast<int>(g.rinkTable[50 + biasClass]);
    EXPECT_EQ(kx::point(560, 312), colour) << "radius 3, aspect 9: a tall narrow ring";
    EXPECT_EQ(kx::point(564, 315), colour) << "radius 4";
  }
  // Class 40 would index entry 90, well past the four bias colours; the mark falls back to entry
  // 53, the last of them.
  g.biasClassOfSide[4] = 40;  // from a damaged settings file
  drawMatMark();
  EXPECT_EQ(kx::point(560, 312), 5);
}

TEST_F(PlanMap, WeightMeterBarLastWeightAndReference) {
  g.weight = 96;
  g.lastWeight = 56;
  drawWeightMeter();
  // The rows fit one scale of about 2.8 rows per unit of weight: 96 down to 67 is 29 units and 81
  // rows, from 198 to 279. The last weight, 56, comes out at row 310.
  EXPECT_EQ(kx::point(462, 198), 13) << "the maximum weight reaches row 198";
  EXPECT_EQ(kx::point(462, 196), 2);
  EXPECT_EQ(kx::point(457, 320), 7) << "last weight outline";
  EXPECT_EQ(kx::point(467, 310), 7);
  EXPECT_EQ(kx::point(460, 279), 14) << "reference at weight 67";
}

TEST_F(PlanMap, WindDialWithoutWindShowsTwoSinglePixels) {
  g.set.wind_now = 0;
  g.set.wind_direction = 0;
  drawWindDial();
  EXPECT_EQ(kx::point(634, 338), 7);
  EXPECT_EQ(kx::point(633, 338), 7);
  // Counting over the whole dial shows that the two pixels checked above are the only ones in the
  // reading colour.
  int reading = 0;
  for (int y = 325; y <= 349; ++y)
    for (int x = 601; x <= 639; ++x) reading += kx::point(x, y) == 7;
  EXPECT_EQ(reading, 2);
  // Direction 0 pushes to the left: the needle's free end lies left of the centre.
  EXPECT_EQ(kx::point(613, 338), 0);
  EXPECT_EQ(kx::point(627, 338), 3);
}

TEST_F(PlanMap, WindDialReadingAndNeedle) {
  g.set.wind_now = 4;  // reading arc up to 2 radians
  g.set.wind_direction = 90;
  drawWindDial();
  int reading = 0;
  for (int y = 325; y <= 349; ++y)
    for (int x = 601; x <= 639; ++x) reading += kx::point(x, y) == 7;
  EXPECT_GT(reading, 20);
  EXPECT_EQ(kx::point(620, 344), 0) << "direction 90: the needle points towards the player";
  // At the same rate as before, half a radian per unit, 40 would ask for 20 radians, more than
  // three turns.
  g.set.wind_now = 40;  // beyond a full turn: one whole turn round the dial
  drawWindDial();
  EXPECT_EQ(kx::point(620, 348), 7);
  EXPECT_EQ(kx::point(634, 338), 7);
}

TEST_F(PlanMap, SkillDialShowsTheSpreadInThePlayersColourAndTheModeIcon) {
  g.twoPlayerIcon.w = g.vsPcIcon.w = 17;
  g.twoPlayerIcon.h = 10;
  g.vsPcIcon.h = 9;
  // The pixel counts must equal width times height, 17 x 10 and 17 x 9. The two fill colours tell
  // which icon was pasted at (500, 335).
  g.twoPlayerIcon.px.assign(170, 5);
  g.vsPcIcon.px.assign(153, 6);
  g.set.pc_side = 4;
  g.set.pc_handicap = 9;
  g.set.vs_pc = 1;
  drawSkillDial();
  EXPECT_EQ(kx::point(514, 338), 1) << "reading in the human side's colour";
  EXPECT_EQ(kx::point(500, 335), 6);
  g.set.vs_pc = 0;
  g.set.pc_handicap = 0;
  drawSkillDial();
  EXPECT_EQ(kx::point(514, 338), 1);
  EXPECT_EQ(kx::point(500, 335), 5);
  int scale = 0;
  for (int x = 481; x <= 519; ++x)
    for (int y = 325; y <= 349; ++y) scale += kx::point(x, y) == 9;
  EXPECT_GT(scale, 20) << "scale in the lighter side colour";
}

TEST_F(PlanMap, MessageFrameLines) {
  drawMessageFrame();
  EXPECT_EQ(kx::point(474, 0), 7);
  EXPECT_EQ(kx::point(0, 14), 7);
  EXPECT_EQ(kx::point(1, 13), 13);
  EXPECT_EQ(kx::point(473, 13), 13);
  EXPECT_EQ(kx::point(474, 13), 0);
}

TEST_F(PlanMap, RedrawRestoresMarksOverTheStaticParts) {
  RinkObject& o = bowl(6, 562, 60, 1);
  // Centred on column 562, the mark has its left ring pixel on column 560, where the centre line
  // runs. Marks therefore have to be redrawn after the static parts.
  drawMark(6);
  drawPlanStatic();  // the centre line runs through the mark
  redrawAllMarks();
  EXPECT_EQ(kx::point(560, 60), 1);
  EXPECT_EQ(kx::point(562, 60), 1);
  EXPECT_EQ(o.drawnX, 562);
}

// The far ditch lies under the heading: a bowl or the jack there, with its
// trail, shows only on the heading's background, and moving on puts the
// heading back as it was, the rule under it included.
TEST_F(PlanMap, MarksInTheFarDitchPassBehindTheHeading) {
  // A heading of our own: background 3 with a letter stroke of 14 in
  // column 560 and its frame line of 8 on row 1.
  g.planHeader.w = 155;
  g.planHeader.h = 16;
  g.planHeader.px.assign(155 * 16, 3);
  for (int y = 2; y <= 13; ++y) g.planHeader.px[static_cast<size_t>(y) * 155 + (560 - 483)] = 14;
  for (int x = 0; x < 155; ++x) g.planHeader.px[155 + static_cast<size_t>(x)] = 8;
  g.nextBowl = 1;
  drawPlanStatic();
  kx::Block heading;
  // One row more than the heading picture, so that the rule on row 16 is saved with it.
  kx::getBlock(483, 0, 637, 16, heading);
  // Counts the changed pixels among those that were letter or line. Background pixels are left
  // out, as a mark may show there.
  auto damage = [&] {
    int n = 0;
    for (int y = 0; y <= 16; ++y)
      for (int x = 483; x <= 637; ++x) {
        const int was = heading.px[static_cast<size_t>(y) * 155 + (x - 483)];
        if (was != 3) n += kx::point(x, y) != was;
      }
    return n;
  };

  const struct {
    int object;
    float x, y;
  } cases[] = {{3, 560, 7}, {3, 561, 14}, {3, 600, 1}, {0, 560, 10}, {0, 560, 16}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "object " << c.object << " at " << c.x << "," << c.y);
    RinkObject& o = c.object == 0 ? g.objects[0] : bowl(c.object, c.x, c.y + 6, 1);
    if (c.object == 0) {
      o = RinkObject{};
      o.colour = 15;
      o.x = o.drawnX = o.prevDrawnX = c.x;
      o.y = o.drawnY = o.prevDrawnY = c.y + 6;
      o.speed = 3;
    }
    drawMark(c.object);
    o.y = c.y;  // it runs on into the ditch
    drawMark(c.object);
    EXPECT_EQ(damage(), 0);
    const int mark = c.object == 0 ? 15 : 9;
    // Rows 1 and 16 are lines of colour 8, so a mark centred there stays hidden at the probed
    // pixel. The probe is one column right of the centre to miss the letter stroke in column 560.
    const bool onALine = c.y == 1 || c.y == 16;
    EXPECT_EQ(kx::point(c.x + 1, c.y), onALine ? 8 : mark) << "shown on the background only";
    // drawnX and drawnY are left alone, so drawMark still knows the place in the ditch that it has
    // to clean.
    o.x = o.prevDrawnX = 520;  // it leaves: where its mark was, the heading is back
    o.y = o.prevDrawnY = 200;
    drawMark(c.object);
    EXPECT_EQ(damage(), 0);
    // Now the background counts as well: the whole 5 x 5 box must match the saved heading. It is
    // cut to rows 0 to 16, the rows that were saved; a mark on row 1 would otherwise start at row
    // -1.
    for (int y = static_cast<int>(c.y) - 2; y <= std::min(16, static_cast<int>(c.y) + 2); ++y)
      for (int x = static_cast<int>(c.x) - 2; x <= static_cast<int>(c.x) + 2; ++x)
        if (y >= 0) {
          EXPECT_EQ(kx::point(x, y), heading.px[static_cast<size_t>(y) * 155 + (x - 483)]) << x << "," << y;
        }
  }
}

}  // namespace
