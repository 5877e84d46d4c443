// The game's state block: every value of the game, one global structure that
// every game file reads and writes directly. All numbers are single-precision
// floats, whole numbers, counters and flags included (flags are 0 and 1); a
// value used as a table index is rounded to the nearest integer first.
//
// Sides are their colour attributes: 1 blue, 4 red; the jack carries 15.
// Tables kept per side are indexed directly by 1 and 4.
#pragma once

#include <array>
#include <string>

#include "contract/contract.h"
#include "platform/platform.h"

// ------------------------------------------------------ rink and view geometry
// The rink's centre line, in plan units (x across the rink).
inline constexpr float kCentreLineX = 560;
// The 3-D view's area on the screen, corners included: (2,99)-(472,347).
inline constexpr int kViewLeft = 2;
inline constexpr int kViewTop = 99;
inline constexpr int kViewRight = 472;
inline constexpr int kViewBottom = 347;

// ------------------------------------------------------------- table entries
// drawOrder: the object in kFarthestEntry is drawn first, entry 0 last; the
// sentinel stays in the entry after it.
inline constexpr int kFarthestEntry = 8;
// rinkTable, from entry 0: the bias curve by speed ratio (0 nearly stopped,
// kBiasCurveTop full speed), then one entry per view (0..3) of each
// projection constant, then the mat colour of each bias class (0..3).
inline constexpr int kBiasCurveTop = 30;
inline constexpr int kSizeOffsetEntry = 31;
inline constexpr int kSizeDivisorEntry = 35;
inline constexpr int kHeightStretchEntry = 39;
inline constexpr int kHeightShiftEntry = 43;
inline constexpr int kMatColourEntry = 50;

// ------------------------------------------------------------- rink objects
// Index 0 the jack, 1..8 the bowls of an end in delivery order, 9 a far
// sentinel (y 500, never moved or drawn), 10..14 unused.
struct RinkObject {
  float biased = 0;       // 1 bowl, 0 jack: multiplies the bias curl
  float colour = 0;       // side 1 or 4; 15 for the jack
  float launchSpeed = 0;  // speed at release (300 after a collision); -50 waiting
  float biasHand = 0;     // +1 forehand, -1 backhand
  float speed = 0;        // -50 waiting / at rest, 0 stopped, moving while > 0.1
  float x = 0;            // plan units, centre line kCentreLineX
  float y = 0;            // grows towards the mat; ditch below 13
  float heading = 0;      // degrees, 90 straight up the rink
  float prevHeading = 0;  // heading before the last motion step
  float counted = 0;      // 1 while the bowl counts as a shot
  float toucher = 0;      // touched the jack during its own delivery
  float drawnX = 0;       // where the plan mark was last drawn
  float drawnY = 0;
  float live = 0;         // 1 in play, -1 waiting, 0 dead
  float prevDrawnX = 0;   // drawn position before drawnX, drawnY
  float prevDrawnY = 0;
};
// The far sentinel's row: it closes the draw order behind the farthest object.
inline constexpr int kSentinelObject = 9;

struct GameState {
  // ---- fixed tables of the conventions: toggles, sides, tick counters
  std::array<float, 3> flipTable{1, 0, 0};
  std::array<float, 16> otherSide{0, 4, 0, 0, 1};  // 1 <-> 4, others 0
  std::array<float, 11> stepTable{};               // from KXBOWLS.INI

  // ---- rink frame and objects
  float centreX = kCentreLineX;
  float matY = 318;
  float jackStartX = kCentreLineX;
  float jackStartY = 52;
  std::array<RinkObject, 15> objects{};
  std::array<float, 11> pairMemory{};  // 2 + index of the last object hit, 0 none
  std::array<float, 10> drawOrder{};   // kFarthestEntry drawn first, entry 0 last

  // ---- settings block (hand-off record; the game uses the names directly)
  HandOffRecord set;

  // ---- players and match
  float demoMode = 0;
  std::array<float, 5> gameTotal{};  // [1], [4]; travel as score_side1/4
  float gameOver = 0;
  std::string winnerText;
  float resultSent = 0;
  float playStarted = 0;

  // ---- the end in play
  float nextBowl = 1;       // 1..8, then 10 (never 9)
  float lastDelivered = 0;  // also the number of bowls out
  float redBowlsFirst = 0;
  float doubleEnd = 1;
  std::array<float, 5> endShots{};
  float jackOut = 0;
  float jackInDitch = 0;
  float endScored = 0;
  float endPhase = 0;       // 0 open, 1 may close, 2 closed and added
  float endOver = 0;
  float demoInEnd = 0;      // 1: demo mode was on at some time in this end
  float pcMatPlaced = 0;
  std::array<std::array<float, 3>, 9> scoringList{};  // rows 1..8: dist, side, bowl

  // ---- head evaluation outputs (read by the PC player)
  float shotSide = 0;
  float shotBowl = 0;
  float shotBowlDist = 0;
  float oppNearest = 0;
  float oppNearestSide = 0;
  float oppNearestDist = 0;

  // ---- the measure after the last bowl and the score card (game/endcard.cpp)
  std::array<std::array<float, 2>, 100> cardEnds{};  // shots of blue and red, end by end
  float cardCount = 0;    // ends in cardEnds; past 100 the first is folded into the rest
  float cardDropped = 0;  // ends folded so: the first in cardEnds is end cardDropped + 1
  float cardShown = 0;    // "s" and the end of a game show the card over the view
  float cardAtWin = 0;    // the won game has shown its card
  std::array<std::string, 26> endTextsShown{};  // rows 1..25 of page 0, from column 3
  float sortThreshold = 5000;  // keeps its value from pass to pass

  // ---- motion, timing and the main loop
  float anyMoving = 0;
  float wasMoving = 0;
  float scoreDue = 0;
  float idleSeconds = 0;
  float holdTicks = 0;
  float pollCounter = 0;
  std::string passKey;
  float passKeyRepeat = 0;      // 1: the pass key is a held key's auto-repeat
  std::string lastClockText;
  float soundRateCounter = 0;
  float somethingStopped = 0;
  float substepOn = 0;
  float refX = 0, refY = 0;     // reference position (rx, ry) of a motion step
  float toucherCandidate = 0;
  float impactAngle = 0;
  float impactSoundKind = 0;
  float impactSoundExtra = 0;
  float keyReadsOwed = 0;       // pacing: key reads not yet paid for in frames
  float movingPasses = 0;       // passes since anything last came to rest

  // ---- turn control
  float bowlNumber = 1;
  float humanTurn = 1;
  float playerSlot = 1;

  // ---- delivery (human controls and the release)
  float aimAngle = 100;
  float shotType = 0;             // 0 NORMAL, 1 DRIVE
  std::array<float, 2> savedAim{100, 91};
  std::array<std::string, 2> shotLabels{"NORMAL", "DRIVE"};
  float weight = 46;
  float lastWeight = 56;
  float deliveryHand = 0;
  float releaseNow = 0;
  float aimStep = 0.5f;
  float weightBoost = 0;
  float keyboardFlagsSnapshot = 0;
  std::array<float, 5> biasClassOfSide{};
  std::array<float, 4> biasStrength{};
  float hand = 1;
  float aimError = 0;
  float weightError = 0;
  float pcShooting = 0;

  // ---- PC player working values
  std::array<float, 3> pcTarget{};
  float pcShotKind = 0;
  float sideBalance = 0;
  float pcRemarkIndex = 0;

  // ---- green conditions
  float grassSpeed = 160;
  float windBase = 150;
  float windDrift = 0;
  std::array<float, 256> grassFactorTable{};

  // ---- tables from KXBOWLS.INI (constant after start-up)
  float imageBufferCapacity = 0;
  std::array<std::string, 26> fmEffects;
  std::array<std::string, 9> fmRegisterLists;
  std::array<float, 53> ringAspectTable{};  // by heading: entry 1 + heading / 7.5
  std::array<float, 54> rinkTable{};        // parts begin at the k...Entry constants
  float stepDivisor = 1;
  float biasBase = 1;
  float grassRamp = 0;
  float fixedDeceleration = 1;
  float speedScale = 1;
  std::array<std::string, 41> pcRemarks;
  std::array<float, 96> headingAspect{};

  // ---- display state
  float viewMode = 0;        // 0 mat view, 1 half-way 2x, 2 4x zoom
  float followBowl = 0;
  float focusObject = 0;
  float zoomShiftX = 0, zoomShiftY = 0;
  float zoomRecentre = 0;
  float playDirection = 1;
  float colouredBowls = 0;
  float visiblePage = 0;
  float showHelpPrompt = 1;
  std::string statusText;
  float statusColour = 15;
  float aimShowSeconds = 0;
  float grassNoticeSeconds = 0;  // the frame keeps the new-grass notice up while > 0
  std::string shownMessage;     // the message on row 1; empty under the score line
  float shownColour = 15;
  float shotLabelSeconds = 0;   // the shot-type label stands alone on row 1

  // ---- scenery captured from the loader's pictures
  float backdropColour = 0;
  kx::Block bankStrip, edgeStrip;             // every scene load
  kx::Block twoPlayerIcon, vsPcIcon, planHeader;  // panel picture, once
  float edgeRestorePending = 0;
  float guideY = 2;
  float guideOffset = 0;

  // ---- frame composition and quality
  float windowShape = 0;
  float windowLeadY = 850;
  float windowCX = 237, windowCY = 200, windowL = 0;
  float winX1 = kViewLeft, winY1 = kViewTop, winX2 = kViewRight, winY2 = kViewBottom;
  float redrawRow = 5000;
  float graphicsDrawWorking = 19;  // the renderer's copy of graphics_draw
  float speedReadoutAge = 8;
  float meterRedraw = 0;
  kx::Block windowBuffer, bandBuffer;

  // ---- scenes and companion programs
  float startSceneOffset = 1;
  float afterLoadPage = 1;   // page shown after a scene load: 1 in set-up, then 0
  float learnSceneBase = 0;  // learning edition: 78 once the panel is loaded
  // learning edition: the play edition's values of these hand-off fields,
  // kept aside while the lessons use their own, written back as they were read
  float playSceneOffset = 0;
  float playStartCount = 0;
  float playScoreSide1 = 0;
  float playScoreSide4 = 0;
  float playTournamentMode = 0;
  float playResultPending = 0;
  float playPcSide = 4;
  float playVsPc = 1;
  float playWindDirection = 0;
  float playWindNow = 0;
  float savedLesson = 0;      // learning edition: the lesson its file holds (0 none, -1 unreadable)
  std::string pendingNotice;  // shown once on the status line (settings recovery)
  float keepSavedSettings = 0;  // 1: the unpack failed, KXMENU.CFG is not packed over
};

extern GameState g;

// Helpers of the block. A value used as an index is rounded to the nearest
// integer (halves to even); an index outside a table reads 0.
int idx(float v);
float flip(float v);      // flipTable[v]: 0 -> 1, 1 -> 0, 2 -> 0
float other(float side);  // otherSide[side]: 1 <-> 4, anything else 0
float advance(float counter);  // stepTable[counter]
// A bowl is the PC's when demo mode is on, or its side is pc_side in a game
// against the PC.
bool isPcBowl(int object);
// Back to the program-start state (all zero, start values), for tests.
void resetGameState();
