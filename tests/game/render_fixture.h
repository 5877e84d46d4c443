// What every drawing test starts from: a fresh game on both pages blank,
// page 0 the one drawn on.
#pragma once

#include <gtest/gtest.h>

#include "tests/game/fixture.h"

namespace kxtest {

// Draw-order entry i holds object i, the jack (object 0) first.
inline void drawInListOrder() {
  for (int i = 0; i <= 9; ++i) g.drawOrder[i] = static_cast<float>(i);
}

class RenderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    freshGame();
    for (int p : {1, 0}) {
      kx::screen(p, 0);
      kx::cls();
    }
  }
};

}  // namespace kxtest
