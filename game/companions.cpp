// Every call of a companion program, and what the game makes of its end.
//
// The game is the hub: it starts each companion as a child and waits. Data
// travel in KXMENU.TMP and in single marks that a child leaves in the text
// cells of the shared screen; the game reads a mark once, right after the
// child has ended, from the page the child left it on.
#include <cstdio>
#include <string>

#include "contract/contract.h"
#include "game/format.h"
#include "game/game.h"
#include "platform/files.h"
#include "platform/numform.h"

namespace {

// Set once play has begun: from then on a failure still saves the session.
bool playing = false;
// The status the game's own exit ends with: 1 after a companion failed or
// the window's settings could not be kept.
int exitStatus = 0;

constexpr int kSignalBase = 128;  // runChild's status for a child a signal ended

// The companion that a close had to stop, for the exit to say so.
std::string stoppedAtClose;

// Runs a companion with its command tail (none when empty) and notes one
// that a signal ended once the run was closing: the close stopped it.
// `atExit`: the game's own exit needs it, and it runs even after a close.
int runCompanion(const CompanionProgram& program, const std::string& tail = "", bool atExit = false) {
  const std::string commandLine = tail.empty() ? std::string(program.command) : program.command + (" " + tail);
  const int status = atExit ? kx::runExitChild(commandLine) : kx::runChild(commandLine);
  if (status > kSignalBase && kx::closeRequested()) stoppedAtClose = program.name;
  return status;
}

std::string childStatusText(int status) {
  if (status > kSignalBase && status <= kSignalBase + 64)
    return "ended by signal " + std::to_string(status - kSignalBase);
  return "exit status " + std::to_string(status);
}

// kxdetail that fails or crashes has not passed the check: no success.
void checkDetailResult(int status) {
  if (status == 0) return;
  kx::screen(1, 1);
  kx::cls();
  kx::locate(12, 2);
  showFailure(std::string(kDetailProgram.name) + " failed (" + childStatusText(status) + "): the game cannot start");
  kx::endProgram(1);
}

// kxloader ended badly (a data file missing or damaged, its message on the
// screen): no scenery can be drawn, so the game ends, with the session
// saved once play has begun (before that nothing has changed).
[[noreturn]] void sceneLoaderFailed(int status) {
  showFailure(std::string(kLoaderProgram.name) + " failed (" + childStatusText(status) + "): the game cannot go on");
  if (!playing) kx::endProgram(1);
  exitStatus = 1;
  exitGame();
}

// A companion that crashed, or ended in a way of its own making, has left
// nothing the game can take: the player is told on the status line and the
// game's own state stands. Status 1 is a companion's own end after it has
// said why (a save that failed); a close ends companions on purpose.
bool companionFailed(const CompanionProgram& program, int status, const char* consequence) {
  if (status == 0 || status == 1 || kx::closeRequested()) return false;
  // Short enough for the message area beside the score.
  const std::string how = status > kSignalBase ? "signal " + std::to_string(status - kSignalBase)
                                               : "status " + std::to_string(status);
  g.statusText = std::string(program.name) + " failed (" + how + "): " + consequence;
  printStatus();
  return true;
}

// Said on the cleared screen as the game ends, with time to read it (none
// after a close).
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

}  // namespace

void beginPlay() { playing = true; }

void leaveOnClose() {
  if (playing) exitGame();
  // Nothing of this run is new yet: the files stay as they are. A session
  // that an earlier run left in KXMENU.TMP is still waiting for its pack.
  const bool leftOver = kx::fileExists(kHandOffFile);
  std::string kept = leftOver ? "Settings not saved: KXMENU.TMP kept" : g.pendingNotice;
  if (kept.empty())
    kept = kx::fileExists(kSavedSettingsFile) ? "Closed at the start: KXMENU.CFG kept"
                                               : "Closed at the start: nothing saved yet";
  kx::screen(kx::visiblePage(), kx::visiblePage());
  kx::palette(0, 0);
  kx::palette(15, 63);
  kx::cls();
  sayAtExit(kept);
  kx::endProgram(leftOver ? 1 : 0);
}

void showFailure(const std::string& text) {
  std::fprintf(stderr, "%s\n", text.c_str());
  kx::showPlainly(text);
  for (int frame = 0; frame < 10 * kx::kFramesPerSecond; ++frame) {
    if (kx::closeRequested() || !kx::inkey().empty()) break;
    kx::waitFrame();
  }
}

void frameChildCall() {
  kx::screen(1, 1);
  kx::cls();
}

void restoreAfterChild() {
  kx::screen(0, idx(g.visiblePage));
  applySeasonPalette();
}

void runPreGameCheck() {
  kx::screen(1, 1);
  const int checked = runCompanion(kDetailProgram);
  if (kx::closeRequested()) leaveOnClose();
  checkDetailResult(checked);
  if (!markOnPage(1, kStartMark)) {
    kx::beep();
    kx::endProgram();
  }
}

int runCodec(int code, bool atExit) { return runCompanion(kHelpProgram, codecTail(code), atExit); }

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
    const int loaded = runCompanion(kLoaderProgram, "@ " + kx::numToText(n));
    if (kx::closeRequested()) leaveOnClose();
    if (loaded != 0) sceneLoaderFailed(loaded);
    // kept (docs/KEPT.md): a stop mark in the loader's cell ends the game
    if (markOnPage(0, kSceneStopMark)) kx::endProgram();
    if (g.set.scene_offset <= 0) {
      kx::screen(0, 1);
      captureScene(true);
      break;
    }
    kx::color(8);
    kx::screen(0, 1);
    captureScene(false);
    if (markOnPage(0, kSceneMissingMark) && !rewound) {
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
    kx::fillBox(kViewLeft, kViewTop, kViewRight, kViewBottom, 2);
    drawWeightMeter();  // at once: the frame's copies would bring it back a band at a time
    restartBand();
    kx::screen(0, idx(g.afterLoadPage));
    applySeasonPalette();
    showScoreLine();
    keepSessionAsItGoes();
    break;
  }
  kx::fillBox(0, 0, 473, 13, 0);
  showStatus();
  kx::putBlock(483, 0, g.planHeader);
  kx::screen(0, idx(g.afterLoadPage));
  keepLesson();
}

// Where the game can be gone without its exit (a browser tab), the session
// as the exit would pack it is handed to the host after each change worth
// keeping (a scene, a season, an end's score): the page keeps the hand-off
// it saw, and the next start packs it as a left-over one. The file itself
// goes again at once, so the folder is as it is on Linux.
void keepSessionAsItGoes() {
  if (!kx::sessionMayEndUnseen()) return;
  if (writeHandOff()) kx::deleteFile(kHandOffFile);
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
  const int ended = runCompanion(kMenuProgram);
  const bool quit = markOnPage(1, kMenuQuitMark);
  restoreAfterChild();
  const bool failed = companionFailed(kMenuProgram, ended, "settings kept");
  // Left with ESC: our own settings stand. Left by the world-file key (no
  // file and no mark) or with a damaged file: the same.
  if (!quit && !failed) readHandOff();
  kx::deleteFile(kHandOffFile);
  // the editor may have changed the format; the ends played are the game's
  const float played = gameFormat.endsPlayed;
  takeGameFormat();
  gameFormat.endsPlayed = played;
  if (wasPractice && g.set.tournament_mode == 1) resetGame();
}

void runHelp() {
  frameChildCall();
  const int ended = runCompanion(kHelpProgram);
  restoreAfterChild();
  g.showHelpPrompt = 0;
  companionFailed(kHelpProgram, ended, "no help");
}

void rateWonGame() {
  if (g.set.result_pending != 1 || g.set.vs_pc != 1 || g.resultSent != 0 || !ratedFormat()) return;
  setRatingLessonGame(kLearn);
  if (!writeHandOff()) {
    setRatingLessonGame(false);
    std::fprintf(stderr, "Could not save KXMENU.TMP: the game was not rated\n");
    return;
  }
  frameChildCall();
  const int ended = runCompanion(kMenuProgram);
  restoreAfterChild();
  // kxmenu always writes the file after rating; if it did not, the game
  // keeps its own settings.
  if (!companionFailed(kMenuProgram, ended, "not rated")) readHandOff();
  setRatingLessonGame(false);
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
    resetFormatEnds();
  }
  keepLesson();
  const bool handedOff = writeHandOff();
  if (const std::string lost = keepFormatAtExit(); !lost.empty()) {
    sayAtExit(lost);
    kx::cls();
    exitStatus = 1;
  }
  kx::palette(0, 0);
  kx::cls();
  std::string why;
  if (!kx::keepWindowSettings(why)) {
    sayAtExit("The window's size was not kept: " + why);
    kx::cls();
    exitStatus = 1;
  }
  if (!handedOff) {
    // nothing new to pack: KXMENU.CFG keeps the settings of the last run
    sayAtExit("Could not save KXMENU.TMP: settings not saved");
    kx::endProgram(1);
  }
  // Settings that could not be unpacked are still the player's: leave them.
  // The pack runs even after a close, with the time any companion has then.
  if (g.keepSavedSettings == 0 && runCodec(kPackCode, true) != 0) {
    // The settings of this run are only in KXMENU.TMP now; the next start
    // packs it before anything else.
    sayAtExit("Settings not saved: KXMENU.TMP kept");
    kx::endProgram(1);
  }
  kx::deleteFile(kHandOffFile);
  kx::cls();
  if (!stoppedAtClose.empty())
    sayAtExit(stoppedAtClose + " stopped at the close: " +
              (g.keepSavedSettings == 0 ? "settings saved" : "KXMENU.CFG kept"));
  kx::endProgram(exitStatus);
}
