// The game's story. Every delivery outside demo mode is watched from its
// release until the head has been evaluated; every counted end adds its
// shots. Nothing here draws a random number or changes the play: the
// figures only look on.
#include "game/stats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "game/game.h"
#include "platform/files.h"
#include "platform/numform.h"
#include "platform/platform.h"

// Turns the state block's positions and shots into figures for two players, held in this one
// object until resetGameStats clears it. noteDelivery stores a snapshot that noteRest later
// compares with the positions at rest, so the first must run before the bowl moves and the second
// after motion stops. At the end of a game, finishGameStats loads the kept records, merges the
// tally into the one for this opponent and saves them. showStatistics then reads the file afresh,
// so the screen shows what was really stored.
GameStats stats;

namespace {

// The screen goes on by itself after this long.
constexpr int kScreenSeconds = 20;
constexpr int kEndsPerRow = 20;
constexpr int kKeptRowsShown = 5;
// Whole numbers stay exact in a float up to 16777216, so counts capped here can still grow by 1
// without loss. Its seven digits also just fill a column of figuresRow.
constexpr float kLargestFigure = 9999999;  // the largest the file takes

// Whose bowl: Player-1 plays the side that is not pc_side.
int slotOfColour(float colour) { return colour == g.set.pc_side ? 1 : 0; }

// The centre distance less the contact distance, so a bowl touching the jack has gap 0. Centres 8
// units apart give 5, which still counts as a bowl's width.
float gapToJack(const RinkObject& b) {
  const RinkObject& jack = g.objects[0];
  return std::hypot(b.x - jack.x, b.y - jack.y) - kBowlJackContact;
}

// With the usual centre line of 560, x may run from 490 to 630, edges included; a y below 13 is in
// the ditch.
bool onTheGreen(const RinkObject& b) {
  return b.y >= 13 && b.x >= g.centreX - 70 && b.x <= g.centreX + 70;
}

// A number as the screen and the names show it: no blank before it.
std::string plain(float v) {
  std::string s = kx::numToText(v);
  return s.erase(0, s.find_first_not_of(' '));
}

std::string whole(float v) { return plain(std::floor(v)); }

// Figure 2 is bestEnd, a maximum, so it is compared and not summed: bests of 3 and 5 give 5. The
// const_cast is there only because figure() takes a non-const reference; `from` is just read.
void addFigures(PlayerFigures& into, const PlayerFigures& from) {
  for (int i = 0; i < kFiguresPerPlayer; ++i) {
    float* f = figure(into, i);
    const float v = *figure(const_cast<PlayerFigures&>(from), i);
    *f = i == 2 ? std::max(*f, v) : std::min(kLargestFigure, *f + v);
  }
}

// ------------------------------------------------------------ the kept file

// Reads the kept records; `note` says what became of a file that would not
// read. False when the file must not be saved over (it cannot be read, or
// could not be set aside).
bool loadKept(std::vector<KeptRecord>& records, std::string& note) {
  records.clear();
  const std::string name = kx::findFile(kStatsFile);
  if (!kx::fileExists(name)) return true;
  if (std::string why = kx::readFailure(name); !why.empty()) {
    note = std::string(kStatsFile) + " cannot be read (" + why + "): not kept";
    return false;
  }
  // A length that is negative or over the bound skips the read here, leaving `bytes` empty for the
  // second attempt below.
  std::vector<uint8_t> bytes;
  const long length = kx::fileLength(name);
  const bool read = length >= 0 && length <= kMaxStatsFileBytes && kx::readBytes(name, bytes);
  if (read && readKeptText(std::string(bytes.begin(), bytes.end()), records)) return true;
  // A failed parse may have left some records behind; the count starts again from none.
  records.clear();
  // A file too long to be ours is set aside only as far as the bound.
  if (!read) {
    kx::readBytes(name, bytes);
    if (bytes.size() > static_cast<size_t>(kMaxStatsFileBytes)) bytes.resize(kMaxStatsFileBytes);
  }
  // The copy must be written before the caller may save: on failure the false result keeps
  // finishGameStats from overwriting the only copy.
  if (!kx::saveFile(kx::findFile(kDamagedStatsFile), std::string(bytes.begin(), bytes.end()))) {
    note = std::string(kStatsFile) + " is damaged and could not be set aside: not kept";
    return false;
  }
  note = std::string(kStatsFile) + " was damaged: kept as " + kDamagedStatsFile + ", counted anew";
  return true;
}

// ------------------------------------------------------------ the screen

void printAt(int row, int col, int colour, const std::string& text) {
  kx::color(colour);
  kx::locate(row, col);
  kx::print(text);
}

std::string padded(std::string s, size_t width) {
  if (s.size() > width) s.resize(width);
  s.append(width - s.size(), ' ');
  return s;
}

// Unlike padded, this never cuts: text wider than the column pushes the rest of the row to the
// right.
std::string rightAligned(const std::string& s, size_t width) {
  return s.size() >= width ? s : std::string(width - s.size(), ' ') + s;
}

std::string playerName(int slot) {
  if (g.set.vs_pc == 1) return slot == 0 ? "You" : "Computer";
  return slot == 0 ? "Player-1" : "Player-2";
}

// Colour 15 stands in when pc_side is neither 1 nor 4, since other() then gives 0.
int slotColour(int slot) {
  const float side = slot == 1 ? g.set.pc_side : other(g.set.pc_side);
  return side == 1 || side == 4 ? idx(side) : 15;
}

std::string figuresRow(const PlayerFigures& f) {
  std::string s;
  for (float v : {f.endsWon, f.shots, f.bestEnd, f.draws, f.drawsInBowl, f.drawsInMat, f.drives,
                  f.drivesStruck})
    s += rightAligned(whole(v), 7);
  return s;
}

const char* kFiguresHeader = "   Ends  Shots   Best  Draws In-bowl In-mat Drives Struck";

void drawThisGame() {
  const size_t ends = stats.endShots.size();
  printAt(4, 3, 7,
          "This game: " + whole(static_cast<float>(ends)) + (ends == 1 ? " end, " : " ends, ") +
              opponentName());
  // Only the last 20 ends get a column, under their true numbers: after 23 ends, `first` is 3 and
  // the header runs from 4 to 23. The totals below still add up all 23.
  const size_t first = ends > kEndsPerRow ? ends - kEndsPerRow : 0;
  std::string header = padded("End", 10);
  for (size_t e = first; e < ends; ++e) header += rightAligned(whole(static_cast<float>(e + 1)), 3);
  printAt(6, 3, 8, header + "  Total");
  for (int slot = 0; slot <= 1; ++slot) {
    std::string row = padded(playerName(slot), 10);
    float total = 0;
    for (const auto& shots : stats.endShots) total += shots[slot];
    for (size_t e = first; e < ends; ++e) row += rightAligned(whole(stats.endShots[e][slot]), 3);
    printAt(7 + slot, 3, slotColour(slot), row + rightAligned(whole(total), 7));
  }
  printAt(10, 3, 8, padded("", 10) + kFiguresHeader);
  for (int slot = 0; slot <= 1; ++slot)
    printAt(11 + slot, 3, slotColour(slot),
            padded(playerName(slot), 10) + figuresRow(stats.players[slot]));
}

void drawKept(const std::vector<KeptRecord>& records) {
  printAt(14, 3, 7, std::string("Kept over all games (") + kStatsFile + "), yours:");
  printAt(15, 3, 8, "Games Won  " + std::string(kFiguresHeader));
  int row = 16;
  for (const KeptRecord& r : records) {
    if (row >= 16 + 2 * kKeptRowsShown) break;
    printAt(row, 3, 7, "Against " + r.opponent);
    printAt(
        row + 1, 3, 15,
        rightAligned(whole(r.games), 5) + rightAligned(whole(r.won), 4) + "  " + figuresRow(r.you));
    row += 2;
  }
  if (records.empty()) printAt(16, 3, 7, "No game finished yet.");
}

void drawScreen(const std::vector<KeptRecord>& records, const std::string& note) {
  kx::resetPalette();
  kx::palette(0, 0);
  kx::palette(8, 56);
  kx::cls();
  printAt(2, 2, 3,
          " GAME STATISTICS                                               K-X LAWN BOWLS ");
  const std::string rule(78, static_cast<char>(205));
  printAt(3, 2, 8, rule);
  drawThisGame();
  drawKept(records);
  printAt(22, 2, 8, rule);
  // Cut to 76 characters, so that from column 3 the note ends at column 78.
  if (!note.empty()) printAt(23, 3, 14, note.substr(0, 76));
  printAt(24, 3, 7,
          "In-bowl, In-mat: draws that ended a bowl's width, a mat's length from the jack");
  printAt(25, 3, 3, "Press a key to go on");
}

}  // namespace

// This text is the key that addGameToKept matches records by. Changing any strength field starts a
// separate record, and changing the wording here would leave the computer records already on file
// unmatched.
std::string computerLevelName() {
  const HandOffRecord& s = g.set;
  return "computer, accuracy " + whole(s.accuracy_pc) + " spread " + plain(s.pc_handicap) +
         " drives " + whole(s.pc_drive_jack_pct) + "/" + whole(s.pc_remove_pct) + "/" +
         whole(s.pc_point_gain_pct);
}

std::string opponentName() { return g.set.vs_pc == 1 ? computerLevelName() : "two players"; }

void resetGameStats() { stats = GameStats{}; }

void noteDelivery() {
  // Cleared before the tests, so that a delivery that is not watched can't leave an earlier bowl
  // for noteRest to count.
  stats.watchedBowl = 0;
  if (g.demoMode == 1 || g.demoInEnd == 1) return;
  const int b = idx(g.nextBowl);
  // nextBowl goes to 10 after the eighth bowl, which is no bowl to watch.
  if (b < 1 || b > 8) return;
  stats.watchedBowl = b;
  stats.watchedSlot = slotOfColour(g.objects[b].colour);
  stats.watchedDrive = g.pcShooting == 1 ? g.pcShotKind == 2 : g.shotType == 1;
  for (int o = 0; o <= 8; ++o) stats.before[o] = {g.objects[o].x, g.objects[o].y};
}

void noteRest() {
  const int b = stats.watchedBowl;
  if (b == 0) return;
  // Cleared at once, so a further evaluation of the same head adds nothing.
  stats.watchedBowl = 0;
  PlayerFigures& f = stats.players[stats.watchedSlot];
  if (stats.watchedDrive) {
    f.drives += 1;
    bool struck = false;
    for (int o = 0; o <= 8; ++o) {
      if (o == b) continue;
      const RinkObject& obj = g.objects[o];
      // A shift of half a plan unit or less does not count as struck. The delivered bowl is
      // skipped, as its own movement proves nothing.
      if (std::hypot(obj.x - stats.before[o][0], obj.y - stats.before[o][1]) > 0.5f) struck = true;
    }
    if (struck) f.drivesStruck += 1;
    return;
  }
  f.draws += 1;
  const RinkObject& bowl = g.objects[b];
  // A bowl off the green still counts as a draw, but not as a near one.
  if (!onTheGreen(bowl)) return;
  const float gap = gapToJack(bowl);
  // The two counts overlap: a gap of 4 adds to both, a gap of 10 only to drawsInMat.
  if (gap <= kBowlWidth) f.drawsInBowl += 1;
  if (gap <= kMatLength) f.drawsInMat += 1;
}

// Without this, a bowl still watched when its end is left would be measured against the next end's
// positions.
void noteNewEnd() { stats.watchedBowl = 0; }

void noteEndClosed() {
  // Slot order, Player-1 first: with pc_side 4 this reads endShots[1], then endShots[4].
  const float shots[2] = {g.endShots[idx(other(g.set.pc_side))], g.endShots[idx(g.set.pc_side)]};
  // Past the limit an end is no longer listed, but its shots still go into the players' figures.
  if (stats.endShots.size() < kMaxEndsShown) stats.endShots.push_back({shots[0], shots[1]});
  for (int slot = 0; slot <= 1; ++slot) {
    PlayerFigures& f = stats.players[slot];
    f.shots += shots[slot];
    if (shots[slot] > 0) f.endsWon += 1;
    f.bestEnd = std::max(f.bestEnd, shots[slot]);
  }
}

void addGameToKept(std::vector<KeptRecord>& records, const std::string& opponent, bool won) {
  auto found = std::find_if(records.begin(), records.end(),
                            [&](const KeptRecord& r) { return r.opponent == opponent; });
  KeptRecord r;
  r.opponent = opponent.substr(0, kMaxOpponentName);
  if (found != records.end()) {
    r = *found;
    // Taken out before the size test, so a known opponent never pushes another off a full list.
    // Since each game's record goes back in at the front, the last one, dropped for a new
    // opponent, is the one not played for longest.
    records.erase(found);
  }
  if (records.size() >= kMaxKeptRecords) records.pop_back();
  r.games = std::min(kLargestFigure, r.games + 1);
  r.won = std::min(kLargestFigure, r.won + (won ? 1.0f : 0.0f));
  r.ends = std::min(kLargestFigure, r.ends + static_cast<float>(stats.endShots.size()));
  addFigures(r.you, stats.players[0]);
  addFigures(r.them, stats.players[1]);
  records.insert(records.begin(), r);
}

void finishGameStats(const std::string& notRated) {
  if constexpr (kLearn) return;
  std::vector<KeptRecord> records;
  std::string note = notRated;
  const bool mayKeep = loadKept(records, note);
  // Level totals count as a game played but not won.
  const bool won = g.gameTotal[idx(other(g.set.pc_side))] > g.gameTotal[idx(g.set.pc_side)];
  addGameToKept(records, opponentName(), won);
  if (!note.empty() && !notRated.empty()) note = notRated + "; " + note;
  if (mayKeep && !kx::saveFile(kx::findFile(kStatsFile), keptText(records))) {
    note = std::string("Could not save ") + kStatsFile + ": this game is not kept";
    std::fprintf(stderr, "%s\n", note.c_str());
  }
  showStatistics(note);
}

void showStatistics(const std::string& note) {
  if constexpr (kLearn) return;
  std::vector<KeptRecord> records;
  std::string readNote;
  // Only read here: a damaged file is set aside when a game is added.
  const std::string name = kx::findFile(kStatsFile);
  if (kx::fileExists(name)) {
    std::vector<uint8_t> bytes;
    const long length = kx::fileLength(name);
    if (std::string why = kx::readFailure(name); !why.empty())
      readNote = std::string(kStatsFile) + " cannot be read (" + why + ")";
    else if (length > kMaxStatsFileBytes || !kx::readBytes(name, bytes) ||
             !readKeptText(std::string(bytes.begin(), bytes.end()), records))
      readNote = std::string(kStatsFile) + " is damaged: it is set aside when a game is kept";
  }
  frameChildCall();
  // A note from the caller takes the place of what was found on reading the file.
  drawScreen(records, note.empty() ? readNote : note);
  for (int frame = 0; frame < kScreenSeconds * kx::kFramesPerSecond; ++frame) {
    if (kx::closeRequested()) break;
    if (!kx::inkey().empty()) break;
    kx::waitFrame();
  }
  kx::color(7, 0);
  kx::cls();
  // The game's screen is put back before a close request is acted on, so exitGame never runs
  // inside the frameChildCall bracket.
  restoreAfterChild();
  if (kx::closeRequested()) exitGame();
}
