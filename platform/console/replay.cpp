// Every game a replay. What a run on the real clock takes from outside (the
// keys and shift state from the window, the late frames, a close, the seed,
// the clock's start, the player's files) is recorded; a replay run on the
// virtual clock takes exactly those again at the same frames, and so shows
// the same screens, plays the same sound and saves the same files.
//
// The record lives in the shared console, so a companion's keys go into it
// too; the top-level program writes it, whole each time through saveFile:
// when the game notes an end, every few seconds while inputs come, and at
// the end of the run. Window keys wait in the console until the next frame's
// end, so that every program takes them at a frame boundary, where the
// replay gives them back.
#include <dirent.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/console/console_runtime.h"
#include "platform/console/host.h"
#include "platform/console_state.h"
#include "platform/files.h"
#include "platform/platform.h"

#ifndef KX_VERSION
#define KX_VERSION "0"
#endif

namespace kx::rt {
namespace {

struct Recorder {
  ReplayFile head;          // the header: edition, clock, seed, files
  std::string path;         // replays/NAME.kxr; empty when not recording here
  int32_t writtenCount = -1;
  int32_t writtenNotes = -1;
  int64_t writtenNs = 0;
  bool saidUnsaved = false;  // a failed save has been said once
};
Recorder rec;

struct Feeder {
  ReplayFile file;
  std::string resultPath;
};
Feeder feed;

constexpr int64_t kCheckpointNs = 5000000000LL;
// How long past its recorded end a replay may run before it is closed, and
// then how long its exit may take before it is given up.
constexpr int64_t kOverrunFrames = 10 * kFramesPerSecond;
constexpr int64_t kGiveUpFrames = 100000;

int usedOf(int head, int tail) { return (tail - head + kKeyQueueSize) % kKeyQueueSize; }

bool recordEvent(ConsoleState& s, const ReplayEvent& e) {
  if (s.replayCount >= kReplayEvents) {
    s.replayFull = 1;
    return false;
  }
  s.replay[s.replayCount] = e;
  s.replayCount += 1;
  return true;
}

// ------------------------------------------------------------- recording

std::string safeName(std::string_view text) {
  std::string out;
  for (char c : text) {
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) out += c;
    else if (!out.empty() && out.back() != '-') out += '-';
    if (out.size() >= 24) break;
  }
  while (!out.empty() && out.back() == '-') out.pop_back();
  return out;
}

// The oldest replays go, so that with this one no more than kReplaysKept
// are kept; one the player renamed to begin with "keep-" stays.
void pruneReplays() {
  DIR* d = ::opendir(kReplayFolder);
  if (!d) return;
  std::vector<std::string> names;
  while (dirent* e = ::readdir(d)) {
    std::string name = e->d_name;
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".kxr") == 0 && name.rfind("keep-", 0) != 0 &&
        name[0] != '.')
      names.push_back(name);
  }
  ::closedir(d);
  std::sort(names.begin(), names.end());
  for (size_t i = 0; i + kReplaysKept <= names.size(); ++i)
    std::remove((std::string(kReplayFolder) + "/" + names[i]).c_str());
}

std::string firstLine(const std::string& bytes) {
  size_t end = bytes.find_first_of("\r\n");
  return bytes.substr(0, end == std::string::npos ? bytes.size() : end);
}

void captureFiles(ReplayFile& r) {
  for (const char* const* p = kReplayPlayerFiles; *p; ++p) {
    if (!fileExists(*p)) continue;
    const std::string name = findFile(*p);
    std::vector<uint8_t> bytes;
    if (readBytes(name, bytes)) r.files.emplace_back(name, std::string(bytes.begin(), bytes.end()));
    else r.unreadable.push_back(name);
  }
  for (const auto& [name, bytes] : r.files)
    if (replayFileNameAllowed(name) && findFile("KXPLAYER.ID") == name) r.player = firstLine(bytes);
}

void startRecording(ConsoleState& s, const std::string& program, uint64_t seed) {
  std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  s.clockStartSec = tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec;
  std::snprintf(s.date, sizeof s.date, "%02d-%02d-%04d", tm.tm_mon + 1, tm.tm_mday, tm.tm_year + 1900);
  s.replaySeed = seed;
  s.replayMode = kReplayRecording;

  ReplayFile& r = rec.head;
  r.format = 1;
  r.edition = program;
  r.version = KX_VERSION;
  r.date = s.date;
  char clock[16];
  std::snprintf(clock, sizeof clock, "%02d:%02d:%02d", tm.tm_hour, tm.tm_min, tm.tm_sec);
  r.clockStart = clock;
  r.seed = seed;
  r.hasSeed = true;
  captureFiles(r);

  if (!makeFolder(kReplayFolder)) {
    std::fprintf(stderr, "%s: no replay of this game (the folder %s cannot be made)\n", program.c_str(),
                 kReplayFolder);
    return;
  }
  pruneReplays();
  char stamp[32];
  std::snprintf(stamp, sizeof stamp, "%04d-%02d-%02d-%02d%02d%02d", tm.tm_year + 1900, tm.tm_mon + 1,
                tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec);
  std::string base = std::string(kReplayFolder) + "/" + stamp;
  const std::string who = safeName(r.player);
  if (!who.empty()) base += "-" + who;
  rec.path = base + ".kxr";
  for (int n = 2; fileExists(rec.path) && n < 100; ++n) rec.path = base + "-" + std::to_string(n) + ".kxr";
}

ReplayFile recordedSoFar(const ConsoleState& s) {
  ReplayFile r = rec.head;
  r.events.assign(s.replay, s.replay + std::min(s.replayCount, kReplayEvents));
  std::string_view notes(s.notes, size_t(std::clamp(s.notesLen, 0, kReplayNotesSize)));
  size_t pos = 0;
  while (pos < notes.size()) {
    size_t nl = notes.find('\n', pos);
    if (nl == std::string_view::npos) break;
    r.notes.emplace_back(notes.substr(pos, nl - pos));
    pos = nl + 1;
  }
  r.cut = s.replayFull != 0;
  return r;
}

void writeRecord(ConsoleState& s, bool durable) {
  if (rec.path.empty()) return;
  rec.writtenCount = s.replayCount;
  rec.writtenNotes = s.notesLen;
  rec.writtenNs = monotonicNs();
  if (saveFile(rec.path, replayText(recordedSoFar(s)), durable) || rec.saidUnsaved) return;
  // The game goes on; the player hears once that its replay is not kept.
  rec.saidUnsaved = true;
  std::fprintf(stderr, "The replay %s could not be saved: %s\n", rec.path.c_str(), std::strerror(errno));
}

void noteClose(ConsoleState& s) {
  if (s.closeSeen || !closeRequested()) return;
  s.closeSeen = 1;
  ReplayEvent e{};
  e.frame = int32_t(s.frames);
  e.kind = ReplayKind::Close;
  recordEvent(s, e);
}

// The window's keys and shift state of the frame go into the console now,
// and into the record.
void takePending(ConsoleState& s) {
  const int shift = loadShared(s.pendShift);
  if (shift >= 0) {
    storeShared(s.pendShift, -1);
    if (shift != loadShared(s.shift)) {
      setShift(shift);
      ReplayEvent e{};
      e.frame = int32_t(s.frames);
      e.kind = ReplayKind::Flags;
      e.value = shift;
      recordEvent(s, e);
    }
  }
  int head = loadShared(s.pendHead);
  const int tail = loadShared(s.pendTail);
  while (head != tail) {
    // A key is one byte, or 0 and its scan byte.
    const int len = s.pendKeys[head] == 0 && usedOf(head, tail) >= 2 ? 2 : 1;
    char bytes[2] = {char(s.pendKeys[head]), char(s.pendKeys[(head + 1) % kKeyQueueSize])};
    const bool repeat = s.pendRepeat[head] != 0;
    head = (head + len) % kKeyQueueSize;
    if (!pushKey(std::string_view(bytes, size_t(len)), repeat)) continue;  // a full buffer drops it
    ReplayEvent e{};
    e.frame = int32_t(s.frames);
    e.kind = ReplayKind::Key;
    e.len = uint8_t(len);
    e.b0 = uint8_t(bytes[0]);
    e.b1 = len == 2 ? uint8_t(bytes[1]) : 0;
    e.value = repeat ? 1 : 0;
    recordEvent(s, e);
  }
  storeShared(s.pendHead, head);
}

// ------------------------------------------------------------- replaying

// The first way the run went otherwise than recorded, kept in the shared
// console: a companion may be the program that finds it.
void diverged(ConsoleState& s, const std::string& why) {
  if (!s.replayDiverged) std::snprintf(s.replayWhy, sizeof s.replayWhy, "%s", why.c_str());
  s.replayDiverged = 1;
}

void feedEvents(ConsoleState& s) {
  const std::vector<ReplayEvent>& ev = feed.file.events;
  while (s.replayCount < int(ev.size())) {
    const ReplayEvent& e = ev[size_t(s.replayCount)];
    if (e.kind == ReplayKind::Skip || e.frame > s.frames) break;
    if (e.frame < s.frames) diverged(s, "an input came later than recorded (frame " + std::to_string(e.frame) + ")");
    s.replayCount += 1;
    switch (e.kind) {
      case ReplayKind::Key: {
        const char bytes[2] = {char(e.b0), char(e.b1)};
        if (!pushKey(std::string_view(bytes, e.len == 2 ? 2 : 1), e.value == 1))
          diverged(s, "a key found the buffer full (frame " + std::to_string(e.frame) + ")");
        break;
      }
      case ReplayKind::Flags: setShift(e.value); break;
      case ReplayKind::Close:
        s.closeSeen = 1;
        storeShared(s.closeRequested, 1);
        break;
      case ReplayKind::Skip: break;
    }
  }
  // A run that goes on past its recorded end is closed, then given up.
  const int64_t end = feed.file.ended ? feed.file.endFrame
                      : ev.empty()    ? 0
                                      : (ev.back().kind == ReplayKind::Skip ? ev.back().value : ev.back().frame);
  if (s.replayCount >= int(ev.size()) && s.frames > end + kOverrunFrames && !closeRequested()) {
    diverged(s, "the game went on past the recorded end (frame " + std::to_string(end) + ")");
    storeShared(s.closeRequested, 1);
  }
  if (s.frames > end + kOverrunFrames + kGiveUpFrames) {
    std::fprintf(stderr, "the replay did not end %lld frames after its recorded end: given up\n",
                 static_cast<long long>(kOverrunFrames + kGiveUpFrames));
    s.abortStatus = 3;
    endRun(3);
  }
}

bool loadReplay(const char* path) {
  std::vector<uint8_t> bytes;
  std::string why;
  FILE* f = std::fopen(path, "rb");
  std::string text;
  if (f) {
    char buf[65536];
    size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0 && text.size() <= kMaxReplayBytes) text.append(buf, n);
    std::fclose(f);
  }
  if (!f || !parseReplay(text, feed.file, why)) {
    std::fprintf(stderr, "the replay %s cannot be run: %s\n", path, f ? why.c_str() : "it cannot be read");
    return false;
  }
  return true;
}

std::string resultText(ConsoleState& s, int status) {
  const ReplayFile& r = feed.file;
  std::string why = s.replayDiverged ? std::string(s.replayWhy, strnlen(s.replayWhy, sizeof s.replayWhy)) : "";
  if (why.empty() && s.replayCount < int(r.events.size())) why = "the game ended before its recorded inputs did";
  if (why.empty() && r.cut) why = "the recording lost inputs: it stops early";
  if (why.empty() && !r.ended) why = "the recording has no end: the game was cut short";
  ReplayFile mine;
  mine.notes = recordedSoFar(s).notes;
  if (why.empty() && mine.notes != r.notes) why = "the game came to another result than recorded";
  if (why.empty() && s.frames != r.endFrame)
    why = "the game ended at frame " + std::to_string(s.frames) + ", recorded at " + std::to_string(r.endFrame);
  if (why.empty() && status != r.endStatus)
    why = "the game ended with status " + std::to_string(status) + ", recorded " + std::to_string(r.endStatus);
  std::string t = "frames " + std::to_string(s.frames) + "\nstatus " + std::to_string(status) + "\n";
  t += why.empty() ? "clean\n" : "why " + why + "\n";
  for (const std::string& n : mine.notes) t += "note " + n + "\n";
  return t;
}

}  // namespace

bool replaying() { return con().replayMode == kReplayReplaying; }

void replayBegin(bool topLevel, const std::string& program) {
  ConsoleState& s = con();
  if (topLevel) {
    s.pendShift = -1;
    const char* replay = std::getenv("KX_REPLAY");
    if (replay && *replay) {
      if (!loadReplay(replay)) endRun(2);
      s.replayMode = kReplayReplaying;
      if (const char* result = std::getenv("KX_REPLAY_RESULT")) feed.resultPath = result;
      return;
    }
    const char* keys = std::getenv("KX_KEYS");
    const char* off = std::getenv("KX_RECORD");
    const bool game = program == "kxbowls" || program == "kxlearn";
    if (game && host::recordsReplays() && !s.virtualClock && !(keys && *keys) && !(off && std::strcmp(off, "0") == 0))
      startRecording(s, program, seedRandomFromEnvironment());
    return;
  }
  // A companion of a recorded run draws from the run's seed, as every
  // program of a KX_SEED run does; one of a replayed run reads the replay.
  if (s.replayMode == kReplayRecording) seedRandom(s.replaySeed);
  if (s.replayMode == kReplayReplaying) {
    const char* replay = std::getenv("KX_REPLAY");
    if (!replay || !loadReplay(replay)) endRun(2);
  }
}

int64_t replayNextFrame(int64_t frames) {
  ConsoleState& s = con();
  if (s.replayMode != kReplayReplaying) return frames + 1;
  const std::vector<ReplayEvent>& ev = feed.file.events;
  if (s.replayCount < int(ev.size()) && ev[size_t(s.replayCount)].kind == ReplayKind::Skip) {
    const ReplayEvent& e = ev[size_t(s.replayCount)];
    if (e.frame == frames) {
      s.replayCount += 1;
      return e.value;
    }
    if (e.frame < frames) {
      diverged(s, "a late frame came later than recorded (frame " + std::to_string(e.frame) + ")");
      s.replayCount += 1;
    }
  }
  return frames + 1;
}

void replayFrameEnd(int64_t before, bool topLevel) {
  ConsoleState& s = con();
  if (s.replayMode == kReplayReplaying) {
    feedEvents(s);
    return;
  }
  if (s.replayMode != kReplayRecording) return;
  if (s.frames != before + 1) {
    ReplayEvent e{};
    e.frame = int32_t(before);
    e.kind = ReplayKind::Skip;
    e.value = int32_t(s.frames);
    recordEvent(s, e);
  }
  takePending(s);
  noteClose(s);
  if (topLevel && (s.replayCount != rec.writtenCount || s.notesLen != rec.writtenNotes) &&
      monotonicNs() - rec.writtenNs >= kCheckpointNs)
    writeRecord(s, false);
}

void replayFinish(int status) {
  ConsoleState& s = con();
  if (s.replayMode == kReplayRecording) {
    noteClose(s);
    rec.head.ended = true;
    rec.head.endFrame = s.frames;
    rec.head.endStatus = status & 255;
    writeRecord(s, true);
  } else if (s.replayMode == kReplayReplaying && !feed.resultPath.empty()) {
    if (!saveFile(feed.resultPath, resultText(s, status & 255), false))
      std::fprintf(stderr, "The replay's result %s could not be saved\n", feed.resultPath.c_str());
  }
}

void windowKey(std::string_view bytes, bool repeat) {
  ConsoleState& s = con();
  if (s.replayMode != kReplayRecording) {
    pushKey(bytes, repeat);
    return;
  }
  const int head = loadShared(s.pendHead);
  int tail = loadShared(s.pendTail);
  if (bytes.empty() || int(bytes.size()) > kKeyQueueSize - 1 - usedOf(head, tail)) return;
  bool first = true;
  for (char c : bytes) {
    s.pendKeys[tail] = uint8_t(c);
    s.pendRepeat[tail] = first && repeat ? 1 : 0;
    first = false;
    tail = (tail + 1) % kKeyQueueSize;
  }
  storeShared(s.pendTail, tail);
  wakeKeyWaiters();  // the program asleep in its frame ends it and takes the key
}

void windowShift(int byte) {
  ConsoleState& s = con();
  if (s.replayMode != kReplayRecording) setShift(byte);
  else storeShared(s.pendShift, byte & 0xFF);
}

}  // namespace kx::rt

namespace kx {

void replayNote(const std::string& text) {
  ConsoleState& s = con();
  if (s.replayMode == kReplayOff) return;
  std::string line = std::to_string(s.frames) + " ";
  for (char c : text) line += uint8_t(c) < 32 ? ' ' : c;
  line += "\n";
  if (s.notesLen < 0 || size_t(s.notesLen) + line.size() > sizeof s.notes) return;
  std::memcpy(s.notes + s.notesLen, line.data(), line.size());
  s.notesLen += int32_t(line.size());
  // The record is rewritten at each end, so a crash loses at most one end.
  if (s.replayMode == kReplayRecording && isTopLevel()) rt::writeRecord(s, false);
}

}  // namespace kx
