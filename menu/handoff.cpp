// KXMENU.TMP and KXPLAYER.ID: what the game hands over and what comes back.
#include "menu/menu.h"

#include <cerrno>
#include <cstring>

bool parseHandOff(kx::TextIn& in, HandOffRecord& r) {
  for (int pos = 1; pos <= kHandOffFields; ++pos) {
    handOffField(r, pos) = in.readNumber();
    if (in.pastEnd()) return false;
  }
  return true;
}

bool readHandOffFile(HandOffRecord& r) {
  kx::TextIn in;
  if (!in.open(kHandOffFile, true)) return false;
  bool ok = parseHandOff(in, r);
  in.close();
  // Deleted even when short, so that nothing half-read is left for the game.
  kx::deleteFile(kHandOffFile);
  return ok;
}

std::string cleanText(const std::string& s, size_t maxLen) {
  std::string out;
  for (char c : s) {
    unsigned char u = static_cast<unsigned char>(c);
    if (u < 32 || u == 127 || c == '"') continue;
    if (out.size() >= maxLen) break;
    out += c;
  }
  return out;
}

bool parsePlayerId(kx::TextIn& in, std::string& name, std::string& country) {
  // The name is the first item of line 1 (a comma cuts it) and the country the
  // first item of line 2, so the rest of a cut name never takes the country's
  // place. A file with both items on one line is read item by item.
  std::string line1 = in.readLine();
  std::string line2 = in.readLine();
  bool twoLines = !in.pastEnd();
  kx::TextIn items;
  items.openText(line1);
  std::string n = items.readString();
  if (twoLines) items.openText(line2);
  std::string c = items.readString();
  const bool complete = !items.pastEnd();
  name = cleanText(n, kNameMax);
  country = complete ? cleanText(c, kCountryMax) : std::string();
  return complete;
}

bool readPlayerFile(std::string& name, std::string& country) {
  kx::TextIn in;
  if (!in.open("KXPLAYER.ID", true)) return false;
  bool ok = parsePlayerId(in, name, country);
  in.close();
  return ok;
}

bool writePlayerFile(const std::string& name, const std::string& country) {
  // An empty (or all-blank) line would read back as a missing item, and a
  // short file makes kxmenu leave at once; two quotes read back as the empty text.
  auto line = [](const std::string& s) {
    return s.find_first_not_of(' ') == std::string::npos ? std::string("\"\"") : s;
  };
  kx::TextOut out("KXPLAYER.ID");
  out.writeLine(line(name));
  out.writeLine(line(country));
  return out.close();
}

std::string saveFailureText(const std::string& file, int err) {
  std::string reason;
  if (err == ENOSPC || err == EDQUOT) {
    reason = "disk full";
  } else if (err == EACCES || err == EPERM) {
    reason = "permission denied";
  } else if (err == 0) {
    reason = "the write failed";
  } else {
    reason = std::strerror(err);
    if (!reason.empty() && reason[0] >= 'A' && reason[0] <= 'Z') reason[0] = char(reason[0] - 'A' + 'a');
  }
  std::string text = "Could not save " + file + ": " + reason;
  // one screen row between the frame's edges
  if (text.size() > 76) text.resize(76);
  return text;
}

bool noteSave(bool ok, const std::string& file) {
  if (!ok) menu.saveFailures.push_back(saveFailureText(file, errno));
  return ok;
}

namespace {

// What a file kept because it cannot be read means for the player.
std::string keptConsequence(const std::string& file) {
  if (file == "kx-world.inf") return "not in the list";
  if (file == "kx-world.txt") return "the list is not saved";
  if (file == "kx-best.txt") return "the best is not saved";
  if (file == kHandOffFile) return "settings not saved";
  return "not saved";
}

}  // namespace

bool noteUnreadable(const std::string& file) {
  const std::string why = kx::readFailure(file);
  if (why.empty()) return false;
  menu.unreadable.push_back(file);
  std::string text = file + " cannot be read (" + why + "): " + keptConsequence(file);
  if (text.size() > 76) text.resize(76);  // one screen row, as a failed save
  menu.saveFailures.push_back(text);
  return true;
}

bool maySave(const std::string& file) {
  for (const std::string& kept : menu.unreadable)
    if (kept == file) return false;
  return !noteUnreadable(file);
}
