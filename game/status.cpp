// The information line: status messages, score line and shots of the end.
#include "game/game.h"

void showStatus() {}    // TODO
void printStatus() {}   // TODO
void showScoreLine() {} // TODO
void showEndShots() {}  // TODO
