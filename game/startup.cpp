// The start-up sequence: one copy per folder, the pre-game check, the data
// file, the settings of the last run, set-up and the first end.
//
// The settings travel between runs packed in KXMENU.CFG; kxhelp unpacks
// them into KXMENU.TMP at the start and packs them again at the exit. A
// start that cannot use them plays on the shipped settings and says why.
#include <cstdint>
#include <string>
#include <vector>

#include "contract/contract.h"
#include "game/format.h"
#include "game/game.h"
#include "platform/files.h"

namespace {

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
  if (!kx::fileExists(kSavedSettingsFile)) {
    takeShippedSettings();
    g.pendingNotice = "Settings reset: no KXMENU.CFG found";
    return;
  }
  std::vector<uint8_t> bytes;
  if (!kx::readBytes(kSavedSettingsFile, bytes) || !kx::writeBytes(kDamagedSettingsFile, bytes)) {
    playOnShippedSettings();
    return;
  }
  kx::deleteFile(kSavedSettingsFile);
  takeShippedSettings();
  g.pendingNotice = "Settings reset: KXMENU.BAD kept";
}

// A hand-off file left by an earlier run (its pack failed, or it was
// killed with a companion open) holds newer settings than KXMENU.CFG. It is
// packed first, so that the unpack does not replace it with older ones; when
// that fails too, it is played from and kept. True when it was taken.
bool takeLeftOverHandOff() {
  if (!kx::fileExists(kHandOffFile) || !handOffFileUsable()) return false;
  frameChildCall();
  const int packed = runCodec(kPackCode);
  restoreAfterChild();
  if (packed == 0) return false;
  readHandOff();
  g.pendingNotice = "Settings not saved: KXMENU.TMP kept";
  return true;
}

// The settings, scores and sides of the last run: a left-over hand-off
// file, else KXMENU.CFG unpacked by kxhelp and read back.
void takeSavedSettings() {
  const bool leftOver = takeLeftOverHandOff();
  if (!leftOver) {
    // A failed unpack (the program itself ended badly, or could not write
    // its output) is tried once more; only a clean unpack that still gives
    // no usable record means the file is bad.
    int unpacked = 0;
    for (int attempt = 0; attempt < 2; ++attempt) {
      frameChildCall();
      unpacked = runCodec(kUnpackCode);
      restoreAfterChild();
      if (unpacked == 0 || kx::closeRequested()) break;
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

// Said on a cleared screen before anything of the folder is touched: a
// second copy in one folder would take the first one's half-written
// settings for damaged ones.
[[noreturn]] void refuseToStart(const std::string& text) {
  kx::screen(0, 0);
  kx::cls();
  kx::locate(12, 2);
  showFailure(text);
  kx::endProgram(1);
}

// Saved settings that are there but cannot be read (their mode, root's
// after a run with sudo, a folder under the name) are still the player's.
// Taken for missing, they would be packed over at the exit; and a session
// that cannot be kept is not worth playing. So the game does not start.
void refuseUnreadableSettings() {
  for (const char* name : {kSavedSettingsFile, kHandOffFile}) {
    const std::string why = kx::readFailure(name);
    if (!why.empty()) refuseToStart(std::string(name) + " cannot be read (" + why + "): the game cannot start");
  }
}

}  // namespace

void startUp() {
  // kxbowls and kxlearn share the folder's settings: one copy of either.
  if (std::string why; !kx::lockGameFolder(why)) refuseToStart(why);
  refuseUnreadableSettings();
  if constexpr (!kLearn) runPreGameCheck();
  readDataFile();

  takeSavedSettings();
  if (kx::closeRequested()) leaveOnClose();
  takeGameFormat();
  g.startSceneOffset = kLearn ? keptLesson() : g.set.scene_offset;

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
  beginPlay();
}
