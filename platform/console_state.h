// The console state shared by all programs of one run: it lives in a private
// memory-mapped file that a child program inherits, so pages, palette, text
// cells, keyboard and clock carry over from parent to child and back.
//
// Internal to platform/: programs use platform.h.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/platform.h"

namespace kx {

constexpr uint32_t kConsoleMagic = 0x4B58434Fu;  // "KXCO"
constexpr uint32_t kConsoleVersion = 5;
constexpr int kKeyQueueSize = 64;
// The EGA colours of the 16 attributes after a mode set or a palette reset.
inline constexpr uint8_t kDefaultPalette[16] = {0, 1, 2, 3, 4, 5, 20, 7, 56, 57, 58, 59, 60, 61, 62, 63};
constexpr int kSoundQueueSize = 4096;

enum class SoundKind : uint8_t { Tone = 1, Beep = 2, Fm = 3 };

struct SoundEvent {
  SoundKind kind;
  uint8_t reg;
  uint8_t value;
  uint8_t pad;
  float hz;
  float ticks;
};

// One input of a recorded run, stamped with the frame at whose end it came.
enum class ReplayKind : uint8_t { Key = 1, Flags = 2, Skip = 3, Close = 4 };
struct ReplayEvent {
  int32_t frame;
  ReplayKind kind;
  uint8_t len;     // Key: 1 or 2 bytes
  uint8_t b0, b1;  // Key: the bytes as inkey() gives them
  int32_t value;   // Key: 1 for an auto-repeat; Flags: the byte; Skip: the frame it jumps to
};
constexpr int kReplayEvents = 16384;
constexpr int kReplayNotesSize = 8192;
enum ReplayMode : int32_t { kReplayOff = 0, kReplayRecording = 1, kReplayReplaying = 2 };

struct ConsoleState {
  uint32_t magic;
  uint32_t version;

  // ---- display
  uint8_t pixels[kPages][kScreenH][kScreenW];  // attributes 0..15
  uint8_t cells[kPages][kTextRows][kTextCols];  // code last printed, 0 = none
  uint8_t palette[16];                           // EGA colours 0..63
  int32_t textMode;     // 1 while in the 80-column text mode
  int32_t activePage;
  int32_t visiblePage;
  int32_t cursorRow;    // 1..25
  int32_t cursorCol;    // 1..80
  int32_t textFg;       // text colour attribute

  // ---- keyboard: bytes of inkey() strings, extended keys as 0 + scan
  uint8_t keys[kKeyQueueSize];
  uint8_t keyRepeat[kKeyQueueSize];  // 1 at a key's first byte: an auto-repeat
  int32_t keyHead;
  int32_t keyTail;
  int32_t shift;        // shift-state byte
  uint32_t keyWake;     // futex word: bumped (and waiters woken) by every key pushed

  // ---- time
  int64_t frames;       // frames of the whole run (children's count too)
  uint32_t framesDrawn; // bumped as a program ends a frame's drawing (the parent shows it)
  int64_t realStartNs;  // CLOCK_MONOTONIC at the start of the run
  int32_t virtualClock; // 1 with KX_CLOCK=virtual
  int32_t clockStartSec;  // seconds after midnight at frame 0
  char date[12];        // "mm-dd-yyyy" for the virtual clock

  // ---- key script progress (any program of the run may be the one reading)
  int32_t scriptLine;       // index of the next command line to run
  int32_t scriptKeyPos;     // position inside a "key" or "type" command
  int64_t lastKeyFrame;     // frame at which the last scripted key went in
  int64_t scriptUntil;      // frame that ends a "wait" or gives up a "waitfor"
  int32_t scriptDone;

  // ---- run control
  int32_t closeRequested;   // window closed or script ended
  int32_t abortStatus;      // non-zero: the run ends with this status

  // ---- sound events for the top-level program's mixer
  std::atomic<uint32_t> soundHead;
  std::atomic<uint32_t> soundTail;
  SoundEvent sound[kSoundQueueSize];

  int32_t audioOpen;  // 1 while the top-level program mixes these events

  // ---- the replay: what the run takes from outside (console/replay.cpp)
  int32_t replayMode;       // ReplayMode: off, recording, replaying
  int32_t replayCount;      // events recorded, or fed back, so far
  int32_t replayFull;       // recording: events were lost, the record is cut short
  int32_t replayDiverged;   // replaying: the run did not take what was recorded
  char replayWhy[160];      // how it first went otherwise, for the check to say
  uint64_t replaySeed;      // the seed every program of a recorded run draws from
  // Window keys and shift state while recording: they wait here for the
  // next frame's end, so that every program takes them at a frame boundary.
  uint8_t pendKeys[kKeyQueueSize];
  uint8_t pendRepeat[kKeyQueueSize];
  int32_t pendHead;
  int32_t pendTail;
  int32_t pendShift;        // -1: no change waiting
  int32_t closeSeen;        // the close was recorded (or fed back)
  int32_t notesLen;
  char notes[kReplayNotesSize];  // "FRAME text\n" lines from replayNote()
  ReplayEvent replay[kReplayEvents];
};

// The state of this program's console (valid after consoleStart).
ConsoleState& con();
// For tests of the drawing code: point con() at a caller-owned state.
void attachConsole(ConsoleState* state);

}  // namespace kx
