// The learning edition drives harder and aims straighter than the play
// edition; with the same data file its drives must hit as well.
#include <gtest/gtest.h>

#include "tests/game/fixture.h"
#include "tools/tune/measure.h"

namespace {

using namespace kxtune;

TEST(LearnTuning, PcDrivesHitTheirTargets) {
  kxtest::freshGame();
  keepAsBase();
  const DriveGrid grid = driveGrid(3);
  for (int h = 0; h < 2; ++h) {
    ASSERT_GT(grid.hand[h].d.size(), 50u);
    EXPECT_GE(shareWithin(grid.hand[h], 5), 80) << (h ? "backhand" : "forehand");
    EXPECT_GE(shareWithin(grid.hand[h], 10), 95) << (h ? "backhand" : "forehand");
  }
}

}  // namespace
