// Start-up, the data file, the hand-off file and every companion call.
#include "game/game.h"

void startUp() {}            // TODO
void readDataFile() {}       // TODO
bool readHandOff() { return false; }  // TODO
void writeHandOff() {}       // TODO
void playFmEffect(int) {}    // TODO
void loadScene() {}          // TODO
void runMenu() {}            // TODO
void runHelp() {}            // TODO
void rateWonGame() {}        // TODO
void exitPrompt() {}         // TODO
void exitGame() { kx::endProgram(); }  // TODO
void frameChildCall() {}     // TODO
void restoreAfterChild() {}  // TODO
