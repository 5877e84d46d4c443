// KXMENU.TMP and KXPLAYER.ID: what the game hands over and what comes back.
#include "menu/menu.h"

#include <cerrno>
#include <cstring>

#include "platform/numform.h"

float& handOffField(HandOffRecord& r, int position) {
  static float HandOffRecord::* const fields[kHandOffFields] = {
      &HandOffRecord::auto_speed_set,    &HandOffRecord::delay_loops,
      &HandOffRecord::speed_aux,         &HandOffRecord::scene_offset,
      &HandOffRecord::scenery_mode,      &HandOffRecord::pc_handicap,
      &HandOffRecord::start_count,       &HandOffRecord::score_side1,
      &HandOffRecord::score_side4,       &HandOffRecord::wind_limit,
      &HandOffRecord::wind_now,          &HandOffRecord::sound_system,
      &HandOffRecord::bias_side1,        &HandOffRecord::bias_side2,
      &HandOffRecord::end_score,         &HandOffRecord::pc_drive_jack_pct,
      &HandOffRecord::pc_remove_pct,     &HandOffRecord::pc_point_gain_pct,
      &HandOffRecord::practice_best,     &HandOffRecord::pc_cross_pct,
      &HandOffRecord::pc_behind_pct,     &HandOffRecord::accuracy_player,
      &HandOffRecord::chip_odds,         &HandOffRecord::graphics_draw,
      &HandOffRecord::grass_speed,       &HandOffRecord::graphics_memory,
      &HandOffRecord::wind_direction,    &HandOffRecord::tournament_mode,
      &HandOffRecord::accuracy_pc,       &HandOffRecord::result_pending,
      &HandOffRecord::pc_side,           &HandOffRecord::vs_pc,
      &HandOffRecord::tournament_best};
  return r.*fields[position - 1];
}

float handOffField(const HandOffRecord& r, int position) {
  return handOffField(const_cast<HandOffRecord&>(r), position);
}

bool parseHandOff(kx::TextIn& in, HandOffRecord& r) {
  for (int pos = 1; pos <= kHandOffFields; ++pos) {
    handOffField(r, pos) = in.readNumber();
    if (in.pastEnd()) return false;
  }
  return true;
}

std::vector<std::string> handOffLines(const HandOffRecord& r) {
  std::string first, second;
  for (int pos = 1; pos <= kHandOffFields; ++pos) {
    std::string& line = pos <= 11 ? first : second;
    if (!line.empty()) line += ',';
    line += kx::writeForm(handOffField(r, pos));
  }
  return {first, second};
}

bool readHandOffFile(HandOffRecord& r) {
  kx::TextIn in;
  if (!in.open("KXMENU.TMP", true)) return false;
  bool ok = parseHandOff(in, r);
  in.close();
  // Deleted even when short, so that nothing half-read is left for the game.
  kx::deleteFile("KXMENU.TMP");
  return ok;
}

bool writeHandOffFile(const HandOffRecord& r) {
  kx::TextOut out("KXMENU.TMP");
  for (const std::string& line : handOffLines(r)) out.writeLine(line);
  return out.close();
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
