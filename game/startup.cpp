// Start-up, the data file, the hand-off file and every companion call.
//
// The game is the hub: it starts each companion as a child and waits. Data
// travel in KXMENU.TMP and in single marks that a child leaves in the text
// cells of the shared screen; the game reads a mark once, right after the
// child has ended, from the page the child left it on.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "game/game.h"
#include "platform/files.h"
#include "platform/numform.h"

namespace {

constexpr const char* kHandOffFile = "KXMENU.TMP";
constexpr const char* kSavedSettings = "KXMENU.CFG";
constexpr const char* kDamagedSettings = "KXMENU.BAD";
constexpr int kUnpackCode = 315867;
constexpr int kPackCode = 592031;

// The shipped settings (data/default-settings.tmp): the game starts from
// these when the saved ones cannot be used.
constexpr const char* kDefaultSettings =
    "14,0,0,1,1,2,0,0,0,.5,.5\r\n"
    "2,1,1,21,25,30,45,0,40,60,98,3,19,160,38,150,0,98,0,4,1,0\r\n";

// Run-time error numbers of the platform's message.
constexpr int kErrPastEnd = 62;

std::string helpCommand(int code) { return "KXHELP.EXE /" + kx::numToText(static_cast<float>(code)); }

// A whole item in one of the number forms the writers produce: sign,
// digits with at most one point, an optional exponent. Nothing else.
bool isNumberItem(const std::string& s) {
  size_t i = 0, n = s.size();
  if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
  size_t digits = 0;
  while (i < n && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
  if (i < n && s[i] == '.') {
    ++i;
    while (i < n && s[i] >= '0' && s[i] <= '9') ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < n && (s[i] == 'E' || s[i] == 'e' || s[i] == 'D' || s[i] == 'd')) {
    ++i;
    if (i < n && (s[i] == '+' || s[i] == '-')) ++i;
    size_t expDigits = 0;
    while (i < n && s[i] >= '0' && s[i] <= '9') ++i, ++expDigits;
    if (expDigits == 0) return false;
  }
  return i == n;
}

bool within(float v, float lo, float hi) { return v >= lo && v <= hi; }
bool whole(float v) { return v == std::nearbyint(v); }

// The ranges the settings editor accepts, and for the carried values the
// ranges the game itself produces. A record outside them would index tables
// wrongly or lock the player out, so it is not taken.
bool inRange(const HandOff& h) {
  const float kWindTolerance = 0.001f;
  return within(h.auto_speed_set, 0, 255) && within(h.delay_loops, 0, 999999999.0f) &&
         h.scene_offset >= 1 && whole(h.scene_offset) &&
         std::fmod(h.scene_offset, 2.0f) == 1.0f && within(h.scenery_mode, 0, 4) &&
         whole(h.scenery_mode) && within(h.pc_handicap, 0, 9) && h.start_count >= 0 &&
         h.score_side1 >= 0 && h.score_side4 >= 0 &&
         within(h.wind_limit, 0, 5.8f + kWindTolerance) &&
         within(h.wind_now, 0, 5.8f + kWindTolerance) && within(h.sound_system, 0, 2) &&
         whole(h.sound_system) && within(h.bias_side1, 0, 3) && whole(h.bias_side1) &&
         within(h.bias_side2, 0, 3) && whole(h.bias_side2) && within(h.end_score, 1, 100) &&
         within(h.pc_drive_jack_pct, 0, 100) && within(h.pc_remove_pct, 0, 100) &&
         within(h.pc_point_gain_pct, 0, 100) && within(h.pc_cross_pct, 0, 100) &&
         within(h.pc_behind_pct, 0, 100) && within(h.accuracy_player, 0, 100) &&
         within(h.chip_odds, 1, 10) && within(h.graphics_draw, 1, 26) &&
         within(h.grass_speed, 5, 1000) && within(h.graphics_memory, 5, 164) &&
         within(h.wind_direction, 0, 359) && (h.tournament_mode == 0 || h.tournament_mode == 1) &&
         within(h.accuracy_pc, 0, 100) && within(h.result_pending, -1, 1) &&
         (h.pc_side == 1 || h.pc_side == 4) && (h.vs_pc == 0 || h.vs_pc == 1);
}

// 33 numbers from the text of a hand-off file; false when any is missing,
// not a number, or out of range.
bool parseHandOff(kx::TextIn& in, HandOff& out) {
  HandOff h;
  for (int i = 1; i <= kHandOffFields; ++i) {
    std::string item = in.readString();
    if (in.pastEnd() || !isNumberItem(item)) return false;
    float v = kx::textToNum(item);
    if (!std::isfinite(v) || std::fabs(v) > 1e30f) return false;
    handOffField(h, i) = v;
  }
  if (!inRange(h)) return false;
  out = h;
  return true;
}

// The learning edition hands a won lesson game to kxmenu as a practice game
// at 0 : 0; the scores, mode, result and sides that come back are the
// rating's, not the play edition's, and are not kept.
bool ratingLessonGame = false;

// A record taken into the settings block. The learning edition keeps its
// own scene position, scores and sides: the play edition's fields go to
// places nothing else uses, to be written back as they were, and the file
// is written straight back.
void takeHandOff(const HandOff& h) {
  if constexpr (kLearn) {
    HandOff kept = g.set;
    g.set = h;
    g.learnField4 = h.scene_offset;
    g.learnField7 = h.start_count;
    if (!ratingLessonGame) {
      g.learnField8 = h.score_side1;
      g.learnField9 = h.score_side4;
      g.learnField28 = h.tournament_mode;
      g.learnField30 = h.result_pending;
      g.learnField31 = h.pc_side;
      g.learnField32 = h.vs_pc;
    }
    g.set.pc_side = kept.pc_side;
    g.set.vs_pc = kept.vs_pc;
    g.set.scene_offset = kept.scene_offset;
    g.set.start_count = kept.start_count;
    g.set.score_side1 = kept.score_side1;
    g.set.score_side4 = kept.score_side4;
    writeHandOff();
  } else {
    g.set = h;
    g.gameTotal[1] = h.score_side1;
    g.gameTotal[4] = h.score_side4;
  }
}

// The shipped settings (those of a first start) into the settings block.
void takeShippedSettings() {
  kx::TextIn in;
  in.openText(kDefaultSettings);
  HandOff h;
  parseHandOff(in, h);
  takeHandOff(h);
}

// The unpack itself failed: play on the shipped settings, but leave the
// saved ones untouched for the next start (nothing is packed at exit).
void playOnShippedSettings() {
  takeShippedSettings();
  g.keepSavedSettings = 1;
  g.pendingNotice = "Settings not read: KXMENU.CFG kept";
}

// The saved settings decoded to nothing usable: start from the shipped ones,
// keep the damaged file for the player to look at, and say so once. A file
// that cannot be copied aside is left where it is, and nothing is packed
// over it.
void recoverSettings() {
  if (!kx::fileExists(kSavedSettings)) {
    takeShippedSettings();
    g.pendingNotice = "Settings reset: no KXMENU.CFG found";
    return;
  }
  std::vector<uint8_t> bytes;
  if (!kx::readBytes(kSavedSettings, bytes) || !kx::writeBytes(kDamagedSettings, bytes)) {
    playOnShippedSettings();
    return;
  }
  kx::deleteFile(kSavedSettings);
  takeShippedSettings();
  g.pendingNotice = "Settings reset: KXMENU.BAD kept";
}

// KXMENU.TMP holds a whole record the game would take.
bool handOffFileUsable() {
  kx::TextIn in;
  if (!in.open(kHandOffFile, true)) return false;
  HandOff h;
  return parseHandOff(in, h);
}

// A hand-off file left by an earlier run (its pack failed, or it was
// killed with a companion open) holds newer settings than KXMENU.CFG. It is
// packed first, so that the unpack does not replace it with older ones; when
// that fails too, it is played from and kept. True when it was taken.
bool takeLeftOverHandOff() {
  if (!kx::fileExists(kHandOffFile) || !handOffFileUsable()) return false;
  frameChildCall();
  const int packed = kx::runChild(helpCommand(kPackCode));
  restoreAfterChild();
  if (packed == 0) return false;
  readHandOff();
  g.pendingNotice = "Settings not saved: KXMENU.TMP kept";
  return true;
}

// Start-up steps 3 to 5: the settings, scores and sides of the last run.
void takeSavedSettings() {
  const bool leftOver = takeLeftOverHandOff();
  if (!leftOver) {
    // A failed unpack (the program itself ended badly, or could not write
    // its output) is tried once more; only a clean unpack that still gives
    // no usable record means the file is bad.
    int unpacked = 0;
    for (int attempt = 0; attempt < 2; ++attempt) {
      frameChildCall();
      unpacked = kx::runChild(helpCommand(kUnpackCode));
      restoreAfterChild();
      if (unpacked == 0) break;
    }
    if (!readHandOff()) {
      if (unpacked == 0) {
        recoverSettings();
      } else {
        playOnShippedSettings();
      }
    }
  }
  g.graphicsDrawWorking = g.set.graphics_draw;
  if (!leftOver) kx::deleteFile(kHandOffFile);
}

// Said on the cleared screen as the game ends, with time to read it.
void sayAtExit(const std::string& text) {
  std::fprintf(stderr, "%s\n", text.c_str());
  kx::color(15);
  kx::locate(12, 2);
  kx::print(text);
  for (int frame = 0; frame < 3 * kx::kFramesPerSecond; ++frame) {
    if (kx::closeRequested() || !kx::inkey().empty()) break;
    kx::waitFrame();
  }
}

// Start values of a new game; the program-start values of the state block
// are the start values, so set-up takes them from a fresh block.
void setUpStartValues() {
  const GameState d{};
  g.matY = d.matY;
  g.jackStartX = d.jackStartX;
  g.jackStartY = d.jackStartY;
  g.demoMode = d.demoMode;
  g.gameOver = d.gameOver;
  g.winnerText = d.winnerText;
  g.resultSent = d.resultSent;
  g.playStarted = d.playStarted;
  g.doubleEnd = kLearn ? 0 : d.doubleEnd;
  if constexpr (kLearn) {
    g.set.pc_side = 4;
    g.set.vs_pc = 1;
  }
  g.aimAngle = d.aimAngle;
  g.shotType = d.shotType;
  g.savedAim = d.savedAim;
  g.weight = d.weight;
  g.lastWeight = d.lastWeight;
  g.deliveryHand = d.deliveryHand;
  g.releaseNow = d.releaseNow;
  g.holdTicks = d.holdTicks;
  g.idleSeconds = d.idleSeconds;
  g.aimShowSeconds = d.aimShowSeconds;
  g.windBase = d.windBase;
  g.windDrift = d.windDrift;
  g.newGrassDue = d.newGrassDue;
  g.viewMode = d.viewMode;
  g.followBowl = d.followBowl;
  g.zoomRecentre = d.zoomRecentre;
  g.colouredBowls = d.colouredBowls;
  g.visiblePage = d.visiblePage;
  g.showHelpPrompt = d.showHelpPrompt;
  g.speedReadoutAge = d.speedReadoutAge;
  g.learnSceneBase = 0;
  buildGrassFactorTable();  // and the bias strengths of the four classes
  buildHeadingAspect();
}

// ---- companions that fail, and a second copy in the folder

// Set once play has begun: from then on a failure still saves the session.
bool playing = false;
// The status the game's own exit ends with: 1 after a companion failed.
int exitStatus = 0;

std::string childStatusText(int status) {
  constexpr int kSignalBase = 128;  // runChild's status for a child a signal ended
  if (status > kSignalBase && status <= kSignalBase + 64)
    return "ended by signal " + std::to_string(status - kSignalBase);
  return "exit status " + std::to_string(status);
}

// Said on stderr and on the page the player sees, white on black, below
// whatever the child left there (its own message names the file it missed);
// then time to read it: ten seconds, or until a key or a close.
void showFailure(const std::string& text) {
  std::fprintf(stderr, "%s\n", text.c_str());
  kx::screen(kx::visiblePage(), kx::visiblePage());
  kx::palette(0, 0);
  kx::palette(15, 63);
  kx::color(15);
  if (kx::cursorCol() != 1) kx::printLine();
  kx::print(text);
  for (int frame = 0; frame < 10 * kx::kFramesPerSecond; ++frame) {
    if (kx::closeRequested() || !kx::inkey().empty()) break;
    kx::waitFrame();
  }
}

// Two copies in one folder would each take the other's half-written
// settings for damaged ones. The second says so and touches nothing.
[[noreturn]] void refuseSecondCopy() {
  kx::screen(0, 0);
  kx::cls();
  kx::locate(12, 2);
  showFailure("The game is already running in this folder.");
  kx::endProgram(1);
}

// kxdetail that fails or crashes has not passed the check: no success.
void checkDetailResult(int status) {
  if (status == 0 || kx::closeRequested()) return;
  kx::screen(1, 1);
  kx::cls();
  kx::locate(12, 2);
  showFailure("kxdetail failed (" + childStatusText(status) + "): the game cannot start");
  kx::endProgram(1);
}

// kxloader ended badly (a data file missing or damaged, its message on the
// screen): no scenery can be drawn, so the game ends, with the session
// saved once play has begun (before that nothing has changed).
[[noreturn]] void sceneLoaderFailed(int status) {
  showFailure("kxloader failed (" + childStatusText(status) + "): the game cannot go on");
  if (!playing) kx::endProgram(1);
  exitStatus = 1;
  exitGame();
}

}  // namespace

void frameChildCall() {
  kx::screen(1, 1);
  kx::cls();
}

void restoreAfterChild() {
  kx::screen(0, idx(g.visiblePage));
  applySeasonPalette();
}

void readDataFile() {
  kx::TextIn in("KXBOWLS.INI");
  g.imageBufferCapacity = in.readNumber();
  in.readString();
  for (auto& e : g.fmEffects) e = in.readString();
  for (auto& r : g.fmRegisterLists) r = in.readString();
  in.readString();
  for (auto& a : g.ringAspectTable) a = in.readNumber();
  in.readString();
  for (auto& r : g.rinkTable) r = in.readNumber();
  in.readString();
  in.readNumber();
  g.stepDivisor = in.readNumber();
  g.biasBase = in.readNumber();
  g.grassRamp = in.readNumber();
  g.fixedDeceleration = in.readNumber();
  g.speedScale = in.readNumber();
  for (auto& r : g.pcRemarks) r = in.readString();
  for (auto& s : g.stepTable) s = in.readNumber();
  if (in.pastEnd()) kx::runtimeError(kErrPastEnd, "readDataFile");
  in.close();
  // The window copy must hold the whole 3-D view whatever the file says.
  const float kWholeView = 471.0f * 249.0f;
  float capacity = std::fmin(std::fmax(g.imageBufferCapacity, kWholeView), 4.0f * kWholeView);
  g.windowBuffer.px.reserve(static_cast<size_t>(capacity));
}

bool readHandOff() {
  kx::TextIn in;
  if (!in.open(kHandOffFile, true)) return false;
  HandOff h;
  if (!parseHandOff(in, h)) return false;
  in.close();
  takeHandOff(h);
  return true;
}

bool writeHandOff() {
  if constexpr (kLearn) g.set.tournament_mode = 0;
  HandOff h = g.set;
  if constexpr (kLearn) {
    h.scene_offset = g.learnField4;
    h.start_count = g.learnField7;
    if (ratingLessonGame) {
      h.score_side1 = 0;
      h.score_side4 = 0;
      h.tournament_mode = 0;
    } else {
      // the play edition's unfinished game and sides, as they were read
      h.score_side1 = g.learnField8;
      h.score_side4 = g.learnField9;
      h.tournament_mode = g.learnField28;
      h.result_pending = g.learnField30;
      h.pc_side = g.learnField31;
      h.vs_pc = g.learnField32;
    }
  } else {
    h.score_side1 = g.gameTotal[1];
    h.score_side4 = g.gameTotal[4];
  }
  kx::TextOut out(kHandOffFile);
  auto line = [&h](int first, int last) {
    std::string text;
    for (int i = first; i <= last; ++i) {
      if (i > first) text += ',';
      text += kx::writeForm(handOffField(h, i));
    }
    return text;
  };
  out.writeLine(line(1, 11));
  if constexpr (kLearn) g.set.scene_offset = 1;
  out.writeLine(line(12, kHandOffFields));
  return out.close();
}

void playFmEffect(int n) {
  if (n < 0 || n >= static_cast<int>(g.fmEffects.size())) return;
  const std::string& effect = g.fmEffects[n];
  auto field = [](const std::string& text, size_t pos, float& v) {
    if (text.size() < pos) return false;
    v = kx::textToNum(std::string_view(text).substr(pos - 1, 4));
    return true;
  };
  float list = 0;
  if (!field(effect, 61, list)) return;
  int r = idx(list);
  if (r < 0 || r >= static_cast<int>(g.fmRegisterLists.size())) return;
  const std::string& regs = g.fmRegisterLists[r];
  for (size_t i = 1; i <= 57; i += 4) {
    float reg = 0, value = 0;
    if (!field(regs, i, reg) || !field(effect, i, value)) continue;
    kx::fmWrite(idx(reg), idx(value));
  }
}

void loadScene() {
  // One rewind at most: with the first pair missing too, the game goes on
  // with the plain green instead of asking the loader for ever.
  bool rewound = false;
  for (;;) {
    kx::screen(1, 1);
    kx::palette(0, 0);
    kx::color(5, 0);
    kx::cls();
    float n = g.set.scene_offset + (g.playDirection == 1 ? 1.0f : 0.0f);
    // A lesson is its scene_offset alone: the learning edition has no other
    // end to play from, whatever "r" has left in playDirection.
    if constexpr (kLearn) {
      if (g.learnSceneBase != 0) n = g.learnSceneBase + g.set.scene_offset + 1;
    }
    const int loaded = kx::runChild("kxloader.exe @ " + kx::numToText(n));
    if (loaded != 0) sceneLoaderFailed(loaded);
    if (kx::screenCharOnPage(0, 1, 2) == 236) kx::endProgram();
    if (g.set.scene_offset <= 0) {
      kx::screen(0, 1);
      captureScene(true);
      break;
    }
    kx::color(8);
    kx::screen(0, 1);
    captureScene(false);
    if (kx::screenChar(1, 1) == 176 && !rewound) {
      g.set.scene_offset = 1;
      g.playDirection = 1;
      g.idleSeconds = 2;
      kx::locate(1, 1);
      kx::print("  ");
      rewound = true;
      continue;
    }
    kx::locate(1, 1);
    kx::print("  ");
    kx::fillBox(2, 99, 472, 347, 2);
    restartBand();
    kx::screen(0, idx(g.afterLoadPage));
    applySeasonPalette();
    showScoreLine();
    break;
  }
  kx::fillBox(0, 0, 473, 13, 0);
  showStatus();
  kx::putBlock(483, 0, g.planHeader);
  kx::screen(0, idx(g.afterLoadPage));
}

void runMenu() {
  // Without the file kxmenu would only leave again: the settings stay ours.
  if (!writeHandOff()) {
    g.statusText = "Could not save KXMENU.TMP: F2 not opened";
    printStatus();
    return;
  }
  bool wasPractice = g.set.tournament_mode == 0;
  frameChildCall();
  kx::runChild("KXMENU.EXE");
  int mark = kx::screenCharOnPage(1, 1, 1);
  restoreAfterChild();
  // Left with ESC: our own settings stand. Left by the world-file key (no
  // file and no mark) or with a damaged file: the same.
  if (mark != '>') readHandOff();
  kx::deleteFile(kHandOffFile);
  if (wasPractice && g.set.tournament_mode == 1) resetGame();
}

void runHelp() {
  frameChildCall();
  kx::runChild("KXHELP.EXE");
  restoreAfterChild();
  g.showHelpPrompt = 0;
}

void rateWonGame() {
  if (g.set.result_pending != 1 || g.set.vs_pc != 1 || g.resultSent != 0) return;
  ratingLessonGame = kLearn;
  if (!writeHandOff()) {
    ratingLessonGame = false;
    std::fprintf(stderr, "Could not save KXMENU.TMP: the game was not rated\n");
    return;
  }
  frameChildCall();
  kx::runChild("KXMENU.EXE");
  restoreAfterChild();
  // kxmenu always writes the file after rating; if it did not, the game
  // keeps its own settings.
  readHandOff();
  ratingLessonGame = false;
  kx::deleteFile(kHandOffFile);
}

void exitPrompt() {
  kx::color(3);
  kx::locate(13, 16);
  kx::print(kLearn ? " Press SPACE-BAR, to EXIT now. " : " Press SPACE-BAR, to Exit Game ");
  for (;;) {
    if (kx::closeRequested()) exitGame();
    std::string key = kx::inkey();
    if (key == " ") exitGame();
    if (!key.empty()) return;
    kx::waitFrame();
  }
}

void exitGame() {
  // A finished game is not carried into the next run.
  if (g.gameOver == 1) {
    g.gameTotal[1] = 0;
    g.gameTotal[4] = 0;
  }
  const bool handedOff = writeHandOff();
  kx::palette(0, 0);
  kx::cls();
  if (!handedOff) {
    // nothing new to pack: KXMENU.CFG keeps the settings of the last run
    sayAtExit("Could not save KXMENU.TMP: settings not saved");
    kx::endProgram(1);
  }
  // Settings that could not be unpacked are still the player's: leave them.
  if (g.keepSavedSettings == 0 && kx::runChild(helpCommand(kPackCode)) != 0) {
    // The settings of this run are only in KXMENU.TMP now; the next start
    // packs it before anything else.
    sayAtExit("Settings not saved: KXMENU.TMP kept");
    kx::endProgram(1);
  }
  kx::deleteFile(kHandOffFile);
  kx::cls();
  kx::endProgram(exitStatus);
}

void startUp() {
  // kxbowls and kxlearn share the folder's settings: one copy of either.
  if (!kx::lockGameFolder()) refuseSecondCopy();
  if constexpr (!kLearn) {
    kx::screen(1, 1);
    checkDetailResult(kx::runChild("kxdetail.exe"));
    if (kx::screenCharOnPage(1, 10, 1) != 250) {
      kx::beep();
      kx::endProgram();
    }
  }
  readDataFile();

  takeSavedSettings();
  g.startSceneOffset = g.set.scene_offset;

  setUpStartValues();
  kx::screen(0, 0);
  kx::color(0, 0);
  kx::cls();
  g.keyboardFlagsSnapshot = static_cast<float>(kx::shiftState());
  g.set.scene_offset = 0;
  g.playDirection = -1;
  g.afterLoadPage = 1;
  loadScene();
  if constexpr (kLearn) g.learnSceneBase = 78;
  g.set.scene_offset = g.startSceneOffset;
  g.playDirection = 1;
  loadScene();
  g.afterLoadPage = 0;

  startEnd();
  if constexpr (!kLearn) g.set.start_count += 1;
  playing = true;
}
