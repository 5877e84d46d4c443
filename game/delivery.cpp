// Delivery: aim, swing, release and the set-up of every end.
#include "game/game.h"

void adjustAim(int) {}  // TODO
void toggleShotType() {}  // TODO
void startSwing(int) {}  // TODO
void swingPass() {}  // TODO
void releaseBowl() {}  // TODO
void selectBiasClass(int) {}  // TODO
void applyBiasClass() {}  // TODO
void moveJack(int) {}  // TODO
void moveMat(int) {}  // TODO
void pcMatPlacement() {}  // TODO
void changePcSpread(int) {}  // TODO
void startEnd() {}  // TODO
void assignSides() {}  // TODO
void restAll() {}  // TODO
