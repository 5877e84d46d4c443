// Background of the 3-D view, scene capture and season palettes.
#include "game/game.h"

void captureScene(bool) {}       // TODO
void drawBackground() {}         // TODO
void drawBackgroundViews() {}    // TODO
void drawAimGuide() {}           // TODO
void applySeasonPalette() {}     // TODO
