// Green conditions: grass speed per end and the wind.
#include "game/game.h"

void newGreenConditions() {}  // TODO
void windTick() {}  // TODO
void windReversal() {}  // TODO
void newWindDirection() {}  // TODO
