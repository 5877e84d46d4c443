// Speaker tones, beeps and FM register writes.
//
// Any program of the run queues its events in the shared console's sound
// ring; only the top-level program owns the sound device and drains the ring
// (from waitFrame(), and while it waits for a child) into its mixer. The
// mixer runs in SDL's audio callback on SDL's thread: a band-limited
// (polyBLEP) square wave for the speaker, whose tones play one after another
// like the BASIC music queue, plus AdPlug's OPL2 emulator, whose time advances
// with the samples it renders. The main thread touches the mixer only with
// the device locked.
//
// KX_SOUNDLOG: every program appends its own events, one whole line per
// write() on an O_APPEND descriptor, so lines of parent and child never mix.
#include <SDL.h>
#include <adplug/emuopl.h>
#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>

#include "console_runtime.h"
#include "console_state.h"
#include "platform.h"

namespace kx {
namespace {

constexpr double kTicksPerSecond = 18.2;
constexpr float kBeepHz = 800.0f;
constexpr float kBeepTicks = 0.25f * 18.2f;
constexpr int kToneQueue = 8;
constexpr float kToneLevel = 0.18f;

struct Tone {
  float hz = 0;
  int64_t samples = 0;
};

struct Mixer {
  SDL_AudioDeviceID device = 0;
  int rate = 0;
  CEmuopl* opl = nullptr;
  Tone queue[kToneQueue];
  int queued = 0;
  Tone current;
  double phase = 0;
  float gain = 0;  // follows the tone on and off over ~1 ms (no clicks)
  short* fmBuf = nullptr;
  int fmBufFrames = 0;
};
Mixer mix;
int soundLogFd = -1;

double polyBlep(double t, double dt) {
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1.0;
  }
  if (t > 1.0 - dt) {
    t = (t - 1.0) / dt;
    return t * t + t + t + 1.0;
  }
  return 0.0;
}

void nextTone() {
  if (mix.queued == 0) {
    mix.current = Tone{};
    return;
  }
  mix.current = mix.queue[0];
  std::memmove(mix.queue, mix.queue + 1, sizeof(Tone) * size_t(mix.queued - 1));
  --mix.queued;
}

float speakerSample() {
  while (mix.current.samples <= 0 && mix.queued > 0) nextTone();
  bool on = mix.current.samples > 0 && mix.current.hz >= 20.0f &&
            mix.current.hz < float(mix.rate) / 2.0f;
  float target = on ? kToneLevel : 0.0f;
  mix.gain += (target - mix.gain) * (1000.0f / float(mix.rate));
  float v = 0.0f;
  if (on) {
    double dt = double(mix.current.hz) / mix.rate;
    double sq = mix.phase < 0.5 ? 1.0 : -1.0;
    sq += polyBlep(mix.phase, dt);
    sq -= polyBlep(std::fmod(mix.phase + 0.5, 1.0), dt);
    mix.phase += dt;
    if (mix.phase >= 1.0) mix.phase -= 1.0;
    v = float(sq);
  }
  if (mix.current.samples > 0) --mix.current.samples;
  return v * mix.gain;
}

void SDLCALL audioCallback(void*, Uint8* stream, int len) {
  auto* out = reinterpret_cast<int16_t*>(stream);
  int frames = len / int(sizeof(int16_t));
  if (frames > mix.fmBufFrames) frames = mix.fmBufFrames;
  mix.opl->update(mix.fmBuf, frames);
  for (int i = 0; i < frames; ++i) {
    float v = float(mix.fmBuf[i]) + speakerSample() * 32767.0f;
    if (v > 32767.0f) v = 32767.0f;
    if (v < -32768.0f) v = -32768.0f;
    out[i] = int16_t(v);
  }
  for (int i = frames; i < len / int(sizeof(int16_t)); ++i) out[i] = 0;
}

void queueTone(float hz, float ticks) {
  if (ticks <= 0.0f) {  // a zero duration silences the speaker
    mix.queued = 0;
    mix.current = Tone{};
    return;
  }
  if (mix.queued >= kToneQueue) return;
  double seconds = double(ticks) / kTicksPerSecond;
  mix.queue[mix.queued++] = Tone{hz, int64_t(seconds * mix.rate + 0.5)};
}

void apply(const SoundEvent& e) {
  switch (e.kind) {
    case SoundKind::Tone:
      queueTone(e.hz, e.ticks);
      break;
    case SoundKind::Beep:
      queueTone(kBeepHz, kBeepTicks);
      break;
    case SoundKind::Fm:
      mix.opl->write(e.reg, e.value);
      break;
  }
}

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
  soundLogFd = open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  if (soundLogFd < 0) std::fprintf(stderr, "cannot open the sound log %s\n", path);
}

void audioStart() {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;
  SDL_AudioSpec want {}, have {};
  want.freq = 48000;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = 1024;  // about 1.5 frames of 1/70 s: short, yet no crackle
  want.callback = audioCallback;
  SDL_AudioDeviceID dev = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (dev == 0) {
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    return;
  }
  mix.rate = have.freq;
  mix.opl = new CEmuopl(mix.rate, true, false);
  mix.opl->settype(Copl::TYPE_OPL2);  // one chip at full level, not dual OPL2
  mix.opl->init();
  mix.fmBufFrames = int(have.samples) * 4 + 4096;
  mix.fmBuf = new short[size_t(mix.fmBufFrames)];
  mix.device = dev;
  storeShared(con().audioOpen, 1);
  SDL_PauseAudioDevice(dev, 0);
}

void audioStop() {
  if (!mix.device) return;
  // Let queued tones finish (a program that beeps and ends is still heard),
  // but never hold the exit for long.
  soundDrain();
  for (int waited = 0; waited < 1500; waited += 10) {
    SDL_LockAudioDevice(mix.device);
    bool idle = mix.current.samples <= 0 && mix.queued == 0;
    SDL_UnlockAudioDevice(mix.device);
    if (idle) break;
    SDL_Delay(10);
  }
  storeShared(con().audioOpen, 0);
  SDL_CloseAudioDevice(mix.device);
  mix.device = 0;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void soundDrain() {
  ConsoleState& s = con();
  uint32_t tail = s.soundTail.load(std::memory_order_relaxed);
  uint32_t head = s.soundHead.load(std::memory_order_acquire);
  if (tail == head) return;
  if (mix.device) SDL_LockAudioDevice(mix.device);
  for (; tail != head; ++tail)
    if (mix.device) apply(s.sound[tail % kSoundQueueSize]);
  if (mix.device) SDL_UnlockAudioDevice(mix.device);
  s.soundTail.store(tail, std::memory_order_release);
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
