// Head evaluation and the end and game rules.
//
// After every delivery has come to rest the bowls are sorted by distance to
// the jack (nearest last) and counted from the nearest outwards: the side of
// the nearest counting bowl scores one shot for each of its bowls nearer than
// the other side's nearest counting bowl on the green.
#include <cmath>
#include <string>

#include "game/format.h"
#include "game/game.h"
#include "game/stats.h"
#include "platform/keys.h"
#include "platform/numform.h"
#include "platform/platform.h"

namespace {

float distanceToJack(const RinkObject& b) {
  const RinkObject& jack = g.objects[0];
  float dx = std::fabs((jack.x - g.centreX) - (b.x - g.centreX));
  float dy = std::fabs(jack.y - b.y);
  float s = dy * dy + dx * dx;
  return s > 0 ? std::sqrt(s) : 0.0f;
}

// Passes of the sort until nothing moves; rows end in decreasing distance.
// The threshold carries over from one evaluation to the next.
void sortScoringList() {
  auto& list = g.scoringList;
  g.idleSeconds = -1;
  bool moved = true;
  while (moved) {
    moved = false;
    std::string key = kx::inkey();
    if (key == kx::key::Esc || kx::closeRequested()) exitGame();
    g.idleSeconds += 1;
    for (int k = 1; k <= 8; ++k) {
      bool taken = list[k][0] < g.sortThreshold || (k < 8 && list[k + 1][0] > list[k][0]);
      if (!taken) continue;
      g.sortThreshold = list[k][0];
      if (k < 8) {
        auto row = list[k];
        for (int j = k; j < 8; ++j) list[j] = list[j + 1];
        list[8] = row;
        g.idleSeconds = -1;
        moved = true;
      }
    }
  }
}

}  // namespace

// A bowl in the count: a toucher wherever it lies; any other bowl unless it
// is in the ditch, outside the rink's sides or within 20 of the mat.
bool bowlCounts(int b) {
  const RinkObject& bowl = g.objects[b];
  const bool toucher = bowl.toucher == 1;
  const bool inDitch = bowl.y < 13;
  const bool outside = restsOutside(bowl);
  const bool isShort = bowl.y > g.matY - 20;
  return !((inDitch && !toucher) || ((outside || isShort) && !toucher));
}

void evaluateHead() {
  for (int b = 1; b <= 8; ++b)
    g.scoringList[b] = {distanceToJack(g.objects[b]), g.objects[b].colour, static_cast<float>(b)};
  sortScoringList();

  g.endShots[1] = g.endShots[4] = 0;
  g.shotBowl = 0;
  g.oppNearest = 0;
  g.oppNearestSide = 0;
  g.oppNearestDist = 0;
  g.jackInDitch = 0;
  g.shotSide = 0;
  for (int k = 8; k >= 1; --k) {
    const float dist = g.scoringList[k][0];
    const float side = g.scoringList[k][1];
    const int b = idx(g.scoringList[k][2]);
    RinkObject& bowl = g.objects[b];
    bowl.counted = 0;
    const bool undelivered = bowl.y >= g.matY - 8;
    const bool counts = bowlCounts(b);
    if (g.objects[0].y < 13) g.jackInDitch = 1;
    if (g.shotSide == 0 && counts && !undelivered) g.shotSide = side;
    const bool holding = g.shotSide > 0 && g.shotSide < 15;
    if (holding && side == g.shotSide && !undelivered && counts) {
      g.endShots[idx(side)] += 1;
      bowl.counted = 1;
      if (bowl.y > 12 && g.shotBowl == 0) {
        g.shotBowl = static_cast<float>(b);
        g.shotBowlDist = dist;
      }
    }
    if (holding && side != g.shotSide && counts && bowl.y > 12 && bowl.y < g.matY - 80) {
      g.oppNearestSide = side;
      g.oppNearest = static_cast<float>(b);
      g.oppNearestDist = dist;
      g.shotSide = 15;
    }
  }
  restAll();
  g.endScored = 1;
}

void jackOutTest() {
  const float x = g.objects[0].x;
  if (x < g.centreX - 70 || x > g.centreX + 70) {
    g.jackOut = 1;
    showStatus();
  }
}

void closeEnd() {
  if (g.idleSeconds > 4 && g.nextBowl > lastBowl() && g.endScored == 1 && g.endPhase == 0) g.endPhase = 1;
  if (g.endPhase == 1 && g.jackOut == 0) {
    g.endOver = 1;
    g.endPhase = 2;
    // Demo ends never count, even when demo mode was left before the close.
    if (g.demoMode != 1 && g.demoInEnd != 1) {
      g.gameTotal[1] += g.endShots[1];
      g.gameTotal[4] += g.endShots[4];
      noteEndClosed();
      noteFormatEnd();
      noteEndOnCard();
      kx::replayNote("end " + kx::writeForm(g.gameTotal[1]) + " " + kx::writeForm(g.gameTotal[4]));
      keepSessionAsItGoes();
    }
  }
}

void winTest() {
  const int pc = idx(g.set.pc_side);
  const int h = idx(other(g.set.pc_side));
  if (pc != 1 && pc != 4) return;
  const float wasOver = g.gameOver;
  // A game over a set number of ends is decided when they are played.
  if (!endsFormatWinTest()) {
    if (g.gameTotal[h] >= g.set.end_score && g.gameTotal[pc] < g.gameTotal[h]) {
      g.winnerText = "!!! You win !!!";
      g.set.result_pending = 1;
      g.gameOver = 1;
    }
    if (g.gameTotal[pc] >= g.set.end_score && g.gameTotal[h] < g.gameTotal[pc]) {
      g.winnerText = "!!! I win !!!";
      g.set.result_pending = -1;
      g.gameOver = 1;
    }
  }
  cardAfterWin();
  if (wasOver == 0 && g.gameOver == 1) {
    const char* who = g.set.result_pending > 0 ? "you " : g.set.result_pending < 0 ? "computer " : "drawn ";
    kx::replayNote(std::string("game ") + who + kx::writeForm(g.gameTotal[1]) + " " + kx::writeForm(g.gameTotal[4]));
  }
}
