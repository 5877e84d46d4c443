// The main loop: one pass per call, the key commands and turn control.
// A pass runs in phases: the keys (poll, the loop's own keys, the clock's
// second, the commands), the turn (whose bowl, the swing and release, the
// end rules, what moves now), the motion step, the frame, and the head
// evaluation once everything has come to rest.
//
// Motion advances one fixed step per pass, so the pass is the game's clock.
// A pass costs two console frames; the delay setting adds poll turns, and
// every poll turn beyond the four of a pass costs a hundredth of a frame,
// so a larger delay slows play on the real and on the virtual clock alike.
#include <cctype>
#include <cstdint>
#include <string>
#include <string_view>

#include "game/format.h"
#include "game/game.h"
#include "game/stats.h"
#include "platform/keys.h"
#include "platform/numform.h"

namespace {

constexpr float kPollTurnCost = 0.01f;  // frames per extra poll turn
// However large the delay setting (the editor takes up to 999999999), a
// pass waits about a second at most: its poll turns pay for this many
// frames, its own two make it 70. Every level up to 49 stays below it.
constexpr int kMaxPollFrames = kx::kFramesPerSecond - 2;
// Stands for the key that stopped a swing: it matches no command.
const std::string kSwingStopMarker = "\xff";

std::string lowerCase(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The pass key is lower-cased whole, the scan character of an extended key
// too, so the commands compare it with their keys in that form.
std::string lowered(std::string_view key) { return lowerCase(std::string(key)); }

const std::string kEsc = lowered(kx::key::Esc);
const std::string kForehand = lowered(kx::key::Up);
const std::string kBackhand = lowered(kx::key::Down);
const std::string kAimLeft = lowered(kx::key::Left);
const std::string kAimRight = lowered(kx::key::Right);
const std::string kJackUp = lowered(kx::key::PgUp);
const std::string kJackDown = lowered(kx::key::PgDn);
const std::string kMatUp = lowered(kx::key::Home);
const std::string kMatDown = lowered(kx::key::End);
const std::string kSpreadLess = lowered(kx::key::Ins);
const std::string kSpreadMore = lowered(kx::key::Del);
const std::string kHelp = lowered(kx::key::F1);
const std::string kMenu = lowered(kx::key::F2);
const std::string kNextScene = lowered(kx::key::F3);
const std::string kNextSeason = lowered(kx::key::F4);
const std::string kStatistics = lowered(kx::key::F9);
// F5, F6, F7 and F8 choose the bias classes 3, 2, 1 and 0.
const std::string kBiasClassKeys[] = {lowered(kx::key::F8), lowered(kx::key::F7), lowered(kx::key::F6),
                                      lowered(kx::key::F5)};

// One frame of the pass's pacing; a closed window ends the game at once.
void paceFrame() {
  kx::waitFrame();
  if (kx::closeRequested()) exitGame();
}

void keyPoll() {
  g.passKey.clear();
  g.passKeyRepeat = 0;
  const float gate = (1 + g.set.delay_loops) / 100;
  g.focusObject = g.followBowl == 1 ? g.lastDelivered : 0;
  const int64_t last = 3 + static_cast<int64_t>(g.set.delay_loops);
  int paidFrames = 0;
  for (int64_t i = 0; i <= last; ++i) {
    g.pollCounter += 1;
    if (i >= 4) {
      g.keyReadsOwed += kPollTurnCost;
      if (g.keyReadsOwed >= 1) {
        if (paidFrames == kMaxPollFrames) break;  // the rest of the delay is let off
        g.keyReadsOwed -= 1;
        paceFrame();
        ++paidFrames;
      }
    }
    // The first 50 turns read the keyboard every time, later ones only once
    // the counter passes the gate: it matters for delays of 99 and more.
    if (i < 50 || g.pollCounter > gate) {
      std::string key = lowerCase(kx::inkey());
      g.pollCounter = 0;
      if (!key.empty()) {
        g.passKey = key;
        g.passKeyRepeat = kx::keyIsRepeat() ? 1 : 0;
      }
      if (g.passKey == kEsc) break;
    }
  }
}

bool isSwingKey(const std::string& k) { return k == kForehand || k == kBackhand; }

// Only a new press starts or ends a swing. While a swing runs, the
// auto-repeats of a held key are no key at all (holding the delivery key
// builds weight, it does not let the bowl go), and a held delivery key never
// starts the next swing by itself.
void dropSwingRepeats() {
  if (g.passKeyRepeat == 1 && (g.deliveryHand != 0 || isSwingKey(g.passKey))) g.passKey.clear();
}

// Every new end starts here: an end begun in demo mode stays a demo end.
void beginEnd() {
  noteNewEnd();
  startEnd();
  g.demoInEnd = g.demoMode;
}

bool accuracyToggleOn() { return static_cast<float>(kx::shiftState()) != g.keyboardFlagsSnapshot; }

void setColouredBowlsFromSeason() { g.colouredBowls = g.set.scenery_mode > 3 ? 1 : 0; }

// The keys the loop takes before any command: ESC asks whether to leave
// (any other key goes on, with ESC as the pass key), "*" makes the present
// shift and lock keys the neutral ones, and the clock's second ticks.
void loopKeys() {
  if (g.passKey == kEsc) exitPrompt();
  if (g.passKey == "*") {
    g.keyboardFlagsSnapshot = static_cast<float>(kx::shiftState());
    g.passKey.clear();
  }
  std::string clock = kx::timeText();
  if (clock != g.lastClockText) {
    g.lastClockText = clock;
    secondTick();
  }
}

// The space bar speeds the weight up for one pass and the accuracy toggle
// gives fine aim steps. The hold counter runs while no key comes; a key
// once a swing has run two quiet passes lets the bowl go and does nothing
// else.
void swingKeys() {
  g.weightBoost = 0;
  g.aimStep = 0.5f;
  if (accuracyToggleOn()) g.aimStep = 0.1f;
  if (g.passKey == kx::key::Space) {
    g.weightBoost = 3;
    g.passKey.clear();
  }
  if (g.passKey.empty() || g.nextBowl > lastBowl()) {
    g.holdTicks = advance(g.holdTicks);
  } else if (g.holdTicks > 1 && g.deliveryHand != 0) {
    g.releaseNow = 1;
    g.passKey = kSwingStopMarker;
  }
}

// "n" abandons the end in practice; in tournament mode it only follows a
// closed or void end, and demo mode goes on by itself. A won game waits for
// a reset.
bool nextEndAsked() {
  bool asked = g.passKey == "n" || (g.endOver == 1 && g.demoMode == 1) ||
               (g.jackOut == 1 && g.demoMode == 1);
  return asked && (g.set.tournament_mode == 0 || g.endOver == 1 || g.jackOut == 1) &&
         g.gameOver == 0;
}

// Motion has started or stopped: the status line says so, and once all is
// at rest the head is due and the quiet seconds count from nought.
void noteMotionChange() {
  g.anyMoving = anyObjectMoving();
  if (g.anyMoving == g.wasMoving) return;
  g.wasMoving = g.anyMoving;
  showStatus();
  if (g.anyMoving == 0) {
    g.scoreDue = 1;
    g.idleSeconds = 0;
  }
}

// The learning area lets the jack be put anywhere across the rink before
// the first bowl; beyond a sideline it voids the end.
void learningJackKeys() {
  if (g.lastDelivered != 0 || (g.passKey != "k" && g.passKey != "j")) return;
  g.objects[0].x += g.passKey == "k" ? 5.0f : -5.0f;
  // plan marks draw only while something moves: borrow that for the jack
  const float was = g.anyMoving;
  g.anyMoving = 1;
  drawMark(0);
  g.anyMoving = was;
}

}  // namespace

void mainLoopPass() {
  if (kx::closeRequested()) exitGame();
  if constexpr (kLearn) g.set.tournament_mode = 0;
  keyPhase();
  turnPhase();
  motionPass();
  renderFrame();
  headPhase();
  if constexpr (kLearn) learningJackKeys();
  paceFrame();
  paceFrame();
}

void keyPhase() {
  keyPoll();
  dropSwingRepeats();
  // before the swing keys: a pause never lets the bowl go
  if (pauseKey(g.passKey)) {
    pauseGame();
    g.passKey.clear();
  }
  loopKeys();
  swingKeys();
  if (nextEndAsked()) beginEnd();
  if (!g.passKey.empty()) keyCommands();
  // Demo mode never scores: not even an end it only took part in.
  if (g.demoMode == 1) g.demoInEnd = 1;
  g.soundRateCounter = advance(g.soundRateCounter);
}

void turnPhase() {
  if (g.anyMoving == 0) turnControl();
  noteMotionChange();
  if (g.gameOver == 1) showStatus();
  // Nothing moves: every pair may meet again.
  if (g.anyMoving == 0)
    for (float& m : g.pairMemory) m = 0;
}

void headPhase() {
  if (g.scoreDue != 1) return;
  showStatus();
  evaluateHead();
  noteRest();
  g.scoreDue = 0;
}

void keyCommands() {
  const std::string& k = g.passKey;
  if ((k == "+" || k == "=") && g.set.auto_speed_set < 255) {
    g.set.auto_speed_set += 1;
    applySpeedLevel();
  }
  if (k == "-" && g.set.auto_speed_set > 0) {
    g.set.auto_speed_set -= 1;
    applySpeedLevel();
  }
  if (k == kx::key::Enter) {
    toggleShotType();
    showShotLabel();
  }
  if (k == "e" && !kLearn) {
    g.doubleEnd = flip(g.doubleEnd);
    showStatus();
  }
  if (g.set.tournament_mode == 0) practiceKeys();
  if (k == kAimLeft) {
    adjustAim(-1);
    g.aimShowSeconds = 5;
    showStatus();
  }
  if (k == kAimRight) {
    adjustAim(+1);
    g.aimShowSeconds = 5;
    showStatus();
  }
  if (k == "r") resetGame();
  if (k.size() == 1 && k[0] >= '1' && k[0] <= '4') selectView(k[0] - '0');
  if (k == "a") g.colouredBowls = flip(g.colouredBowls);
  if (k == "s") toggleCard();
  if (k == "~" && accuracyToggleOn()) g.visiblePage = flip(g.visiblePage);
  if (k == "o" && !kLearn) {
    g.playDirection = g.playDirection == -1 ? 1.0f : -1.0f;
    loadScene();
  }
  if (k == kNextSeason) {
    if constexpr (kLearn) {
      // every lesson, the same one again too, starts on an empty green
      if (g.set.scene_offset - 1 >= 1) g.set.scene_offset -= 1;
      loadScene();
      beginEnd();
    } else {
      g.set.scenery_mode += 1;
      applySeasonPalette();
      if (g.set.scenery_mode > 4) {
        g.set.scenery_mode = 1;
        applySeasonPalette();
      }
      keepSessionAsItGoes();
    }
    setColouredBowlsFromSeason();
  }
  if (g.showHelpPrompt == 1) setColouredBowlsFromSeason();
  if (k == kNextScene) {
    if constexpr (kLearn) {
      g.set.scene_offset += 1;
      loadScene();
      beginEnd();
    } else {
      g.set.scene_offset += 2;
      loadScene();
      newGreenConditions();
      g.visiblePage = 0;
    }
  }
  if (k == kMenu) runMenu();
  if (k == kHelp) runHelp();
  if (k == "g") showConditions();
  if (k == kStatistics) showStatistics();
  g.showHelpPrompt = 0;
  g.pendingNotice.clear();
}

void practiceKeys() {
  std::string& k = g.passKey;
  if (k == kx::key::Tab && g.anyMoving != 0) stopAll();
  if (k == "d") {
    g.demoMode = flip(g.demoMode);
    if constexpr (kLearn) g.viewMode = 2 * g.demoMode;
    k.clear();
  }
  if (k == kSpreadLess && g.lastDelivered == 0) changePcSpread(-1);
  if (k == kSpreadMore && g.lastDelivered == 0) changePcSpread(+1);
  if (g.lastDelivered <= 1 && g.humanTurn == 1)
    for (int biasClass = 0; biasClass <= 3; ++biasClass)
      if (k == kBiasClassKeys[biasClass]) selectBiasClass(biasClass);
  if (k == ";" && g.nextBowl == 1) {
    g.redBowlsFirst = flip(g.redBowlsFirst);
    assignSides();
    restAll();
    g.idleSeconds = 0;
  }
  if (k == "c") {
    g.set.pc_side = other(g.set.pc_side);
    g.idleSeconds = 0;
  }
  if (k == "'" || k == "\"") {  // help page 1 names both
    g.set.vs_pc = flip(g.set.vs_pc);
    g.idleSeconds = 3;
  }
  if (k == "w") newWindDirection();
}

void turnControl() {
  const std::string& k = g.passKey;
  g.bowlNumber = g.lastDelivered + 1;
  g.humanTurn = 1;
  const RinkObject& next = g.objects[idx(g.nextBowl)];
  g.playerSlot = next.colour == g.set.pc_side ? 2 : 1;
  if (g.demoMode == 1 || (next.colour == g.set.pc_side && g.set.vs_pc == 1)) g.humanTurn = 0;
  applyBiasClass();

  if (g.lastDelivered == 0) {
    if (g.humanTurn == 1) {
      if (k == kJackUp) moveJack(-1);
      if (k == kJackDown) moveJack(+1);
      if (k == kMatUp) moveMat(-1);
      if (k == kMatDown) moveMat(+1);
    } else if (g.set.tournament_mode == 1) {
      pcMatPlacement();
    }
  }
  if (g.humanTurn == 1) {
    g.meterRedraw = 1;
    if (g.deliveryHand != 0) swingPass();
  }
  if (g.humanTurn == 1 && g.nextBowl <= lastBowl() && g.gameOver == 0 && g.jackOut == 0) {
    if (k == kForehand) {
      startSwing(+1);
      g.holdTicks = 0;
    }
    if (k == kBackhand) {
      startSwing(-1);
      g.holdTicks = 0;
    }
  }
  if (g.humanTurn == 1 && g.releaseNow == 1 && g.deliveryHand != 0) {
    g.hand = g.deliveryHand;
    g.holdTicks = 0;
    g.releaseNow = 0;
    g.lastWeight = g.weight;
    releaseBowl();
    g.playStarted = 1;  // from now on new ends alternate (double ends)
    return;
  }
  drawMatMark();
  if (g.showHelpPrompt == 1 || g.idleSeconds > 3 || g.demoMode == 1) showEndShots();
  jackOutTest();
  closeEnd();
  winTest();
  if (g.idleSeconds == 9) showStatus();
  // A won game is over, even when a lower target score ended it mid-end.
  if (g.humanTurn == 0 && g.idleSeconds >= 4 && g.nextBowl <= lastBowl() && g.gameOver == 0) {
    pcChooseShot();
    g.playStarted = 1;
  }
}

void secondTick() {
  g.idleSeconds = advance(g.idleSeconds);
  windTick();
  if (g.set.delay_loops < 0) g.set.delay_loops = 0;
  g.speedReadoutAge = advance(g.speedReadoutAge);
  if (g.aimShowSeconds > 0) g.aimShowSeconds -= 1;
  if (g.grassNoticeSeconds > 0) g.grassNoticeSeconds -= 1;
  shotLabelTick();
}

void applySpeedLevel() {
  const float s = g.set.auto_speed_set;
  g.speedReadoutAge = 1;
  g.set.delay_loops = 0;
  g.set.graphics_memory = 3 * s + 5;
  g.set.graphics_draw = 3 * s + 2;
  if (g.set.graphics_draw > 19) g.set.graphics_draw = 19;
  if (s > 33) {
    const float d = 5 * (s - 33);
    g.set.delay_loops = d * d;
    g.set.graphics_memory = 124;
    g.set.graphics_draw = 19;
  }
}

void resetGame() {
  g.playDirection = -1;
  g.endShots[1] = g.endShots[4] = 0;
  g.gameTotal[1] = g.gameTotal[4] = 0;
  g.gameOver = 0;
  g.resultSent = 0;
  g.winnerText.clear();
  g.matY = 318;
  g.set.start_count = 0;
  resetGameStats();
  resetFormatEnds();
  clearCard();
  beginEnd();
}
