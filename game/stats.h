// The game's story: what each player did in the game in play, end by end
// and delivery by delivery, and the figures kept across games in the game
// folder (kx-stats.txt), one record for each opponent.
#pragma once

#include <array>
#include <string>
#include <vector>

inline constexpr const char* kStatsFile = "kx-stats.txt";
// A kept file that would not read is set aside under this name.
inline constexpr const char* kDamagedStatsFile = "kx-stats.bad";
inline constexpr const char* kStatsHeader = "K-X LAWN BOWLS STATISTICS 1";

// How near a draw finished: the gap between bowl and jack, in plan units.
// Two bowls touch at 5 units between centres (a bowl's width), a bowl and
// the jack at 3; the mat is 16 units long.
inline constexpr float kBowlJackContact = 3;
inline constexpr float kBowlWidth = 5;
inline constexpr float kMatLength = 16;

// One player's figures, in the order they travel in the kept file.
struct PlayerFigures {
  float endsWon = 0;
  float shots = 0;
  float bestEnd = 0;
  float draws = 0;
  float drawsInBowl = 0;  // finished within a bowl's width of the jack
  float drawsInMat = 0;   // within a mat's length
  float drives = 0;
  float drivesStruck = 0;  // moved the jack or a bowl
};
inline constexpr int kFiguresPerPlayer = 8;

// The kept figures against one opponent: the player's ("you", Player-1) and
// the opponent's.
struct KeptRecord {
  std::string opponent;
  float games = 0;
  float won = 0;
  float ends = 0;
  PlayerFigures you, them;
};
inline constexpr int kNumbersPerRecord = 3 + 2 * kFiguresPerPlayer;
// The figures by their place in the file: 0..7 of a player, 0..18 of a record.
float* figure(PlayerFigures& f, int i);
float* recordNumber(KeptRecord& r, int i);
inline constexpr size_t kMaxKeptRecords = 40;
inline constexpr size_t kMaxOpponentName = 60;
inline constexpr long kMaxStatsFileBytes = 16384;
inline constexpr size_t kMaxEndsShown = 999;  // ends of one game remembered

// The game in play. Slot 0 is Player-1 (the human against the computer),
// slot 1 Player-2 or the computer.
struct GameStats {
  std::array<PlayerFigures, 2> players{};
  std::vector<std::array<float, 2>> endShots;  // each closed end's shots
  // The delivery watched until it comes to rest: its bowl (0 none), whose
  // it is, a drive or a draw, and where every object lay at its release.
  int watchedBowl = 0;
  int watchedSlot = 0;
  bool watchedDrive = false;
  std::array<std::array<float, 2>, 9> before{};
};

extern GameStats stats;

// The opponent in words: "Two players", or the computer by its strength.
std::string opponentName();
// The computer's level as the kept figures are keyed: its strength fields'
// values, in one short text.
std::string computerLevelName();

void resetGameStats();  // a new game (and the program's start)
void noteDelivery();    // a bowl is released (before it moves)
void noteRest();        // the head was evaluated after motion stopped
void noteNewEnd();      // the end in play is left
void noteEndClosed();   // an end counted: its shots are added
// The game is over: the kept figures are added to and saved, and the
// statistics screen is shown.
void finishGameStats(const std::string& note = "");
void showStatistics(const std::string& note = "");  // the screen, on its key too

// The kept file in its text form and back. readKeptText is false for
// anything but a whole, well-formed file within the bounds above.
std::string keptText(const std::vector<KeptRecord>& records);
bool readKeptText(const std::string& text, std::vector<KeptRecord>& records);
// The game just finished added to the kept records (moved to the front).
void addGameToKept(std::vector<KeptRecord>& records, const std::string& opponent, bool won);
