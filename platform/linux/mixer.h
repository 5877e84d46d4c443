// The sound mixer (mixer.cpp): speaker tones and the FM chip into 16-bit
// mono samples. Internal to the window library; no sound device in here.
#pragma once

#include <cstdint>

#include "platform/console_state.h"

namespace kx::rt {

// The PC speaker as both mixers play it (this one, and the page's in
// kx-audio-mixer.js, which takes these from kx-facts.js).
namespace speaker {
constexpr double kTicksPerSecond = 18.2;  // the BIOS clock's ticks, SOUND's unit
constexpr float kBeepHz = 800.0f;         // BEEP: a quarter of a second at 800 Hz
constexpr float kBeepTicks = 0.25f * 18.2f;
constexpr int kToneQueue = 8;             // tones waiting behind the one playing
constexpr float kToneLevel = 0.18f;       // of full scale
}  // namespace speaker

void mixerOpen(int rate, int bufferFrames);   // once, before the first render
void mixerApply(const SoundEvent& e);        // a tone, a beep or an FM write
void mixerRender(int16_t* out, int samples);  // the next samples, mixed
bool mixerIdle();                             // no tone playing or queued

}  // namespace kx::rt
