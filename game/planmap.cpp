// Plan map marks, its static parts and the gauges.
#include "game/game.h"

void drawMark(int) {}           // TODO
void redrawPlan() {}            // TODO
void drawPlanStatic() {}        // TODO
void drawMatMark() {}           // TODO
void eraseMat() {}              // TODO
void drawWeightMeter() {}       // TODO
void drawWindDial() {}          // TODO
void drawSkillDial() {}         // TODO
void drawMessageFrame() {}      // TODO
