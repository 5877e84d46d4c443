// The key script (KX_KEYS): typed and held keys, waits, shift flags, waits
// for text and snapshots, one step per frame from waitFrame().
//
// Every program of the run reads the script itself; where it stands (line,
// frames left of a wait, key within a line, frames spent waiting for text)
// lives in the shared console, so a child takes up the script where its
// parent left it, and the parent where the child left it.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/console/console_runtime.h"
#include "platform/console_state.h"
#include "platform/keys.h"
#include "platform/platform.h"

namespace kx::rt {
namespace {

std::vector<ScriptCommand> commands;

const NamedKey kNamedKeys[] = {
    {"esc", key::Esc},   {"enter", key::Enter}, {"tab", key::Tab},   {"backspace", key::Backspace},
    {"space", key::Space}, {"up", key::Up},       {"down", key::Down}, {"left", key::Left},
    {"right", key::Right}, {"home", key::Home},   {"end", key::End},   {"pgup", key::PgUp},
    {"pgdn", key::PgDn},   {"ins", key::Ins},     {"del", key::Del},   {"f1", key::F1},
    {"f2", key::F2},       {"f3", key::F3},       {"f4", key::F4},     {"f5", key::F5},
    {"f6", key::F6},       {"f7", key::F7},       {"f8", key::F8},     {"f9", key::F9},
    {"f10", key::F10},     {"f11", key::F11},     {"f12", key::F12},
};

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::vector<std::string_view> words(std::string_view s) {
  std::vector<std::string_view> out;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && isBlank(s[i])) ++i;
    size_t j = i;
    while (j < s.size() && !isBlank(s[j])) ++j;
    if (j > i) out.push_back(s.substr(i, j - i));
    i = j;
  }
  return out;
}

bool keyBytes(std::string_view name, std::string& out) {
  for (const NamedKey& k : kNamedKeys)
    if (name == k.name) {
      out.assign(k.bytes);
      return true;
    }
  if (name.size() == 1 && name[0] > ' ' && name[0] < 127) {
    out.assign(1, name[0]);
    return true;
  }
  return false;
}

bool number(std::string_view s, int max, int& out) {
  if (s.empty() || s.size() > 9) return false;
  int v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + (c - '0');
  }
  if (v > max) return false;
  out = v;
  return true;
}

bool visibleHas(const std::string& text) {
  int page = con().visiblePage;
  if (page < 0 || page >= kPages) page = 0;
  for (int row = 1; row <= kTextRows; ++row)
    if (pageRowText(page, row).find(text) != std::string::npos) return true;
  return false;
}

void advance(ConsoleState& s) {
  s.scriptLine += 1;
  s.scriptKeyPos = 0;
  s.scriptUntil = 0;
}

void finish(ConsoleState& s) {
  s.scriptDone = 1;
  storeShared(s.closeRequested, 1);
}

// One frame of a held key; false while it is still held. The press goes in
// as a key command's would (empty buffer, a frame after the last key), so it
// is never lost; the auto-repeats follow at the keyboard's rate whatever the
// buffer holds, and one that does not fit is dropped. scriptKeyPos counts
// the keys delivered, scriptUntil is the frame of the release.
bool holdStep(ConsoleState& s, const ScriptCommand& c) {
  if (s.scriptKeyPos == 0) {
    if (!keyQueueEmpty() || s.frames <= s.lastKeyFrame || !pushKey(c.keys[0])) return false;
    s.lastKeyFrame = s.frames;
    s.scriptUntil = s.frames + c.number;
    s.scriptKeyPos = 1;
  }
  if (s.frames >= s.scriptUntil) return true;
  const int64_t pressed = s.scriptUntil - c.number;
  int64_t due = pressed + kRepeatDelayFrames + int64_t(s.scriptKeyPos - 1) * kRepeatEveryFrames;
  if (s.frames < due) return false;
  pushKey(c.keys[0], true);
  s.lastKeyFrame = s.frames;
  // A late real clock skips the repeats it missed, as a keyboard would.
  while (due <= s.frames) {
    s.scriptKeyPos += 1;
    due += kRepeatEveryFrames;
  }
  return false;
}

[[noreturn]] void waitforTimeout(ConsoleState& s, const std::string& text) {
  std::fprintf(stderr, "key script line %d: \"waitfor %s\" not seen after %d frames\n",
               s.scriptLine + 1, text.c_str(), kWaitforLimitFrames);
  snapshot("waitfor-timeout");
  s.abortStatus = 3;
  s.scriptDone = 1;
  endRun(3);
}

}  // namespace

std::span<const NamedKey> namedKeys() { return kNamedKeys; }

bool parseScriptLine(std::string_view line, ScriptCommand& out, std::string& why) {
  out = ScriptCommand{};
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  size_t start = 0;
  while (start < line.size() && isBlank(line[start])) ++start;
  line.remove_prefix(start);
  if (line.empty() || line[0] == '#') return true;
  size_t end = 0;
  while (end < line.size() && !isBlank(line[end])) ++end;
  std::string_view cmd = line.substr(0, end);
  // The rest after exactly one blank: text commands keep further blanks.
  std::string_view rest = end < line.size() ? line.substr(end + 1) : std::string_view{};
  std::vector<std::string_view> args = words(rest);

  if (cmd == "wait") {
    out.op = ScriptOp::Wait;
    if (args.size() != 1 || !number(args[0], 100000000, out.number)) {
      why = "wait needs a number of frames";
      return false;
    }
  } else if (cmd == "key") {
    out.op = ScriptOp::Keys;
    if (args.empty()) {
      why = "key needs at least one key name";
      return false;
    }
    for (std::string_view name : args) {
      std::string bytes;
      if (!keyBytes(name, bytes)) {
        why = "unknown key name \"" + std::string(name) + "\"";
        return false;
      }
      out.keys.push_back(bytes);
    }
  } else if (cmd == "hold") {
    out.op = ScriptOp::Hold;
    std::string bytes;
    if (args.size() != 2 || !keyBytes(args[0], bytes) || !number(args[1], 100000000, out.number)) {
      why = "hold needs a key name and a number of frames";
      return false;
    }
    out.keys.push_back(bytes);
  } else if (cmd == "type") {
    out.op = ScriptOp::Keys;
    std::string text = cp437(rest);
    if (text.empty()) {
      why = "type needs text";
      return false;
    }
    for (char c : text) {
      if (c == 0) {
        why = "type cannot send character 0";
        return false;
      }
      out.keys.push_back(std::string(1, c));
    }
  } else if (cmd == "flags") {
    out.op = ScriptOp::Flags;
    if (args.size() != 1 || !number(args[0], 255, out.number)) {
      why = "flags needs a number 0 to 255";
      return false;
    }
  } else if (cmd == "waitfor") {
    out.op = ScriptOp::WaitFor;
    out.text = std::string(rest);
    if (out.text.empty()) {
      why = "waitfor needs text";
      return false;
    }
  } else if (cmd == "snap") {
    out.op = ScriptOp::Snap;
    if (args.size() != 1 || args[0].find('/') != std::string_view::npos || args[0] == "." ||
        args[0] == "..") {
      why = "snap needs one name (no blanks, no /)";
      return false;
    }
    out.text = std::string(args[0]);
  } else if (cmd == "close") {
    out.op = ScriptOp::Close;
    if (!args.empty()) {
      why = "close takes nothing";
      return false;
    }
  } else {
    why = "unknown command \"" + std::string(cmd) + "\"";
    return false;
  }
  return true;
}

std::string parseScript(std::string_view text, std::vector<ScriptCommand>& out) {
  out.clear();
  size_t pos = text.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;  // byte order mark
  int number = 0;
  while (pos < text.size()) {
    size_t nl = text.find('\n', pos);
    if (nl == std::string_view::npos) nl = text.size();
    std::string_view line = text.substr(pos, nl - pos);
    pos = nl + 1;
    ++number;
    ScriptCommand cmd;
    std::string why;
    if (!parseScriptLine(line, cmd, why)) {
      if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
      return "key script line " + std::to_string(number) + ": " + why + ": " + std::string(line);
    }
    out.push_back(std::move(cmd));
  }
  return {};
}

namespace {

// A script is typed by people: anything larger is no script of ours, and
// KX_KEYS=/dev/zero must not fill the memory.
constexpr size_t kMaxScriptBytes = size_t(1) << 20;

// The whole script, or why there is none. A pipe is fine (the script may
// come from a shell's process substitution); a folder is not.
std::string readScript(const char* path, std::string& text) {
  const std::string named = std::string("the key script ") + path;
  int fd = ::open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return "cannot read " + named + ": " + std::strerror(errno);
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISDIR(st.st_mode)) {
    ::close(fd);
    return named + " is a folder, not a file";
  }
  text.clear();
  char buf[65536];
  std::string error;
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) error = "cannot read " + named + ": " + std::strerror(errno);
    if (n <= 0) break;
    text.append(buf, size_t(n));
    if (text.size() > kMaxScriptBytes) {
      error = named + " is larger than 1 MiB";
      break;
    }
  }
  ::close(fd);
  return error;
}

}  // namespace

std::string scriptLoad(const char* path) {
  std::string text;
  std::string error = readScript(path, text);
  if (error.empty()) error = parseScript(text, commands);
  if (!error.empty()) {
    std::fprintf(stderr, "%s\n", error.c_str());
    con().abortStatus = 2;
    endRun(2);
  }
  return text;
}

void scriptUse(std::vector<ScriptCommand> cmds) { commands = std::move(cmds); }

void scriptStep() {
  ConsoleState& s = con();
  while (!s.scriptDone) {
    if (s.scriptLine < 0 || s.scriptLine >= int(commands.size())) {
      finish(s);  // the end of the script closes the run
      return;
    }
    const ScriptCommand& c = commands[size_t(s.scriptLine)];
    switch (c.op) {
      case ScriptOp::Nothing:
        advance(s);
        break;
      case ScriptOp::Flags:
        setShift(c.number);
        advance(s);
        break;
      case ScriptOp::Snap:
        snapshot(c.text);
        advance(s);
        break;
      case ScriptOp::Close:
        advance(s);
        finish(s);
        return;
      case ScriptOp::Wait:
        // Counted in frames, not steps: a late real clock moves several.
        if (s.scriptKeyPos == 0) {  // first frame of this wait
          s.scriptUntil = s.frames + c.number;
          s.scriptKeyPos = 1;
        }
        if (s.frames < s.scriptUntil) return;
        advance(s);
        break;
      case ScriptOp::Keys:
        if (s.scriptKeyPos >= int(c.keys.size())) {
          advance(s);
          break;
        }
        if (keyQueueEmpty() && s.frames > s.lastKeyFrame &&
            pushKey(c.keys[size_t(s.scriptKeyPos)])) {
          s.lastKeyFrame = s.frames;
          if (++s.scriptKeyPos >= int(c.keys.size())) advance(s);
        }
        return;
      case ScriptOp::Hold:
        if (!holdStep(s, c)) return;
        advance(s);
        break;
      case ScriptOp::WaitFor:
        if (visibleHas(c.text)) {
          advance(s);
          break;
        }
        if (s.scriptKeyPos == 0) {  // first frame without the text
          s.scriptUntil = s.frames + kWaitforLimitFrames - 1;
          s.scriptKeyPos = 1;
        }
        if (s.frames >= s.scriptUntil) waitforTimeout(s, c.text);
        return;
    }
  }
}

}  // namespace kx::rt
