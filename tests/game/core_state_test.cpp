// The state block's helpers on values a damaged file can bring.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

#include "tests/game/fixture.h"

TEST(StateHelpers, IndicesFromAnyNumber) {
  kxtest::freshGame();
  const struct {
    float v;
    int index;
  } cases[] = {{0, 0}, {2.5f, 2}, {3.5f, 4}, {-0.4f, 0}, {999999, 999999},
               {FLT_MAX, -1}, {-FLT_MAX, -1}, {NAN, -1}, {INFINITY, -1}};
  for (const auto& c : cases) EXPECT_EQ(idx(c.v), c.index) << c.v;
  EXPECT_EQ(flip(FLT_MAX), 0);
  EXPECT_EQ(other(NAN), 0);
  EXPECT_EQ(flip(2), 0);
  EXPECT_EQ(other(4), 1);
}
