// The format file: a header line, then "ends N", "bowls N" and "played N",
// each once and in this order, whole numbers within range.
#include "contract/game_format.h"

#include <cmath>
#include <vector>

#include "platform/files.h"

namespace {

// The longest text formatText makes from values in range is 56 bytes, so this leaves ample room
// while keeping a huge file from being loaded.
constexpr long kMaxFormatFileBytes = 1024;

// NaN fails the comparisons, and a fraction such as 2.5 fails the floor test.
bool wholeWithin(float v, float lowest, float highest) {
  return v >= lowest && v <= highest && std::floor(v) == v;
}

bool formatInRange(const GameFormat& f) {
  return wholeWithin(f.ends, 0, kMostEnds) && wholeWithin(f.bowls, kFewestBowls, kMostBowls) &&
         wholeWithin(f.endsPlayed, 0, kMostEndsPlayed);
}

// "NAME digits", at most four digits.
bool parseItem(const std::string& line, const std::string& name, float& out) {
  // The size test demands at least one character after the blank, so "ends " is refused before
  // stoi could meet an empty string.
  if (line.size() <= name.size() + 1 || line.compare(0, name.size() + 1, name + " ") != 0)
    return false;
  const std::string digits = line.substr(name.size() + 1);
  // Four digits reach 9999, the most endsPlayed may be, and stoi cannot overflow on them.
  if (digits.size() > 4) return false;
  for (char c : digits)
    if (c < '0' || c > '9') return false;
  out = static_cast<float>(std::stoi(digits));
  return true;
}

// The cast matters: to_string on a float gives "4.000000", which parseItem refuses for its point.
std::string whole(float v) { return std::to_string(static_cast<int>(v)); }

}  // namespace

// endsPlayed has no say here.
bool standardFormat(const GameFormat& f) { return f.ends == 0 && f.bowls == 4; }

std::string formatWords(const GameFormat& f) {
  const std::string ends =
      f.ends == 0 ? "to the score" : "over " + whole(f.ends) + (f.ends == 1 ? " end" : " ends");
  return ends + ", " + whole(f.bowls) + " bowls a player";
}

std::string formatText(const GameFormat& f) {
  return std::string(kFormatHeader) + "\r\nends " + whole(f.ends) + "\r\nbowls " + whole(f.bowls) +
         "\r\nplayed " + whole(f.endsPlayed) + "\r\n";
}

bool parseFormatText(const std::string& text, GameFormat& f) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) end = text.size();
    // Empty pieces are dropped, so the gap inside each CR LF pair and blank lines do not count
    // towards the four.
    if (end > start) lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  // Parsed into a local, so values from a half-good file never reach the caller.
  GameFormat read;
  const bool ok = lines.size() == 4 && lines[0] == kFormatHeader &&
                  parseItem(lines[1], "ends", read.ends) &&
                  parseItem(lines[2], "bowls", read.bowls) &&
                  parseItem(lines[3], "played", read.endsPlayed) && formatInRange(read);
  f = ok ? read : GameFormat{};
  return ok;
}

FormatFile readFormatFile(GameFormat& f, std::string& why) {
  f = GameFormat{};
  why.clear();
  const std::string name = kx::findFile(kFormatFile);
  if (!kx::fileExists(name)) return FormatFile::Missing;
  why = kx::readFailure(name);
  if (!why.empty()) return FormatFile::Unreadable;
  std::vector<uint8_t> bytes;
  const long length = kx::fileLength(name);
  // The length is tested first, so an oversized file is never read; f then keeps the standard
  // format set on entry.
  if (length > kMaxFormatFileBytes || !kx::readBytes(name, bytes) ||
      !parseFormatText(std::string(bytes.begin(), bytes.end()), f)) {
    why = "damaged";
    return FormatFile::Damaged;
  }
  return FormatFile::Read;
}

bool writeFormatFile(const GameFormat& f) {
  // Nothing checks the range here: ends of 100 would be written, then read back as Damaged.
  return kx::saveFile(kx::findFile(kFormatFile), formatText(f));
}
