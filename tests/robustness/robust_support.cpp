/*
 * These checks judge what a run left behind, either by parsing its bytes under fixed rules or by
 * having kxhelp decode the saved settings first. Control meets in KXMENU.TMP: settingsDecode
 * leaves the decoded file in the folder, and savedField reads one field from it and then removes
 * it. packSettings goes the other way and removes the hand-off once it is packed, so that a
 * program started later does not find it. The bool checks set `error` only when they return false.
 */
#include "tests/robustness/robust_support.h"

#include <cctype>
#include <cmath>
#include <stdexcept>

#include "platform/files.h"

namespace robust {

namespace {

const char* const kCompanions[] = {"kxdetail", "kxhelp", "kxloader", "kxmenu"};

// Empty items are kept: "1,,2" gives three and an empty line gives one, so a stray comma shows up
// in checkHandOffText as a wrong count or as an item that is no number.
std::vector<std::string> splitItems(const std::string& line) {
  std::vector<std::string> items;
  std::string item;
  for (char c : line) {
    if (c == ',') {
      items.push_back(item);
      item.clear();
    } else {
      item += c;
    }
  }
  items.push_back(item);
  return items;
}

// A number in write form: digits with an optional sign, point and exponent.
bool isWriteFormNumber(const std::string& s) {
  if (s.empty()) return false;
  size_t i = 0;
  if (s[i] == '-') ++i;
  // Counted on both sides of the point together, so ".5" and "5." pass while "-" and "-." fail.
  size_t digits = 0;
  while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++digits;
  }
  if (digits == 0) return false;
  // Only a capital E or D opens an exponent, and at least one digit must follow: "1E+07" passes,
  // "1E+" and "1e5" do not.
  if (i < s.size() && (s[i] == 'E' || s[i] == 'D')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    size_t exp = 0;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++exp;
    if (exp == 0) return false;
  }
  return i == s.size();
}

// An LF ends a line and does not start another, so "a\r\nb\r\n" gives two lines. A tail without LF
// is still returned but clears `allCrlf`. Empty input gives no lines and leaves `allCrlf` true, so
// the caller has to test the count as well.
std::vector<std::string> crlfLines(const std::string& bytes, bool& allCrlf) {
  std::vector<std::string> out;
  allCrlf = true;
  size_t pos = 0;
  while (pos < bytes.size()) {
    size_t lf = bytes.find('\n', pos);
    if (lf == std::string::npos) {
      allCrlf = false;
      out.push_back(bytes.substr(pos));
      break;
    }
    std::string line = bytes.substr(pos, lf - pos);
    if (line.empty() || line.back() != '\r') allCrlf = false;
    else line.pop_back();
    out.push_back(line);
    pos = lf + 1;
  }
  return out;
}

}  // namespace

std::vector<std::string> gameFiles() {
  std::vector<std::string> files;
  for (const std::string& name : kxtest::distFiles())
    if (name != "kxlearn") files.push_back(name);
  return files;
}

std::vector<std::string> menuFiles() {
  return {"kxmenu", "kxhelp", "KXBOWLS.INI", "kx-world.txt", "KXPLAYER.ID", "KXMENU.CFG"};
}

void wrapCompanions(const GameFolder& d) {
  for (const char* c : kCompanions) {
    const std::string name = c;
    // A folder made from menuFiles() has no kxdetail or kxloader; wrapping those would fail on the
    // move.
    if (!d.exists(name)) continue;
    // The crash hook is unset first, so one meant for the program under test does not reach its
    // companions. The status is saved before the echo, which would overwrite `$?`, and is handed
    // on, so the caller sees the companion's own exit status.
    d.wrapProgram(name,
                  "d=$(dirname \"$0\")\n"
                  "unset KX_CRASH_AFTER_WRITES\n"
                  "case \"" + name + " $1\" in\n"
                  "  'kxhelp " + kxtest::packTail() +
                  "') [ -n \"$KX_PACK_CRASH\" ] && export KX_CRASH_AFTER_WRITES=$KX_PACK_CRASH ;;\n"
                  "  'kxhelp " + kxtest::unpackTail() +
                  "') [ -n \"$KX_UNPACK_CRASH\" ] && export KX_CRASH_AFTER_WRITES=$KX_UNPACK_CRASH ;;\n"
                  "esac\n"
                  "\"$d/real/" + name + "\" \"$@\"\n"
                  "s=$?\n"
                  "echo \"" + name + " $1 $s\" >> \"$d/children.log\"\n"
                  "exit $s\n");
  }
}

bool snapshotShows(const GameFolder& d, const std::string& name, const std::string& text) {
  return kxtest::readSnapshot(d.dir(), name).has(text);
}

bool checkHandOffText(const std::string& bytes, std::string& error) {
  bool crlf = false;
  std::vector<std::string> lines = crlfLines(bytes, crlf);
  if (lines.size() != 2 || !crlf) {
    error = "not two CR LF lines: [" + bytes + "]";
    return false;
  }
  // Together 33 items, the range of `n` in savedField.
  const size_t counts[2] = {11, 22};
  for (int l = 0; l < 2; ++l) {
    std::vector<std::string> items = splitItems(lines[l]);
    if (items.size() != counts[l]) {
      error = "line " + std::to_string(l + 1) + " has " + std::to_string(items.size()) +
              " items: [" + lines[l] + "]";
      return false;
    }
    for (const std::string& it : items) {
      if (!isWriteFormNumber(it)) {
        error = "not a number: [" + it + "] in [" + lines[l] + "]";
        return false;
      }
    }
  }
  return true;
}

bool checkWorldText(const std::string& bytes, std::string& error) {
  kx::TextIn in;
  in.openText(bytes);
  for (int i = 0; i < 10; ++i) in.readLine();
  for (int e = 1; e <= 9; ++e) {
    in.readNumber();
    std::string name = in.readString();
    std::string country = in.readString();
    in.readNumber();
    // Asked once per entry, after its four reads; only running out of text fails, the values
    // themselves are not judged.
    if (in.pastEnd()) {
      error = "kx-world.txt ends before entry " + std::to_string(e);
      return false;
    }
  }
  return true;
}

bool checkPlayerText(const std::string& bytes, std::string& error) {
  kx::TextIn in;
  in.openText(bytes);
  in.readString();
  in.readString();
  if (in.pastEnd()) {
    error = "KXPLAYER.ID lacks a name or a country: [" + bytes + "]";
    return false;
  }
  return true;
}

bool settingsDecode(const GameFolder& d, std::string& error) {
  // A left-over hand-off would otherwise pass the exists() test below even if kxhelp had written
  // nothing.
  d.remove("KXMENU.TMP");
  Launch unpack;
  unpack.args = {kxtest::unpackTail()};
  Outcome o = runProgram(d, "kxhelp", unpack);
  if (o.timedOut || o.exitStatus != 0) {
    error = "kxhelp " + kxtest::unpackTail() + ": " + describe(o);
    return false;
  }
  if (!d.exists("KXMENU.TMP")) {
    error = "kxhelp " + kxtest::unpackTail() + " wrote no KXMENU.TMP";
    return false;
  }
  return checkHandOffText(d.read("KXMENU.TMP"), error);
}

void packSettings(const GameFolder& d, const std::string& handOff) {
  d.write("KXMENU.TMP", handOff);
  Launch pack;
  pack.args = {kxtest::packTail()};
  Outcome o = runProgram(d, "kxhelp", pack);
  // Throws because there is no other way to report it here, and a test must not go on with
  // settings that were never packed.
  if (o.exitStatus != 0) throw std::runtime_error("kxhelp " + kxtest::packTail() + ": " + describe(o));
  d.remove("KXMENU.TMP");
}

float savedField(const GameFolder& d, int n) {
  std::string error;
  // NaN equals nothing, so an EXPECT_EQ on the result fails when the settings do not decode.
  if (!settingsDecode(d, error)) return NAN;
  kx::TextIn in;
  in.openText(d.read("KXMENU.TMP"));
  d.remove("KXMENU.TMP");
  float v = NAN;
  // Items can only be reached in order: `n` = 12 reads past the 11 of the first line to the first
  // of the second.
  for (int i = 1; i <= n; ++i) v = in.readNumber();
  return v;
}

// Built by a call at start-up, so a namespace-scope object in another source file must not use it
// in its own initialiser: the order between files is not fixed.
const std::string kWonHandOff =
    kxtest::handOffText({{"pc_handicap", 0}, {"start_count", 4}, {"score_side1", 21}, {"score_side4", 10},
                         {"graphics_memory", 44}, {"tournament_mode", 1}, {"result_pending", 1}});
// Ends with a newline so that a test can append further key lines.
const char* const kRateKeys =
    "waitfor Congratulations\nkey space\nwait 3\nkey enter\nwait 3\nkey enter\nwait 3\nkey space\n";

std::string plainHandOff() {
  return kxtest::readFile(std::string(KX_SOURCE_DIR) + "/data/default-settings.tmp");
}

}  // namespace robust
