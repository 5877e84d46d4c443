// Bowls, jack and shadows of the 3-D view.
#include "game/game.h"

void buildHeadingAspect() {}  // TODO
void drawShadows() {}         // TODO
void drawObjects() {}         // TODO
