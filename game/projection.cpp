// Perspective mapping of the 3-D view and the view keys.
#include "game/game.h"

Projected project(const RinkObject&) { return {}; }  // TODO
void selectView(int) {}                              // TODO
void updateZoomShift() {}                            // TODO
