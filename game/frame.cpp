// Frame composition: work page, refresh window and redraw band.
#include "game/game.h"

void renderFrame() {}  // TODO
void restartBand() {}  // TODO
