// The main loop: one pass per call, key commands and turn control.
#include "game/game.h"

void mainLoopPass() { kx::waitFrames(2); }  // TODO
void keyCommands() {}      // TODO
void practiceKeys() {}     // TODO
void turnControl() {}      // TODO
void secondTick() {}       // TODO
void applySpeedLevel() {}  // TODO
void resetGame() {}        // TODO
