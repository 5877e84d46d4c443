// Bowl motion: one fixed step per main-loop pass.
#include "game/game.h"

void buildGrassFactorTable() {}  // TODO
void motionStep(int) {}  // TODO
void subStep(int) {}  // TODO
void stopObject(int) {}  // TODO
void normaliseHeading(int) {}  // TODO
void stopAll() {}  // TODO
void reorderDraw(int) {}  // TODO
void redrawAllMarks() {}  // TODO
