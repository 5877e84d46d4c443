// The sound mixer (mixer.cpp): speaker tones and the FM chip into 16-bit
// mono samples. Internal to the window library; no sound device in here.
#pragma once

#include <cstdint>

#include "platform/console_state.h"

namespace kx::rt {

void mixerOpen(int rate, int bufferFrames);   // once, before the first render
void mixerApply(const SoundEvent& e);        // a tone, a beep or an FM write
void mixerRender(int16_t* out, int samples);  // the next samples, mixed
bool mixerIdle();                             // no tone playing or queued

}  // namespace kx::rt
