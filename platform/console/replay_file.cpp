// The replay file: its reader and its writer. A replay is text in the key
// script's manner, one command a line: a header (edition, version, clock,
// seed, the player's files as they were at the start, in hex), then every
// input the run took, each at the frame whose end it came at:
//
//   at FRAME key NAME [repeat]   a key as the key script names it
//   at FRAME char N [repeat]     a character no key name stands for
//   at FRAME scan N [repeat]     an extended key no key name stands for
//   at FRAME flags N             the shift-state byte from then on
//   at FRAME skip TO             the frame count jumped to TO (a late frame)
//   at FRAME close               the window was closed (or a signal came)
//   note FRAME TEXT              what the game came to (an end's score, ...)
//   cut                          inputs were lost: the record stops early
//   end FRAME STATUS             the run ended there with that status
//
// Files other players send are outside input: the reader takes nothing it
// has not checked, and says in one line what is wrong.
#include <cctype>
#include <cstdint>
#include <cstring>

#include "platform/console/console_runtime.h"
#include "platform/keys.h"

namespace kx::rt {
namespace {

// The limit lies below the int32_t maximum of 2147483647, so a frame or skip target that passes
// wholeNumber with it can be narrowed to int32_t without loss.
constexpr int kMaxFrame = 2000000000;
// The limits bound what one text can make the reader store. Events and notes are counted before
// they are appended, and kMaxFileBytes is the size after hex decoding, not the number of hex
// digits.
constexpr size_t kMaxEvents = 1000000;
constexpr size_t kMaxFileBytes = size_t(1) << 20;
constexpr size_t kMaxNotes = 10000;

// Only the space separates words, and a run of spaces counts as one; a tab stays inside its word.
// The views point into s, so its text must outlive the result.
std::vector<std::string_view> fields(std::string_view s) {
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && s[i] == ' ') ++i;
    size_t j = i;
    while (j < s.size() && s[j] != ' ') ++j;
    if (j > i) out.push_back(s.substr(i, j - i));
    i = j;
  }
  return out;
}

// Takes plain digits only, with no sign or blank, and leaves out untouched on failure. The range
// is tested before each step, so v never passes max: with max 255, "256" reaches v = 25, and 25 >
// (255 - 6) / 10 = 24 refuses it, while "255" gives 25 > 25, which is false, and passes. It relies
// on max being at least 9.
bool wholeNumber(std::string_view s, int64_t max, int64_t& out) {
  if (s.empty() || s.size() > 19) return false;
  int64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    if (v > (max - (c - '0')) / 10) return false;
    v = v * 10 + (c - '0');
  }
  out = v;
  return true;
}

// The same check before each step as in wholeNumber, but over the full unsigned range, whose
// largest value has 20 digits. Zero is a valid seed.
bool seedNumber(std::string_view s, uint64_t& out) {
  if (s.empty() || s.size() > 20) return false;
  uint64_t v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    uint64_t d = uint64_t(c - '0');
    if (v > (UINT64_MAX - d) / 10) return false;
    v = v * 10 + d;
  }
  out = v;
  return true;
}

// Lower case only, which is what toHex writes; capital A to F give -1 and so make fromHex fail.
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Reverses toHex. The single "-" stands for an empty file, since a file line must have three
// words. On a bad digit out is left partly filled, so callers use it only when the result is true.
bool fromHex(std::string_view hex, std::string& out) {
  if (hex == "-") {
    out.clear();
    return true;
  }
  if (hex.size() % 2 != 0 || hex.size() / 2 > kMaxFileBytes) return false;
  out.resize(hex.size() / 2);
  for (size_t i = 0; i < out.size(); ++i) {
    int hi = hexDigit(hex[2 * i]), lo = hexDigit(hex[2 * i + 1]);
    if (hi < 0 || lo < 0) return false;
    out[i] = char(hi * 16 + lo);
  }
  return true;
}

std::string toHex(std::string_view bytes) {
  if (bytes.empty()) return "-";
  static const char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size() * 2);
  for (char c : bytes) {
    // The cast keeps bytes of 128 and above from turning into negative indexes where char is
    // signed. Byte 225 gives 225 >> 4 = 14 and 225 & 15 = 1, written as "e1".
    out += digits[uint8_t(c) >> 4];
    out += digits[uint8_t(c) & 15];
  }
  return out;
}

// Month and day are each checked against their own range, and the year may be any four digits. The
// length test comes first so that the fixed positions can be read.
bool validDateText(std::string_view s) {
  if (s.size() != 10 || s[2] != '-' || s[5] != '-') return false;
  for (int i : {0, 1, 3, 4, 6, 7, 8, 9})
    if (s[size_t(i)] < '0' || s[size_t(i)] > '9') return false;
  int mm = (s[0] - '0') * 10 + (s[1] - '0');
  int dd = (s[3] - '0') * 10 + (s[4] - '0');
  return mm >= 1 && mm <= 12 && dd >= 1 && dd <= 31;
}

bool validClockText(std::string_view s) {
  if (s.size() != 8 || s[2] != ':' || s[5] != ':') return false;
  for (int i : {0, 1, 3, 4, 6, 7})
    if (s[size_t(i)] < '0' || s[size_t(i)] > '9') return false;
  // All six positions are known to be digits here, so the tens digit alone settles minutes and
  // seconds: 23:59:59 passes, while 24:00:00 and 12:60:00 do not.
  return (s[0] - '0') * 10 + (s[1] - '0') < 24 && s[3] < '6' && s[6] < '6';
}

bool caseEqual(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(uint8_t(a[i])) != std::tolower(uint8_t(b[i]))) return false;
  return true;
}

// The key of an `at F key|char|scan ...` line into `e`.
bool keyEvent(std::string_view kind, const std::vector<std::string_view>& f, ReplayEvent& e,
              std::string& why) {
  // The words are at, the frame, the kind, the key or number, and optionally the word repeat,
  // hence four or five.
  if (f.size() < 4 || f.size() > 5 || (f.size() == 5 && f[4] != "repeat")) {
    why = kind == "key" ? "key needs one key name" : std::string(kind) + " needs one number";
    return false;
  }
  e.kind = ReplayKind::Key;
  // For a key event value carries the repeat mark, 1 or 0; for flags and skip the same field holds
  // the number given.
  e.value = f.size() == 5 ? 1 : 0;
  if (kind == "key") {
    // Names are tried before single characters. The names come from the key script's own table
    // through namedKeys, so a key added there can be read here as well.
    for (const NamedKey& k : namedKeys())
      if (f[3] == k.name) {
        e.len = uint8_t(k.bytes.size());
        e.b0 = uint8_t(k.bytes[0]);
        e.b1 = k.bytes.size() > 1 ? uint8_t(k.bytes[1]) : 0;
        return true;
      }
    if (f[3].size() == 1 && f[3][0] > ' ' && f[3][0] < 127) {
      e.len = 1;
      e.b0 = uint8_t(f[3][0]);
      return true;
    }
    why = "unknown key name \"" + std::string(f[3].substr(0, 20)) + "\"";
    return false;
  }
  int64_t n = 0;
  if (!wholeNumber(f[3], 255, n) || (kind == "char" && n == 0)) {
    why = std::string(kind) + " needs a number 1 to 255";
    return false;
  }
  // An extended key is two bytes, a zero and then its code. So "scan 59" becomes len 2 with bytes
  // 0 and 59, and "char 200" becomes len 1 with byte 200.
  e.len = kind == "scan" ? 2 : 1;
  e.b0 = kind == "scan" ? 0 : uint8_t(n);
  e.b1 = kind == "scan" ? uint8_t(n) : 0;
  return true;
}

// The event is built in a local and appended only after every check has passed, so a refused line
// adds nothing to out.events.
bool atLine(const std::vector<std::string_view>& f, ReplayFile& out, std::string& why) {
  ReplayEvent e{};
  int64_t frame = 0;
  if (f.size() < 3 || !wholeNumber(f[1], kMaxFrame, frame)) {
    why = "at needs a frame and an input";
    return false;
  }
  e.frame = int32_t(frame);
  const std::string_view kind = f[2];
  if (kind == "key" || kind == "char" || kind == "scan") {
    if (!keyEvent(kind, f, e, why)) return false;
  } else if (kind == "flags") {
    int64_t n = 0;
    if (f.size() != 4 || !wholeNumber(f[3], 255, n)) {
      why = "flags needs a number 0 to 255";
      return false;
    }
    e.kind = ReplayKind::Flags;
    e.value = int32_t(n);
  } else if (kind == "skip") {
    int64_t to = 0;
    // A skip must pass over at least one frame: at frame 100, a skip to 101 is refused and one to
    // 102 is taken.
    if (f.size() != 4 || !wholeNumber(f[3], kMaxFrame, to) || to <= frame + 1) {
      why = "skip needs a later frame";
      return false;
    }
    e.kind = ReplayKind::Skip;
    e.value = int32_t(to);
  } else if (kind == "close") {
    if (f.size() != 3) {
      why = "close takes nothing";
      return false;
    }
    e.kind = ReplayKind::Close;
  } else {
    why = "unknown input \"" + std::string(kind.substr(0, 20)) + "\"";
    return false;
  }
  if (!out.events.empty()) {
    const ReplayEvent& last = out.events.back();
    // After a skip the count stands at its target, so a skip at 100 to 130 makes 130 the earliest
    // frame for the next input. Several inputs may share one frame.
    const int64_t earliest = last.kind == ReplayKind::Skip ? last.value : last.frame;
    if (e.frame < earliest) {
      why = "inputs out of order";
      return false;
    }
  }
  if (out.events.size() >= kMaxEvents) {
    why = "more inputs than any game takes";
    return false;
  }
  out.events.push_back(e);
  return true;
}

// Header lines may come in any order after the replay line. A repeated edition, version, date,
// clockstart, seed or player line replaces the earlier value, but a second file line for the same
// name is refused.
bool headerLine(std::string_view cmd, std::string_view rest, const std::vector<std::string_view>& f,
                ReplayFile& out, std::string& why) {
  if (cmd == "edition") {
    if (f.size() != 2 || (f[1] != "kxbowls" && f[1] != "kxlearn")) {
      why = "edition is neither kxbowls nor kxlearn";
      return false;
    }
    out.edition = std::string(f[1]);
  } else if (cmd == "version") {
    if (f.size() != 2 || f[1].size() > 20) {
      why = "version needs one word";
      return false;
    }
    out.version = std::string(f[1]);
  } else if (cmd == "date") {
    if (f.size() != 2 || !validDateText(f[1])) {
      why = "date is not mm-dd-yyyy";
      return false;
    }
    out.date = std::string(f[1]);
  } else if (cmd == "clockstart") {
    if (f.size() != 2 || !validClockText(f[1])) {
      why = "clockstart is not hh:mm:ss";
      return false;
    }
    out.clockStart = std::string(f[1]);
  } else if (cmd == "seed") {
    if (f.size() != 2 || !seedNumber(f[1], out.seed)) {
      why = "seed is not a whole number";
      return false;
    }
    // Since 0 is a valid seed, the value cannot show whether the line was there; parseReplay tests
    // this flag instead.
    out.hasSeed = true;
  } else if (cmd == "player") {
    // Taken from the rest of the line, not from the words, so blanks inside the name survive. A
    // longer name is cut to 40 bytes rather than refused.
    out.player = std::string(rest.substr(0, 40));
  } else if (cmd == "file") {
    if (f.size() != 3 || !replayFileNameAllowed(f[1])) {
      why = "file names no file of the player's";
      return false;
    }
    // Names are compared without regard to case, so "kx-best.txt" and "KX-BEST.TXT" count as the
    // same file. The spelling given is the one kept.
    for (const auto& kept : out.files)
      if (caseEqual(kept.first, f[1])) {
        why = "file " + std::string(f[1]) + " given twice";
        return false;
      }
    std::string bytes;
    if (!fromHex(f[2], bytes)) {
      why = "file " + std::string(f[1]) + " is not in hex";
      return false;
    }
    out.files.emplace_back(std::string(f[1]), std::move(bytes));
  } else if (cmd == "unreadable") {
    if (f.size() != 2 || !replayFileNameAllowed(f[1])) {
      why = "unreadable names no file of the player's";
      return false;
    }
    out.unreadable.push_back(std::string(f[1]));
  } else {
    why = "unknown command \"" + std::string(cmd.substr(0, 20)) + "\"";
    return false;
  }
  return true;
}

bool parseLine(std::string_view line, ReplayFile& out, std::string& why) {
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  // The carriage return of a CRLF line end is already gone, so one found here stands inside the
  // line and is refused. The cast lets bytes of 128 and above through.
  for (char c : line)
    if (uint8_t(c) < 32 && c != '\t') {
      why = "a control character";
      return false;
    }
  size_t start = line.find_first_not_of(' ');
  if (start == std::string_view::npos || line[start] == '#') return true;
  line.remove_prefix(start);
  // This comes after the test for blank and comment lines, so those may still follow the end line.
  if (out.ended) {
    why = "something after the end line";
    return false;
  }
  std::vector<std::string_view> f = fields(line);
  // The line starts with a non-space here, so there is at least one word and f[0] exists.
  const std::string_view cmd = f[0];
  // Drops exactly one space after the command; further spaces belong to the text.
  const std::string_view rest = line.size() > cmd.size() ? line.substr(cmd.size() + 1) : std::string_view{};
  // A format of 0 means no replay line has been read, so the first command must be that line. A
  // second one falls through to headerLine and is refused as unknown.
  if (out.format == 0) {
    if (cmd != "replay") {
      why = "not a replay (no \"replay 1\" line first)";
      return false;
    }
    int64_t n = 0;
    if (f.size() != 2 || !wholeNumber(f[1], 1000000, n) || n != 1) {
      why = "a replay format this game does not know";
      return false;
    }
    out.format = 1;
    return true;
  }
  if (cmd == "at") return atLine(f, out, why);
  if (cmd == "note") {
    int64_t frame = 0;
    if (f.size() < 3 || !wholeNumber(f[1], kMaxFrame, frame) || out.notes.size() >= kMaxNotes ||
        rest.size() > 200) {
      why = "note needs a frame and a short text";
      return false;
    }
    // The stored text still begins with its frame number, as in "120 score 5", so replayText only
    // has to put "note " before it.
    out.notes.push_back(std::string(rest));
    return true;
  }
  if (cmd == "cut") {
    out.cut = true;
    return true;
  }
  if (cmd == "end") {
    int64_t frame = 0, status = 0;
    if (f.size() != 3 || !wholeNumber(f[1], kMaxFrame, frame) || !wholeNumber(f[2], 255, status)) {
      why = "end needs a frame and a status";
      return false;
    }
    if (!out.events.empty()) {
      const ReplayEvent& last = out.events.back();
      // The same rule as between inputs: the end may share the last input's frame but not precede
      // it, and after a skip it must reach the target.
      if (frame < (last.kind == ReplayKind::Skip ? last.value : last.frame)) {
        why = "the end comes before the last input";
        return false;
      }
    }
    out.ended = true;
    out.endFrame = frame;
    out.endStatus = int(status);
    return true;
  }
  return headerLine(cmd, rest, f, out, why);
}

}  // namespace

// The null pointer at the end stops the loop in replayFileNameAllowed and must stay last. A name
// missing here makes the reader refuse the whole replay that carries it.
const char* const kReplayPlayerFiles[] = {"KXMENU.CFG",   "KXMENU.TMP",  "KXMENU.BAD",
                                          "KXPLAYER.ID",  "kx-world.txt", "kx-best.txt",
                                          "kx-world.inf", "KX-XDATA.TXT", nullptr};

bool replayFileNameAllowed(std::string_view name) {
  for (const char* const* p = kReplayPlayerFiles; *p; ++p)
    if (caseEqual(name, *p)) return true;
  return false;
}

// Stops at the first bad line; out then holds what the lines before it gave, so it is usable only
// when the result is true.
bool parseReplay(std::string_view text, ReplayFile& out, std::string& why) {
  out = ReplayFile{};
  if (text.size() > kMaxReplayBytes) {
    why = "larger than any replay";
    return false;
  }
  size_t pos = 0;
  int number = 0;
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    if (nl == std::string_view::npos) nl = text.size();
    // Blank and comment lines count too, so the number in the message matches what an editor
    // shows.
    ++number;
    std::string lineWhy;
    if (!parseLine(text.substr(pos, nl - pos), out, lineWhy)) {
      why = "line " + std::to_string(number) + ": " + lineWhy;
      return false;
    }
    pos = nl + 1;
  }
  // Names the first missing header line in this order. The cut and end lines are not required, so
  // a record that simply stops still parses.
  const char* missing = out.format == 0        ? "\"replay 1\""
                        : out.edition.empty()    ? "edition"
                        : out.version.empty()    ? "version"
                        : out.date.empty()       ? "date"
                        : out.clockStart.empty() ? "clockstart"
                        : !out.hasSeed           ? "seed"
                                                 : nullptr;
  if (missing) {
    why = std::string("no ") + missing + " line";
    return false;
  }
  return true;
}

std::string replayKeyText(const ReplayEvent& e) {
  // Views b0 and b1 as one string, which needs b1 to follow b0 directly in ReplayEvent.
  std::string_view bytes(reinterpret_cast<const char*>(&e.b0), e.len == 2 ? 2 : 1);
  std::string out;
  // There is no break, so if two names had the same bytes the later one would be written.
  for (const NamedKey& k : namedKeys())
    if (bytes == k.bytes) out = std::string("key ") + k.name;
  if (out.empty()) {
    // A blank is left out because fields would swallow it as a separator. Byte 97 becomes "key a",
    // while byte 200 becomes "char 200".
    if (e.len == 1 && e.b0 > ' ' && e.b0 < 127) out = std::string("key ") + char(e.b0);
    else if (e.len == 1) out = "char " + std::to_string(e.b0);
    else out = "scan " + std::to_string(e.b1);
  }
  if (e.value == 1) out += " repeat";
  return out;
}

// The order matters to parseLine: the replay line must be the first command, and nothing but
// blanks and comments may follow the end line, so that one is written last. The opening line
// starts with # and is skipped on reading.
std::string replayText(const ReplayFile& r) {
  std::string t = "# K-X Lawn Bowls replay: every key the game took, at the frame it came\n";
  t += "replay 1\n";
  t += "edition " + r.edition + "\n";
  t += "version " + r.version + "\n";
  t += "date " + r.date + "\n";
  t += "clockstart " + r.clockStart + "\n";
  t += "seed " + std::to_string(r.seed) + "\n";
  if (!r.player.empty()) t += "player " + r.player + "\n";
  for (const auto& [name, bytes] : r.files) t += "file " + name + " " + toHex(bytes) + "\n";
  for (const std::string& name : r.unreadable) t += "unreadable " + name + "\n";
  for (const ReplayEvent& e : r.events) {
    t += "at " + std::to_string(e.frame) + " ";
    switch (e.kind) {
      case ReplayKind::Key: t += replayKeyText(e); break;
      case ReplayKind::Flags: t += "flags " + std::to_string(e.value); break;
      case ReplayKind::Skip: t += "skip " + std::to_string(e.value); break;
      case ReplayKind::Close: t += "close"; break;
    }
    t += "\n";
  }
  for (const std::string& note : r.notes) t += "note " + note + "\n";
  if (r.cut) t += "cut\n";
  if (r.ended) t += "end " + std::to_string(r.endFrame) + " " + std::to_string(r.endStatus) + "\n";
  return t;
}

}  // namespace kx::rt
