// Where a bowl comes to rest: the rest snap hides only the last pass's
// rounding, a wide bowl that curls back inside the side line is live, and one
// resting wholly outside it is dead and never counts.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "tests/game/fixture.h"

namespace {

struct Track {
  std::vector<float> x, y;
};

// A human delivery from the game's start-up state through the game's own
// release and motion passes, every pass's position kept.
Track deliver(float grass, float aim, float weight, float hand) {
  kxtest::freshGame();
  g.showHelpPrompt = 0;
  startEnd();
  g.set.wind_now = 0;
  g.set.wind_limit = 0;
  g.set.accuracy_player = 100;
  g.set.vs_pc = 0;
  g.grassSpeed = grass;
  g.objects[0].x = 5000;  // the jack out of the way
  g.objects[0].live = 0;
  g.aimAngle = aim;
  g.hand = hand;
  g.weight = weight;
  int b = static_cast<int>(g.nextBowl);
  releaseBowl();
  Track t{{g.objects[b].x}, {g.objects[b].y}};
  for (int pass = 0; pass < 4000; ++pass) {
    g.anyMoving = anyObjectMoving();
    if (g.anyMoving == 0) break;
    motionPass();
    t.x.push_back(g.objects[b].x);
    t.y.push_back(g.objects[b].y);
  }
  return t;
}

TEST(PhysicsRest, WideBowlsRestWhereTheyStop) {
  int curledBack = 0;
  for (float grass : {50.0f, 160.0f}) {
    for (float hand : {-1.0f, 1.0f}) {
      for (float aim = 112; aim <= 116; aim += 1) {
        for (float weight = 50; weight <= 75; weight += 2.5f) {
          SCOPED_TRACE(::testing::Message() << "grass " << grass << " hand " << hand << " aim "
                                            << aim << " weight " << weight);
          const Track t = deliver(grass, aim, weight, hand);
          const RinkObject& bowl = g.objects[1];
          ASSERT_GE(t.x.size(), 3u);
          ASSERT_LE(bowl.speed, 0.1f) << "never came to rest";
          const size_t n = t.x.size() - 1;
          if (bowl.y < 13) {  // into the ditch: dead there
            EXPECT_EQ(bowl.live, 0);
            continue;
          }
          // The last pass, which stops the bowl, moves it a unit or two at most.
          EXPECT_LE(std::hypot(t.x[n] - t.x[n - 1], t.y[n] - t.y[n - 1]), 2.0f);
          // Nothing carries it back up the rink towards the mat.
          EXPECT_LE(t.y[n], t.y[n - 1] + 2.0f);
          const bool beyond = std::fabs(bowl.x - 560) > 72.5f;
          EXPECT_EQ(bowl.live, beyond ? 0 : 1) << "rests at " << bowl.x << ", " << bowl.y;
          bool wentOut = false;
          for (float x : t.x) wentOut = wentOut || std::fabs(x - 560) > 72.5f;
          if (wentOut && !beyond) ++curledBack;
        }
      }
    }
  }
  // Some swung out past the side line and curled back in.
  EXPECT_GT(curledBack, 0);
}

TEST(PhysicsRest, BowlOutsideTheSideLineNeverCounts) {
  // The widest backhand on the fastest green ends beyond the left side line.
  deliver(50, 116, 75, -1);
  RinkObject& bowl = g.objects[1];
  ASSERT_GT(std::fabs(bowl.x - 560), 72.5f);
  EXPECT_EQ(bowl.live, 0);
  g.objects[0].x = 560;
  g.objects[0].y = 52;
  g.objects[0].live = 1;
  evaluateHead();
  EXPECT_EQ(bowl.counted, 0);
  EXPECT_EQ(g.shotBowl, 0);
  // Partly over the line it is still in play and counts.
  g.objects[1].x = 560 - 71;
  g.objects[1].y = 60;
  g.objects[1].live = 1;
  evaluateHead();
  EXPECT_EQ(g.objects[1].counted, 1);
}

}  // namespace
