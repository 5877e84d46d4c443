// The kept statistics file in its text form: a header line, then one line
// for each opponent, its name quoted and its whole numbers after it. It is
// read strictly: anything else is a damaged file.
#include <string>
#include <vector>

#include "game/stats.h"
#include "platform/files.h"

namespace {

// A whole number of at most seven digits (a float holds them exactly), all
// of the text.
bool parseWhole(const std::string& s, float& out) {
  if (s.empty() || s.size() > 7) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  out = static_cast<float>(std::stol(s));
  return true;
}

bool parseRecord(const std::string& line, KeptRecord& r) {
  if (line.size() < 2 || line[0] != '"') return false;
  const size_t close = line.find('"', 1);
  if (close == std::string::npos || close - 1 > kMaxOpponentName) return false;
  r.opponent = line.substr(1, close - 1);
  for (char c : r.opponent)
    if (c < 32 || c > 126) return false;
  size_t pos = close + 1;
  for (int i = 0; i < kNumbersPerRecord; ++i) {
    if (pos >= line.size() || line[pos] != ',') return false;
    const size_t next = line.find(',', pos + 1);
    const std::string item =
        line.substr(pos + 1, next == std::string::npos ? std::string::npos : next - pos - 1);
    if (!parseWhole(item, *recordNumber(r, i))) return false;
    pos = next == std::string::npos ? line.size() : next;
  }
  return pos == line.size();
}

}  // namespace

float* figure(PlayerFigures& f, int i) {
  float* all[kFiguresPerPlayer] = {&f.endsWon,     &f.shots,      &f.bestEnd, &f.draws,
                                   &f.drawsInBowl, &f.drawsInMat, &f.drives,  &f.drivesStruck};
  return all[i];
}

float* recordNumber(KeptRecord& r, int i) {
  if (i == 0) return &r.games;
  if (i == 1) return &r.won;
  if (i == 2) return &r.ends;
  i -= 3;
  return i < kFiguresPerPlayer ? figure(r.you, i) : figure(r.them, i - kFiguresPerPlayer);
}

std::string keptText(const std::vector<KeptRecord>& records) {
  std::string text = std::string(kStatsHeader) + "\r\n";
  for (KeptRecord r : records) {
    std::string line = kx::quoted(r.opponent);
    for (int i = 0; i < kNumbersPerRecord; ++i)
      line += "," + std::to_string(static_cast<long>(*recordNumber(r, i)));
    text += line + "\r\n";
  }
  return text;
}

bool readKeptText(const std::string& text, std::vector<KeptRecord>& records) {
  records.clear();
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find_first_of("\r\n", start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
  }
  if (lines.empty() || lines[0] != kStatsHeader) return false;
  for (size_t i = 1; i < lines.size(); ++i) {
    if (lines[i].empty()) continue;
    KeptRecord r;
    if (records.size() == kMaxKeptRecords || !parseRecord(lines[i], r)) {
      records.clear();
      return false;
    }
    records.push_back(r);
  }
  return true;
}
