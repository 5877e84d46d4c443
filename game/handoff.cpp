// KXMENU.TMP as the game reads and writes it.
//
// The game reads strictly: a record is taken whole or not at all, so a
// damaged file never puts a value into the settings block that would index
// a table wrongly or lock the player out. The learning edition keeps its
// own scene, scores, sides and wind and hands the play edition's back
// untouched.
#include <cmath>
#include <string>

#include "contract/contract.h"
#include "game/game.h"
#include "platform/files.h"
#include "platform/numform.h"

namespace {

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

// 33 numbers from the text of a hand-off file; false when any is missing,
// not a number, or outside what its field may hold.
bool parseHandOff(kx::TextIn& in, HandOffRecord& out) {
  HandOffRecord h;
  for (int i = 1; i <= kHandOffFields; ++i) {
    std::string item = in.readString();
    if (in.pastEnd() || !isNumberItem(item)) return false;
    float v = kx::textToNum(item);
    if (!std::isfinite(v) || std::fabs(v) > 1e30f) return false;
    handOffField(h, i) = v;
  }
  if (!recordInRange(h)) return false;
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
void takeHandOff(const HandOffRecord& h) {
  if constexpr (kLearn) {
    HandOffRecord kept = g.set;
    g.set = h;
    g.playSceneOffset = h.scene_offset;
    g.playStartCount = h.start_count;
    g.playWindDirection = h.wind_direction;
    g.playWindNow = h.wind_now;
    if (!ratingLessonGame) {
      g.playScoreSide1 = h.score_side1;
      g.playScoreSide4 = h.score_side4;
      g.playTournamentMode = h.tournament_mode;
      g.playResultPending = h.result_pending;
      g.playPcSide = h.pc_side;
      g.playVsPc = h.vs_pc;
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

}  // namespace

void setRatingLessonGame(bool on) { ratingLessonGame = on; }

void takeShippedSettings() { takeHandOff(shippedSettings()); }

bool handOffFileUsable() {
  kx::TextIn in;
  if (!in.open(kHandOffFile, true)) return false;
  HandOffRecord h;
  return parseHandOff(in, h);
}

bool readHandOff() {
  kx::TextIn in;
  if (!in.open(kHandOffFile, true)) return false;
  HandOffRecord h;
  if (!parseHandOff(in, h)) return false;
  in.close();
  takeHandOff(h);
  return true;
}

bool writeHandOff() {
  // kept (docs/KEPT.md): the learning edition plays practice only
  if constexpr (kLearn) g.set.tournament_mode = 0;
  HandOffRecord h = g.set;
  if constexpr (kLearn) {
    h.scene_offset = g.playSceneOffset;
    h.start_count = g.playStartCount;
    // the lessons' wind wanders as it does in play; the saved one stays
    h.wind_direction = g.playWindDirection;
    h.wind_now = g.playWindNow;
    if (ratingLessonGame) {
      h.score_side1 = 0;
      h.score_side4 = 0;
      h.tournament_mode = 0;
    } else {
      // the play edition's unfinished game and sides, as they were read
      h.score_side1 = g.playScoreSide1;
      h.score_side4 = g.playScoreSide4;
      h.tournament_mode = g.playTournamentMode;
      h.result_pending = g.playResultPending;
      h.pc_side = g.playPcSide;
      h.vs_pc = g.playVsPc;
    }
  } else {
    h.score_side1 = g.gameTotal[1];
    h.score_side4 = g.gameTotal[4];
  }
  // the learning edition's lesson stays on: it is kept in a file of its own
  return writeHandOffFile(h);
}
