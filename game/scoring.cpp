// Head evaluation and the end and game rules.
#include "game/game.h"

void evaluateHead() {}  // TODO
void jackOutTest() {}   // TODO
void closeEnd() {}      // TODO
void winTest() {}       // TODO
