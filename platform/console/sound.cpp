// Speaker tones, beeps and FM register writes as every program makes them.
//
// Any program of the run queues its events in the shared console's sound
// ring; only the top-level program owns the sound device (audio.cpp, in the
// window library) and drains the ring into its mixer.
//
// KX_SOUNDLOG: every program appends its own events, one whole line per
// write() on an O_APPEND descriptor, so lines of parent and child never mix.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "platform/console/console_runtime.h"
#include "platform/files.h"
#include "platform/console_state.h"
#include "platform/platform.h"

namespace kx {
namespace {

int soundLogFd = -1;

void logLine(const std::string& what) {
  if (soundLogFd < 0) return;
  std::string line = std::to_string(con().frames) + " " + what + "\n";
  ssize_t n = write(soundLogFd, line.data(), line.size());
  (void)n;
}

// Queues the event for the top-level mixer; dropped when nobody mixes or the
// ring is full (sound must never block a program).
void push(const SoundEvent& e) {
  ConsoleState& s = con();
  if (!rt::loadShared(s.audioOpen)) return;
  uint32_t head = s.soundHead.load(std::memory_order_relaxed);
  uint32_t tail = s.soundTail.load(std::memory_order_acquire);
  if (head - tail >= uint32_t(kSoundQueueSize)) return;
  s.sound[head % kSoundQueueSize] = e;
  s.soundHead.store(head + 1, std::memory_order_release);
  if (isTopLevel()) rt::soundDrain();
}

std::string decimals(float v, bool keepOne) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.3f", double(v));
  std::string t = buf;
  while (!t.empty() && t.back() == '0') t.pop_back();
  if (!t.empty() && t.back() == '.') {
    if (keepOne) t += '0';
    else t.pop_back();
  }
  if (t == "-0" || t == "-0.0") t.erase(0, 1);
  return t;
}

}  // namespace

namespace rt {

std::string ticksText(float ticks) { return decimals(ticks, true); }
std::string hzText(float hz) { return decimals(hz, false); }

void soundLogOpen(const char* path) {
  soundLogFd = openLog(path);
  if (soundLogFd < 0) std::fprintf(stderr, "cannot open the sound log %s\n", path);
}

}  // namespace rt

void tone(float hz, float durationTicks) {
  logLine("tone " + rt::hzText(hz) + " " + rt::ticksText(durationTicks));
  push(SoundEvent{SoundKind::Tone, 0, 0, 0, hz, durationTicks});
}

void beep() {
  logLine("beep");
  push(SoundEvent{SoundKind::Beep, 0, 0, 0, 0.0f, 0.0f});
}

void fmWrite(int reg, int value) {
  reg &= 0xFF;
  value &= 0xFF;
  logLine("fm " + std::to_string(reg) + " " + std::to_string(value));
  push(SoundEvent{SoundKind::Fm, uint8_t(reg), uint8_t(value), 0, 0.0f, 0.0f});
}

}  // namespace kx
