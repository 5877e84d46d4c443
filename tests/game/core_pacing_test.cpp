// What the delay setting costs a pass on the virtual clock: more delay is
// never faster, and however large the setting (the editor takes up to
// 999999999), one pass waits one second at most.
#include <gtest/gtest.h>

#include "tests/game/fixture.h"

namespace {

// Frames of one pass with `delay`, after a pass to settle what the poll
// loop carries over from pass to pass.
int64_t framesPerPass(float delay) {
  kxtest::freshGame();
  kx::screen(0, 0);
  g.showHelpPrompt = 0;
  startEnd();
  g.set.delay_loops = delay;
  mainLoopPass();
  const int64_t before = kx::frameCount();
  const int passes = 3;
  for (int i = 0; i < passes; ++i) mainLoopPass();
  return (kx::frameCount() - before) / passes;
}

TEST(Pacing, MoreDelayIsSlowerUpToASecondAPass) {
  const struct {
    float delay;
    int64_t least, most;  // frames of one pass
  } cases[] = {
      {0, 2, 2},          {25, 2, 3},         {1225, 13, 15},     {6400, 65, 67},
      {10000, 70, 70},    {225625, 70, 70},   {999999999.0f, 70, 70},
  };
  int64_t last = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.delay);
    const int64_t frames = framesPerPass(c.delay);
    EXPECT_GE(frames, c.least);
    EXPECT_LE(frames, c.most);
    EXPECT_GE(frames, last);
    last = frames;
  }
}

}  // namespace
