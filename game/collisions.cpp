// Collisions, boundaries and the impact sound.
#include "game/game.h"

void collisionTest(int) {}  // TODO
void collide(int, int) {}  // TODO
float measureImpactAngle(int, int, float) { return 0; }  // TODO
void boundaryTests(int) {}  // TODO
void impactSound() {}  // TODO
