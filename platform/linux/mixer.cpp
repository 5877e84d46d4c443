// The mixer of the top-level program's sound: a band-limited (polyBLEP)
// square wave for the speaker, whose tones play one after another like the
// BASIC music queue, with AdPlug's OPL2 emulator, whose time advances with
// the samples it renders. It knows no sound device: audio.cpp opens one and
// calls mixerRender() from its callback, and holds the device's lock
// around every other call.
#include "platform/linux/mixer.h"

#include <adplug/emuopl.h>

#include <cmath>
#include <cstring>

namespace kx::rt {
namespace {

using namespace speaker;

struct Tone {
  float hz = 0;
  int64_t samples = 0;
};

struct Mixer {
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

}  // namespace

void mixerApply(const SoundEvent& e) {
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

void mixerOpen(int rate, int bufferFrames) {
  mix.rate = rate;
  mix.opl = new CEmuopl(rate, true, false);
  mix.opl->settype(Copl::TYPE_OPL2);  // one chip at full level, not dual OPL2
  mix.opl->init();
  mix.fmBufFrames = bufferFrames;
  mix.fmBuf = new short[size_t(bufferFrames)];
}

bool mixerIdle() { return mix.current.samples <= 0 && mix.queued == 0; }

void mixerRender(int16_t* out, int samples) {
  int frames = samples;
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
  for (int i = frames; i < samples; ++i) out[i] = 0;
}

}  // namespace kx::rt
