// The computer's levels, by strength: the figures kxtune --versus measured
// for them (kept with the levels) fall clearly from level to level and are
// the README's, and live games by the scripted drawer against the weakest
// and the strongest level show the gap between the two.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "menu/presets.h"
#include "tests/game/fixture.h"
#include "tools/tune/measure.h"

namespace {

using namespace kxtune;

std::string readme() {
  std::ifstream in(std::string(KX_SOURCE_DIR) + "/README.md");
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

TEST(PcLevels, KeptFiguresFallFromLevelToLevelAndAreTheReadmes) {
  const std::string text = readme();
  ASSERT_FALSE(text.empty());
  for (int i = 0; i < kPcPresetCount; ++i) {
    const PcPreset& p = kPcPresets[i];
    SCOPED_TRACE(p.name);
    if (i > 0) {
      EXPECT_GE(kPcPresets[i - 1].drawerWins - p.drawerWins, 10) << "not clearly stronger";
    }
    char row[64];
    std::snprintf(row, sizeof row, "| %s | %.1f %% |", p.name, p.drawerWins);
    EXPECT_NE(text.find(row), std::string::npos) << "README has no row " << row;
  }
}

TEST(PcLevels, TheDrawerBeatsTheWeakestLevelAndLosesToTheStrongest) {
  kxtest::freshGame();
  keepAsBase();
  const VersusStats weakest = versusRun(8, &kPcPresets[0]);
  const VersusStats strongest = versusRun(8, &kPcPresets[kPcPresetCount - 1]);
  EXPECT_EQ(weakest.games, 8);
  EXPECT_EQ(weakest.stuckEnds + strongest.stuckEnds, 0);
  EXPECT_GE(weakest.drawerWins, 5);
  EXPECT_LE(strongest.drawerWins, 3);
  // shots per end: the drawer outscores the weakest, the strongest it
  EXPECT_GT(weakest.drawerShots, weakest.pcShots);
  EXPECT_LT(strongest.drawerShots, strongest.pcShots);
}

}  // namespace
