// The sound device of the top-level program: SDL's audio callback mixes a
// band-limited (polyBLEP) square wave for the speaker, whose tones play one
// after another like the BASIC music queue, with AdPlug's OPL2 emulator,
// whose time advances with the samples it renders. The mixer runs on SDL's
// audio thread; the main thread touches it only with the device locked,
// when it drains the shared sound ring (from waitFrame(), and while it waits
// for a child).
//
// A machine without sound starts quietly: whatever the sound libraries
// print while SDL looks for a device is kept off the terminal, and one line
// says that sound is off.
#include <SDL.h>
#include <adplug/emuopl.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "console_runtime.h"
#include "console_state.h"
#include "platform.h"
#include "window_device.h"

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
  // The chip gave a silent buffer with no register written since: it stays
  // silent until the next write, so it need not be run meanwhile.
  bool fmSilent = false;
  bool fmWritten = false;
};
Mixer mix;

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

bool speakerQuiet() {
  return mix.current.samples <= 0 && mix.queued == 0 && mix.gain < 1e-6f;
}

// What the chip plays into fmBuf; nothing is run while it is silent, so
// a game without FM sound costs its mixer almost nothing.
void renderFm(int frames) {
  if (mix.fmSilent) {
    std::memset(mix.fmBuf, 0, sizeof(short) * size_t(frames));
    return;
  }
  mix.opl->update(mix.fmBuf, frames);
  bool silent = !mix.fmWritten;
  for (int i = 0; i < frames && silent; ++i) silent = mix.fmBuf[i] == 0;
  mix.fmSilent = silent;
  mix.fmWritten = false;
}

void SDLCALL audioCallback(void*, Uint8* stream, int len) {
  auto* out = reinterpret_cast<int16_t*>(stream);
  int frames = len / int(sizeof(int16_t));
  if (frames > mix.fmBufFrames) frames = mix.fmBufFrames;
  renderFm(frames);
  if (speakerQuiet()) {
    mix.gain = 0.0f;
    std::memcpy(out, mix.fmBuf, sizeof(int16_t) * size_t(frames));
  } else {
    for (int i = 0; i < frames; ++i) {
      float v = float(mix.fmBuf[i]) + speakerSample() * 32767.0f;
      if (v > 32767.0f) v = 32767.0f;
      if (v < -32768.0f) v = -32768.0f;
      out[i] = int16_t(v);
    }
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
      mix.fmWritten = true;
      mix.fmSilent = false;
      break;
  }
}

// Runs `open` with the process's stderr pointed at a scratch file, so that
// the chatter of the sound libraries (alsa-lib prints its failures itself)
// never reaches the player's terminal. Nothing else writes at this point of
// the start.
template <typename F>
auto quietly(F open) {
  std::fflush(stderr);
  const int saved = fcntl(2, F_DUPFD_CLOEXEC, 10);
  const int scratch = memfd_create("kx-sound-chatter", MFD_CLOEXEC);
  const bool swapped = saved >= 0 && scratch >= 0 && dup2(scratch, 2) == 2;
  auto result = open();
  std::fflush(stderr);
  if (swapped) dup2(saved, 2);
  if (saved >= 0) close(saved);
  if (scratch >= 0) close(scratch);
  return result;
}

SDL_AudioDeviceID openDevice(SDL_AudioSpec& have) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return 0;
  SDL_AudioSpec want {};
  want.freq = 48000;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  want.samples = 1024;  // about 1.5 frames of 1/70 s: short, yet no crackle
  want.callback = audioCallback;
  SDL_AudioDeviceID dev = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
  if (dev == 0) SDL_QuitSubSystem(SDL_INIT_AUDIO);
  return dev;
}

}  // namespace

namespace rt::sdl {

void audioStart() {
  SDL_AudioSpec have {};
  SDL_AudioDeviceID dev = quietly([&] { return openDevice(have); });
  if (dev == 0) {
    std::fprintf(stderr, "Sound is off: no sound device.\n");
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

}  // namespace rt::sdl

}  // namespace kx
