// Every picture the generator makes, each drawn on page 0 at the place the
// loader will put it on the screen.
#pragma once

#include <string>
#include <vector>

namespace scenegen {

// Play scenes come in pairs: one club's green from its two ends.
constexpr int kFirstPlayScene = 1, kLastPlayScene = 8;
constexpr int kFirstLesson = 80, kLastLesson = 87;

void drawPlayScene(int n);
void drawLesson(int n);
void drawEntryPicture();
// The panel picture; returns the regions (x1, y1, x2, y2) that were drawn.
struct Region {
  int x1, y1, x2, y2;
};
std::vector<Region> drawPanel();
constexpr int kPanelFrameColour = 3;

}  // namespace scenegen
