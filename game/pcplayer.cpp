// The PC player: shot choice and closed-form aim.
#include "game/game.h"

void pcChooseShot() {}  // TODO
void pcAim() {}  // TODO
