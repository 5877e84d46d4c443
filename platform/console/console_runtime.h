// What the console's files share among themselves and with their hosts
// (console/host.h) and devices. Internal to platform/ (and its tests).
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/console_state.h"

namespace kx::rt {

// ------------------------------------------------------ console/console.cpp

bool windowOpen();  // this program shows the console in a window (or canvas)
bool scripted();    // KX_KEYS is set: keys and shift state come from it
// Ends this program with `status`. The top-level program writes the snapshot
// "final" first (where the host wants one) and shuts its window and sound
// down; the console goes back to the host.
[[noreturn]] void endRun(int status);
// A new console: default palette, text at row 1, clock at 12:00:00.
void initState(ConsoleState& s, bool virtualClock);
// The arguments joined by single blanks, leading blanks removed.
std::string commandTailOf(int argc, char** argv);
// "Error N at pgm-ctr:WHERE".
std::string runtimeErrorText(int number, const std::string& where);

// ------------------------------------------------- the host (host_*.cpp)

// The game folder changed (a save landed or a file was deleted): the
// browser keeps the player's files; on Linux the disk already has them.
void folderChanged();
// Bumps the key counter and wakes whoever sleeps in sleepUntilKey().
void wakeKeyWaiters();

// Linux only (linux/host_linux.cpp, linux/key_wait.cpp):
int consoleFd();    // descriptor of the shared state; -1 when private
// The window was closed: the close flag set, and one more close counted.
void windowClosed();
// The closes this program has seen (window, signals; a close flag set by
// another program of the run counts once); 0 before the first.
int closeCount();
// The child now running (0: none), which the end limit kills on its way out.
void childRunning(pid_t pid);
// Sleeps until CLOCK_MONOTONIC reaches `deadlineNs`, or (true) until a new
// key is pushed by any program of the run: a child sees a window key at once.
bool sleepUntilKey(int64_t deadlineNs);
// Sleeps until CLOCK_MONOTONIC reaches `deadlineNs`, taking window events
// as they come; returns early (true) when one of them was a key.
bool windowSleepUntil(int64_t deadlineNs);

// ------------------------------------------------------------ clock.cpp
int64_t monotonicNs();
// Sleeps until CLOCK_MONOTONIC reaches `ns` (returns at once when late).
void sleepUntilNs(int64_t ns);
void seedRandom(uint64_t seed);     // the uniform source from this seed
uint64_t seedRandomFromEnvironment();  // KX_SEED, or the clock when unset; the seed taken
void resetClock(ConsoleState& s);   // 12:00:00 and 01-01-2000
// KX_CLOCK, KX_CLOCK_START and KX_DATE into the shared state; a value that
// does not parse is named on stderr and the default kept.
void clockFromEnvironment(ConsoleState& s);
constexpr int64_t kFrameNs = 1000000000LL / kFramesPerSecond;

// Relaxed/acquire/release access to fields two processes touch at once
// (the waiting parent pumps window events while the child reads them).
inline int32_t loadShared(const int32_t& v) { return __atomic_load_n(&v, __ATOMIC_ACQUIRE); }
inline void storeShared(int32_t& v, int32_t x) { __atomic_store_n(&v, x, __ATOMIC_RELEASE); }

// ------------------------------------------------------------ keyboard.cpp

// Appends the bytes of one key to the shared queue; false (key dropped, as a
// full BIOS buffer does) when they do not fit. `repeat`: the keyboard's
// auto-repeat of a held key rather than a new press.
bool pushKey(std::string_view bytes, bool repeat = false);
bool keyQueueEmpty();
void setShift(int byte);

// --------------------------------------------------------------- script.cpp

enum class ScriptOp : uint8_t { Nothing, Wait, Keys, Hold, Flags, WaitFor, Snap, Close };
struct ScriptCommand {
  ScriptOp op = ScriptOp::Nothing;
  int number = 0;                  // wait frames, flags byte, frames held
  std::vector<std::string> keys;   // inkey() strings of key/type, in order
  std::string text;                // waitfor text, snap name
};
// The script's names of the keys keys.h names ("esc", "f1", ...), which a
// replay file uses too.
struct NamedKey {
  const char* name;
  std::string_view bytes;
};
std::span<const NamedKey> namedKeys();
// Parses one script line; on failure returns false with the reason.
bool parseScriptLine(std::string_view line, ScriptCommand& out, std::string& why);
// Parses a whole script; "" or the message naming the first bad line.
std::string parseScript(std::string_view text, std::vector<ScriptCommand>& out);
// Reads and checks KX_KEYS, and gives back its text; a bad script ends the
// run with status 2.
std::string scriptLoad(const char* path);
// One frame's worth of the script (called from waitFrame only).
void scriptStep();
// For tests: run a script given as text on the current console.
void scriptUse(std::vector<ScriptCommand> commands);
constexpr int kWaitforLimitFrames = 100000;
// A held key repeats after 35 frames (0.5 s), then every 3 frames.
constexpr int kRepeatDelayFrames = 35;
constexpr int kRepeatEveryFrames = 3;

// ------------------------------------------------------------- snapshot.cpp

// One text row (1..25) of a page as the .txt snapshot shows it (UTF-8).
std::string pageRowText(int page, int row);
std::string snapshotText();  // the whole NAME.txt
// RGB of EGA colour 0..63 as 0xRRGGBB.
uint32_t egaRgb(int colour);
// A page through the palette into 640x350 ARGB8888 (the window's texture).
void pageToArgb(const uint8_t* page, const uint8_t palette[16], uint32_t* out);
// 8-bit indexed PNG of one page in memory.
std::string indexedPng(const uint8_t* page, const uint8_t palette[16]);
// 24-bit RGB PNG from ARGB8888 pixels (window shots).
std::string rgbPng(const uint32_t* argb, int w, int h, int pitchPixels);

// ------------------------------------------------------- console/device.cpp
//
// The window and the sound device: a table the device's library installs
// before main(). On Linux only the game's own programs link it
// (kxplatform_window, linux/window.cpp and linux/audio.cpp), so that a
// companion starts without SDL; in the browser every module has the page's
// canvas (web/device_web.cpp). Without a device these calls do nothing, and
// windowStart() says why.

// What a device may or may not be able to do. The console asks before it
// relies on one, and says so where a run asked for what is missing.
enum class Feature : uint8_t {
  WindowShot,    // a PNG of what the window shows (KX_WINDOW_SHOT)
  EventFd,       // a descriptor to sleep on until window input comes
  KeepSettings,  // window settings that outlive the run (window.conf)
};

struct Device {
  // Opens the window; false and why when there is none. Required.
  bool (*windowStart)(std::string& why);
  // Closes it (the window's settings are kept first). Required.
  void (*windowStop)();
  // Takes the window's events: close, full screen, scaling, and keys and
  // shift state into the console unless the key script owns the keyboard.
  // Called once a frame. Required.
  void (*windowPump)();
  // Shows the visible page through the palette; with `force` even when
  // nothing changed. Required.
  void (*windowPresent)(bool force);
  // Writes what the window shows (scaled, as the player sees it) as PNG.
  // Optional (Feature::WindowShot).
  bool (*windowShot)(const std::string& path);
  // A descriptor that is readable when window input may be waiting.
  // Optional (Feature::EventFd): without it a sleeping program looks again
  // every 2 ms.
  int (*windowEventFd)();
  // Opens the sound output; silent and never failing without one. Required.
  void (*audioStart)();
  void (*audioStop)();  // Required.
  // Feeds the mixer with what the programs queued since the last frame.
  // Required.
  void (*soundDrain)();
  // Saves the window's settings now; false and why when that failed.
  // Optional (Feature::KeepSettings): nothing to keep.
  bool (*windowKeep)(std::string& why);
};
// Called once, from a static initialiser of the device's library.
bool installDevice(const Device* device);
bool hasDevice();
// True when the installed device can do `feature`.
bool hasFeature(Feature feature);

// false (and why) when no window could be opened.
bool windowStart(std::string& why);
void windowStop();
void windowPump();
// Shows the visible page; skipped when nothing changed unless forced.
void windowPresent(bool force);
// Writes what the window shows as PNG; false without Feature::WindowShot.
bool windowShot(const std::string& path);
// Saves the window's settings now; false and why when that failed.
bool windowKeep(std::string& why);
int windowEventFd();  // -1 without Feature::EventFd

void audioStart();  // silent (never failing) without a device
void audioStop();
// The program that owns the screen feeds the mixer with what any program
// queued.
void soundDrain();

// ---------------------------------------------------------------- sound.cpp

void soundLogOpen(const char* path);
// "1.0", "0.4", "2.75": up to three decimals, at least one.
std::string ticksText(float ticks);
std::string hzText(float hz);

// ---------------------------------------------------------------- child.cpp

// Splits "KXHELP.EXE / 592031" into the program word and its tail.
void splitCommandLine(std::string_view line, std::string& program, std::string& tail);
// The folder of this program's own file (Linux: /proc/self/exe).
std::string programFolder();
// The file in `folder` naming `program` (".exe" optional, any case); "" if none.
std::string findProgram(const std::string& folder, const std::string& program);

// --------------------------------------------- replay_file.cpp, replay.cpp

// A replay as read or to be written (replay_file.cpp says the format).
struct ReplayFile {
  int format = 0;
  std::string edition, version, date, clockStart, player;
  uint64_t seed = 0;
  bool hasSeed = false;
  std::vector<std::pair<std::string, std::string>> files;  // name as found, bytes
  std::vector<std::string> unreadable;  // player's files that were there but not readable
  std::vector<ReplayEvent> events;
  std::vector<std::string> notes;  // "FRAME text"
  bool cut = false;                // inputs were lost while recording
  bool ended = false;
  int64_t endFrame = 0;
  int endStatus = 0;
};
constexpr size_t kMaxReplayBytes = size_t(16) << 20;
// The player's own files a replay carries (nullptr ends the list).
extern const char* const kReplayPlayerFiles[];
bool replayFileNameAllowed(std::string_view name);
// false, and why in a few words, when `text` is no replay this game can run.
bool parseReplay(std::string_view text, ReplayFile& out, std::string& why);
std::string replayText(const ReplayFile& r);

// The run's replay, recorded or fed back. Called from consoleStart once the
// clock and the random source are set: recording starts for a game on the
// real clock without a key script; KX_REPLAY feeds one back.
void replayBegin(bool topLevel, const std::string& program);
// The frame count after `frames` (virtual clock): a recorded jump, or one on.
int64_t replayNextFrame(int64_t frames);
// At each frame's end (waitFrame): inputs recorded or fed back. `before` is
// the frame count the frame started at.
void replayFrameEnd(int64_t before, bool topLevel);
// The top-level program ends with `status`: the replay is written whole, or
// the replayed run says how it went.
void replayFinish(int status);
bool replaying();
// What a window or page takes from the player: straight into the console,
// or, while recording, held for the next frame's end.
void windowKey(std::string_view bytes, bool repeat);
void windowShift(int byte);
// Where the replays are kept, and how many of them.
inline constexpr const char* kReplayFolder = "replays";
constexpr int kReplaysKept = 200;

}  // namespace kx::rt
