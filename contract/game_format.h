// The game's format, kept beside the settings: a game over a set number of
// ends instead of to a target score, and 2, 3 or 4 bowls a player. The
// hand-off record has no field to spare, so the format has a small file of
// its own, kx-format.txt, written by the settings editor when the player
// changes it and by the game for a game over ends that is not finished.
// No file is the format every game has always had: to the target score with
// four bowls a player, the only format a game is rated in.
#pragma once

#include <string>

inline constexpr const char* kFormatFile = "kx-format.txt";
inline constexpr const char* kFormatHeader = "K-X LAWN BOWLS FORMAT 1";

inline constexpr float kMostEnds = 99;
inline constexpr float kFewestBowls = 2;
inline constexpr float kMostBowls = 4;
inline constexpr float kMostEndsPlayed = 9999;

struct GameFormat {
  float ends = 0;        // 0: to the target score; else the game's ends
  float bowls = 4;       // a player's bowls in each end
  float endsPlayed = 0;  // counted ends of an unfinished game over ends
};

// To the target score with four bowls a player.
bool standardFormat(const GameFormat& f);
// The format as the screens say it ("to the score, 4 bowls a player").
std::string formatWords(const GameFormat& f);

std::string formatText(const GameFormat& f);
// False, and the standard format in `f`, for anything but a whole file of
// values within range.
bool parseFormatText(const std::string& text, GameFormat& f);

enum class FormatFile { Missing, Read, Damaged, Unreadable };
// Reads kx-format.txt; the standard format unless Read. `why` names what
// is wrong with a file that is there but not taken.
FormatFile readFormatFile(GameFormat& f, std::string& why);
bool writeFormatFile(const GameFormat& f);
