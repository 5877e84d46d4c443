// The measure and the score card: texts over the 3-D view, in the notice's
// style, that only show what the end scorer has counted.
//
// Once the eighth bowl's head is counted, until the end closes and its shots
// are added, row 24 says who holds shot, how many, and how far the nearest
// bowl of each side lies from the jack. "s" (and the end of a won game)
// shows the card of the ends added so far over the view.
//
// Distances are the gap between the jack and the bowl, in centimetres: a
// bowl is 5 rink units across and a bowl 12.7 cm (5 inches) across, so one
// unit is 2.54 cm; the jack and a bowl touch at 3 units centre to centre.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <tuple>
#include <vector>

#include "game/game.h"

namespace {

constexpr float kTouchingJack = 3;  // centre to centre, a bowl against the jack
constexpr float kCmPerUnit = 2.54f;
constexpr int kTextColumn = 3;
constexpr int kMeasureRow = 24;
constexpr int kTextColour = 15;
// The card: its title, its column heads, then up to 11 lines in each of two
// blocks side by side, inside the view (rows 8..24, columns 1..59) and
// below the head in the mat view.
constexpr int kCardTitleRow = 11;
constexpr int kCardHeadRow = 12;
constexpr int kCardFirstRow = 13;
constexpr int kCardLinesPerBlock = 11;
constexpr int kCardBlocks = 2;
constexpr size_t kCardCapacity = std::tuple_size_v<decltype(GameState::cardEnds)>;

std::string sideName(float side) { return side == 1 ? "BLUE" : "RED"; }

// The gap of a side's nearest counting bowl, in whole centimetres; -1 none.
int nearestGapCm(float side) {
  for (int k = 8; k >= 1; --k) {  // the list ends with the nearest bowl
    const auto& row = g.scoringList[k];
    if (row[1] != side) continue;
    const int b = idx(row[2]);
    if (b < 1 || b > 8 || !bowlCounts(b)) continue;
    return static_cast<int>(std::lround(std::max(0.0f, row[0] - kTouchingJack) * kCmPerUnit));
  }
  return -1;
}

std::string gapText(float side) {
  const int cm = nearestGapCm(side);
  char text[32];
  if (cm < 0) std::snprintf(text, sizeof text, "%s NONE", sideName(side).c_str());
  else std::snprintf(text, sizeof text, "%s %dcm", sideName(side).c_str(), cm);
  return text;
}

std::string shotsText(float side, float shots) {
  return sideName(side) + " " + std::to_string(static_cast<int>(shots)) +
         (shots == 1 ? " SHOT" : " SHOTS");
}

std::string cardLine(const char* end, const std::string& blue, const std::string& red,
                     float totalBlue, float totalRed) {
  char line[64];
  std::snprintf(line, sizeof line, " %3s  %4s  %3s  %3d-%-3d", end, blue.c_str(), red.c_str(),
                static_cast<int>(totalBlue), static_cast<int>(totalRed));
  return line;
}

std::string shotCell(float shots) {
  return shots > 0 ? std::to_string(static_cast<int>(shots)) : "-";
}

// The card's lines: a line for the shots brought forward (a game carried
// over from an earlier run, or ends that no longer fit), then one per end.
std::vector<std::string> cardLines() {
  const int count = std::clamp(idx(g.cardCount), 0, static_cast<int>(kCardCapacity));
  float listedBlue = 0, listedRed = 0;
  for (int e = 0; e < count; ++e) {
    listedBlue += g.cardEnds[static_cast<size_t>(e)][0];
    listedRed += g.cardEnds[static_cast<size_t>(e)][1];
  }
  float blue = g.gameTotal[1] - listedBlue, red = g.gameTotal[4] - listedRed;
  const bool broughtForward = blue != 0 || red != 0;
  const int room = kCardBlocks * kCardLinesPerBlock;
  int first = 0;
  if (count + (broughtForward ? 1 : 0) > room) first = count - (room - 1);
  for (int e = 0; e < first; ++e) {
    blue += g.cardEnds[static_cast<size_t>(e)][0];
    red += g.cardEnds[static_cast<size_t>(e)][1];
  }
  std::vector<std::string> lines;
  if (broughtForward || first > 0) lines.push_back(cardLine("B/F", "", "", blue, red));
  for (int e = first; e < count; ++e) {
    const auto& end = g.cardEnds[static_cast<size_t>(e)];
    blue += end[0];
    red += end[1];
    const int number = idx(g.cardDropped) + e + 1;
    lines.push_back(
        cardLine(std::to_string(number).c_str(), shotCell(end[0]), shotCell(end[1]), blue, red));
  }
  if (lines.empty()) lines.push_back(" NO END PLAYED YET      ");
  return lines;
}

void cardRows(std::array<std::string, 26>& rows) {
  const std::vector<std::string> lines = cardLines();
  const int blocks = lines.size() > static_cast<size_t>(kCardLinesPerBlock) ? 2 : 1;
  const std::string head = " END  BLUE  RED   TOTAL ";
  const size_t width = head.size() * static_cast<size_t>(blocks) + static_cast<size_t>(blocks - 1);
  std::string title = " SCORE CARD, END BY END";
  title.resize(width, ' ');
  rows[kCardTitleRow] = title;
  rows[kCardHeadRow] = blocks == 2 ? head + " " + head : head;
  for (int r = 0; r < kCardLinesPerBlock; ++r) {
    std::string row;
    for (int b = 0; b < blocks; ++b) {
      const size_t i = static_cast<size_t>(b * kCardLinesPerBlock + r);
      std::string cell = i < lines.size() ? lines[i] : "";
      cell.resize(head.size(), ' ');
      row += (b > 0 ? " " : "") + cell;
    }
    // a block's empty tail is not painted over the view
    if (static_cast<size_t>(r) >= lines.size()) break;
    rows[kCardFirstRow + r] = row;
  }
}

void printAt(int row, int col, const std::string& text) {
  kx::color(kTextColour);
  kx::locate(row, col);
  kx::print(text);
}

bool cellsHold(int row, const std::string& text) {
  for (size_t i = 0; i < text.size(); ++i)
    if (kx::screenCharOnPage(0, row, kTextColumn + static_cast<int>(i)) !=
        static_cast<unsigned char>(text[i]))
      return false;
  return true;
}

}  // namespace

bool measureDue() {
  return g.nextBowl > 8 && g.endScored == 1 && g.scoreDue == 0 && g.anyMoving == 0 &&
         g.endOver == 0 && g.jackOut == 0 && g.gameOver == 0;
}

std::string measureText() {
  if (!measureDue()) return "";
  const float side = g.endShots[1] > 0 ? 1.0f : (g.endShots[4] > 0 ? 4.0f : 0.0f);
  if (side == 0) return " MEASURE: NO SHOT, NO BOWL COUNTS ";
  return " MEASURE: " + shotsText(side, g.endShots[idx(side)]) + "  " + gapText(side) + "  " +
         gapText(other(side)) + " ";
}

void noteEndOnCard() {
  if (g.cardCount >= static_cast<float>(kCardCapacity)) {
    // the first end leaves the list; the card brings its shots forward
    std::rotate(g.cardEnds.begin(), g.cardEnds.begin() + 1, g.cardEnds.end());
    g.cardCount = static_cast<float>(kCardCapacity) - 1;
    g.cardDropped += 1;
  }
  g.cardEnds[static_cast<size_t>(idx(g.cardCount))] = {g.endShots[1], g.endShots[4]};
  g.cardCount += 1;
}

void cardAfterWin() {
  if (g.gameOver != 1 || g.cardAtWin == 1) return;
  // a game with nothing scored has no story to show
  if (g.cardCount == 0 && g.gameTotal[1] == 0 && g.gameTotal[4] == 0) return;
  g.cardAtWin = 1;
  g.cardShown = 1;
}

void clearCard() {
  g.cardCount = 0;
  g.cardDropped = 0;
  g.cardShown = 0;
  g.cardAtWin = 0;
}

void toggleCard() { g.cardShown = flip(g.cardShown); }

std::array<std::string, 26> endTextRows() {
  std::array<std::string, 26> rows{};
  if (g.cardShown == 1) cardRows(rows);
  rows[kMeasureRow] = measureText();
  return rows;
}

void drawEndTexts() {
  const std::array<std::string, 26> rows = endTextRows();
  for (int r = 1; r <= 25; ++r)
    if (!rows[static_cast<size_t>(r)].empty())
      printAt(r, kTextColumn, rows[static_cast<size_t>(r)]);
}

// The visible page gets the texts at once (its cells too, which the player's
// scripts read); a text that goes is blanked and the view under it copied
// back from the work page.
void showEndTexts() {
  const std::array<std::string, 26> rows = endTextRows();
  const int visible = kx::visiblePage();
  for (int r = 1; r <= 25; ++r) {
    const std::string& want = rows[static_cast<size_t>(r)];
    std::string& shown = g.endTextsShown[static_cast<size_t>(r)];
    if (shown != want && !shown.empty()) {
      printAt(r, kTextColumn, std::string(shown.size(), ' '));
      const float x1 = (kTextColumn - 1) * 8.0f, y1 = (r - 1) * 14.0f;
      const float x2 = x1 + 8.0f * static_cast<float>(shown.size()) - 1, y2 = y1 + 13;
      kx::Block under;
      kx::screen(1, visible);
      kx::getBlock(x1, y1, x2, y2, under);
      kx::screen(0, visible);
      kx::putBlock(x1, y1, under, kx::Put::Pset);
    }
    if (!want.empty() && (shown != want || !cellsHold(r, want))) printAt(r, kTextColumn, want);
    shown = want;
  }
}
