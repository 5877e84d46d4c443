// The game's operations, file by file. Every function works on the state
// block `g` (state.h); the names are the game's own vocabulary, so a reader
// who knows the rules finds each rule by its name.
#pragma once

#include <string>

#include "game/edition.h"
#include "game/state.h"

// ------------------------------------------------ startup.cpp
void startUp();              // whole start-up sequence, up to the main loop

// ------------------------------------------------ datafile.cpp
void readDataFile();         // KXBOWLS.INI in its item order
void playFmEffect(int n);    // FM sound effect n of the data file

// ------------------------------------------------ handoff.cpp
bool readHandOff();          // KXMENU.TMP -> settings block; false (nothing
                             // changed) when missing, short or out of range
bool writeHandOff();         // settings block -> KXMENU.TMP (11 + 22 fields);
                             // false when the file could not be saved
bool handOffFileUsable();    // KXMENU.TMP holds a record readHandOff takes
void takeShippedSettings();  // the settings of a first start
void setRatingLessonGame(bool on);  // a lesson game goes to kxmenu for rating

// ------------------------------------------------ lesson.cpp
float keptLesson();  // learning edition: the lesson to start on (1 when none kept)
void keepLesson();   // learning edition: the lesson on screen, kept when it changed

// ------------------------------------------------ companions.cpp
void runPreGameCheck();      // kxdetail; no start mark: beep and end
// kxhelp packing or unpacking; its exit status. `atExit`: the game's own
// exit's pack, which runs even once the run is closing.
int runCodec(int code, bool atExit = false);
void loadScene();            // kxloader with the scene of scene_offset/playDirection
void runMenu();              // F2
void runHelp();              // F1
void rateWonGame();          // hand a won game to kxmenu once
void exitPrompt();           // ESC
[[noreturn]] void exitGame();
void frameChildCall();       // mode, page 1 drawn and shown, cleared
void restoreAfterChild();    // mode, page 0 drawn, visiblePage shown, palette
void beginPlay();            // from now on a failing companion saves the session
// After a close: the game's own exit once play has begun; before that the
// end, with the files as they were and what was kept said.
[[noreturn]] void leaveOnClose();
// Said on stderr and on the page the player sees, white on black, below
// whatever a child left there (its own message names the file it missed);
// then time to read it: ten seconds, or until a key or a close.
void showFailure(const std::string& text);
// The session handed to a host that may end without the game's exit.
void keepSessionAsItGoes();

// ------------------------------------------------ pause.cpp
bool pauseKey(const std::string& key);  // the pass key that pauses
void pauseGame();                       // until the pause key again; ESC still offers to leave

// ------------------------------------------------ conditions.cpp
float drawSeconds(float grassSpeed);    // a middle-length draw's time to rest
std::string paceWord(float seconds);    // "slow", "good" or "fast"
std::string windSide(float direction);  // the side it blows from, seen from the mat
std::string conditionsText();
void showConditions();  // "g": the conditions on the information line

// ------------------------------------------------ mainloop.cpp
void mainLoopPass();         // one pass, paced at 35 passes a second:
void keyPhase();             //   the pass key, the loop's own keys, the
                             //   clock's second and the key commands
void turnPhase();            //   turn control while nothing moves, then
                             //   what moves now (status, head due)
                             //   ... motionPass(), renderFrame() ...
void headPhase();            //   the head evaluated once all is at rest
void keyCommands();
void practiceKeys();
void turnControl();
void secondTick();
void applySpeedLevel();
void resetGame();

// ------------------------------------------------ scoring.cpp
void evaluateHead();
void jackOutTest();
void closeEnd();
void winTest();
bool bowlCounts(int b);  // bowl b in the count (a toucher, or on the green)

// ---- the measure and the score card (endcard.cpp)
bool measureDue();                          // the last bowl's head is counted, the end not closed
std::string measureText();                  // " MEASURE: ..." while due, else ""
void noteEndOnCard();                       // an end's shots as they are added to the totals
void cardAfterWin();                        // a won game shows its card, once
void clearCard();                           // a fresh game
void toggleCard();                          // "s"
std::array<std::string, 26> endTextRows();  // rows 1..25 from column 3
void drawEndTexts();                        // on the work page, every frame
void showEndTexts();                        // on the visible page, after the frame's copies

// ------------------------------------------------ status.cpp
void showStatus();
void printStatus();
void showScoreLine();
void showEndShots();
void showShotLabel();        // after ENTER: the label never covers a message
void shotLabelTick();        // once a second: the covered message comes back

// ------------------------------------------------ delivery.cpp
void adjustAim(int direction);   // -1 left, +1 right
void toggleShotType();           // ENTER
void startSwing(int handKey);    // +1 forehand, -1 backhand
void swingPass();                // weight grows while a swing runs
void releaseBowl();              // delivers object nextBowl
void selectBiasClass(int biasClass);
void applyBiasClass();
void moveJack(int direction);    // -1 up the rink (PAGEUP), +1 down (PAGEDOWN)
void moveMat(int direction);     // -1 up (HOME), +1 down (END)
void pcMatPlacement();
void changePcSpread(int direction);  // -1 INSERT, +1 DELETE
void startEnd();
void assignSides();
void restAll();

// ------------------------------------------------ motion.cpp
void buildGrassFactorTable();
void motionStep(int o);
void subStep(int o);
void stopObject(int o);
void normaliseHeading(int o);
void stopAll();                  // TAB
void reorderDraw(int o);
void redrawAllMarks();
void motionPass();               // every object one step, then the marks
float anyObjectMoving();         // 1 while one of objects 0..8 is faster than
                                 // the stop speed, else 0
// Cosine of an angle in degrees, in single precision; the motion rules take
// every sine as the cosine of the angle plus 270.
float cosDeg(float degrees);

// ------------------------------------------------ collisions.cpp
void collisionTest(int a);       // the collision half of a sub-step
void collide(int a, int b);
float measureImpactAngle(int a, int b, float h0);
void boundaryTests(int o);
void separate(int a, int b);     // a moved back out of b to the contact distance
void settleApart(int o);         // a stopped object nudged clear of the others
bool restsOutside(const RinkObject& bowl);  // wholly beyond a side line of the rink
void impactSound();

// ------------------------------------------------ pcplayer.cpp
void pcChooseShot();             // chooses, aims and releases the PC's bowl
void pcAim();

// ------------------------------------------------ green.cpp
void newGreenConditions();
void printGrassNotice();         // " NEW GRASS CONDITIONS " on the active page
void windTick();
void windReversal();             // at a new end
void newWindDirection();         // "w"

// ------------------------------------------------ projection.cpp
struct Projected {
  float sx = 0, sy = 0, depthScale = 0;
};
Projected project(const RinkObject& o);
void selectView(int digit);      // view keys 1..4
void updateZoomShift();
void printZoomLabel();        // "2x" / "4x" at row 24 of the work page

// ------------------------------------------------ scenery.cpp
void captureScene(bool firstLoad);
void drawBackground();           // the green, the bank or centre mark, the edge
void drawBackgroundViews();      // after the zoom shift: the zoomed views' green,
                                 // sky and bank, then the aim guide
void drawAimGuide();
void applySeasonPalette();

// ------------------------------------------------ bowls.cpp
void buildHeadingAspect();
void drawShadows();
void drawObjects();
float outlineAspect(float heading);  // bowl outline aspect, heading folded to 0..90

// ------------------------------------------------ frame.cpp
void renderFrame();
void restartBand();
void placeRefreshWindow();   // winX1..winY2 from the lead, shape and graphics_memory
void advanceBand();          // next redrawRow of the sweep

// ------------------------------------------------ planmap.cpp
void drawMark(int o);
void drawPlanStatic();
void drawMatMark();              // mat circles in the next bowl's bias colour
void eraseMat();
void drawWeightMeter();
void drawWindDial();
void drawSkillDial();
void drawMessageFrame();
