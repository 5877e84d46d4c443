// Writes the native mixer's output for two fixed runs, the references that
// audio_mixer_test.mjs holds the page's mixer to: speaker events, matched
// sample for sample, and the game's ditch effect on the FM chip, matched in
// loudness over time (the page has another emulator). Not part of the
// build; when mixer.cpp changes, remake both from the repository's top:
//   g++ -std=c++20 -O2 -Iplatform tests/web/audio_speaker_reference.cpp
//       platform/mixer.cpp -ladplug -o /tmp/speaker-ref
//   /tmp/speaker-ref tests/web/fixtures/speaker-48000.s16
//       tests/web/fixtures/fm-ditch-48000.s16
// The runs must match kSpeakerRun and kDitchEffect in the test.
#include <cstdio>
#include <cstdint>

#include "platform/console_state.h"
#include "platform/linux/mixer.h"

namespace {

constexpr int kRate = 48000;
constexpr int kBlock = 128;  // the page renders in blocks of this size
constexpr int kBlocks = 240;
constexpr int kFmBlocks = 188;  // half a second

// The ditch effect of the shipped KXBOWLS.INI: register, value.
constexpr uint8_t kDitch[][2] = {
    {1, 32},    {176, 10}, {32, 1},  {35, 1},   {64, 20},  {67, 0},   {96, 244}, {99, 245},
    {128, 246}, {131, 246}, {224, 0}, {227, 0}, {192, 6},  {160, 68}, {176, 42},
};

struct Step {
  int block;
  kx::SoundKind kind;
  float hz;
  float ticks;
};

// A queue of tones (one a rest, one too low to be heard), a beep cut short
// by a zero-duration tone, and a high tone after it.
constexpr Step kRun[] = {
    {0, kx::SoundKind::Tone, 440.0f, 1.0f},
    {0, kx::SoundKind::Tone, 1000.0f, 0.5f},
    {0, kx::SoundKind::Tone, 0.0f, 0.3f},
    {0, kx::SoundKind::Tone, 38.0f, 1.0f},
    {0, kx::SoundKind::Tone, 10.0f, 0.2f},
    {150, kx::SoundKind::Beep, 0.0f, 0.0f},
    {200, kx::SoundKind::Tone, 600.0f, 0.0f},
    {210, kx::SoundKind::Tone, 3000.0f, 0.4f},
};

}  // namespace

// Renders `blocks` blocks into `path`, calling `apply` with each block's
// number before it is rendered.
template <typename F>
bool renderRun(const char* path, int blocks, F apply) {
  std::FILE* out = std::fopen(path, "wb");
  if (!out) {
    std::perror(path);
    return false;
  }
  int16_t block[kBlock];
  bool ok = true;
  for (int b = 0; b < blocks && ok; ++b) {
    apply(b);
    kx::rt::mixerRender(block, kBlock);
    ok = std::fwrite(block, sizeof block, 1, out) == 1;
  }
  if (std::fclose(out) != 0) ok = false;
  if (!ok) std::perror(path);
  return ok;
}

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s SPEAKER.s16 FM.s16\n", argv[0]);
    return 2;
  }
  kx::rt::mixerOpen(kRate, 4096);
  bool ok = renderRun(argv[1], kBlocks, [](int b) {
    for (const Step& s : kRun) {
      if (s.block != b) continue;
      kx::SoundEvent e{};
      e.kind = s.kind;
      e.hz = s.hz;
      e.ticks = s.ticks;
      kx::rt::mixerApply(e);
    }
  });
  ok = ok && renderRun(argv[2], kFmBlocks, [](int b) {
    if (b != 0) return;
    for (const auto& w : kDitch) {
      kx::SoundEvent e{};
      e.kind = kx::SoundKind::Fm;
      e.reg = w[0];
      e.value = w[1];
      kx::rt::mixerApply(e);
    }
  });
  return ok ? 0 : 1;
}
