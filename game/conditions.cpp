// The conditions as a bowler reads them, on the information line: the
// green's pace (the seconds a draw takes from the hand to rest, and a word)
// and the wind (its strength, the side it blows from and its heading).
#include <cmath>
#include <string>

#include "game/game.h"
#include "platform/numform.h"
#include "platform/platform.h"

namespace {

// clang-format off
// Seconds a forehand draw from the mat at 318 takes to rest at the middle
// jack length (y 52), by grass speed 50, 60 .. 250 (kxtune --pace).
constexpr float kDrawSeconds[] = {
  4.51f, 4.49f, 4.46f, 4.43f, 4.40f, 4.37f, 4.31f, 4.29f, 4.26f, 4.26f, 4.23f,
  4.20f, 4.11f, 4.06f, 4.00f, 3.94f, 3.89f, 3.83f, 3.80f, 3.74f, 3.69f};
// clang-format on
constexpr int kPaceEntries = sizeof kDrawSeconds / sizeof kDrawSeconds[0];
constexpr float kFirstGrass = 50, kGrassStep = 10;
// Longer than a draw on grass 120 reads fast, quicker than on grass 185
// slow: the random greens (130..190) read good but for the slowest few.
constexpr float kFastFrom = 4.3f, kSlowBelow = 4.03f;

// The side the wind comes from, seen from the mat: its direction is the
// heading it blows from (90 from the head, 0 from the right).
// clang-format off
const char* const kWindSides[] = {"right", "head-right", "head", "head-left",
                                  "left",  "back-left",  "behind", "back-right"};
// clang-format on

}  // namespace

// A grass speed off the table reads as the table's nearest end.
float drawSeconds(float grassSpeed) {
  const float at = (grassSpeed - kFirstGrass) / kGrassStep;
  if (!(at > 0)) return kDrawSeconds[0];
  if (at >= kPaceEntries - 1) return kDrawSeconds[kPaceEntries - 1];
  const int i = static_cast<int>(at);
  const float f = at - static_cast<float>(i);
  return kDrawSeconds[i] + f * (kDrawSeconds[i + 1] - kDrawSeconds[i]);
}

std::string paceWord(float seconds) {
  if (seconds > kFastFrom) return "fast";
  if (seconds < kSlowBelow) return "slow";
  return "good";
}

std::string windSide(float direction) {
  float d = std::fmod(direction, 360.0f);
  if (d < 0) d += 360;
  const int sector = static_cast<int>(std::floor((d + 22.5f) / 45.0f)) % 8;
  return kWindSides[sector];
}

// "Green 4.2s good, wind 2.3 head-left 132°": 42 characters at most.
std::string conditionsText() {
  const float seconds = drawSeconds(g.grassSpeed);
  std::string text = "Green " + kx::usingForm("#.#", seconds) + "s " + paceWord(seconds);
  text += ", wind " + kx::usingForm("#.#", g.set.wind_now) + " " + windSide(g.set.wind_direction);
  text += " " + std::to_string(static_cast<int>(std::lround(g.set.wind_direction)));
  text += static_cast<char>(248);  // the degree sign
  return text;
}

void showConditions() {
  g.statusText = conditionsText();
  g.statusColour = 15;
  printStatus();
}
