// The console automation for a program's own code run in a unit test on
// consoleStartHeadless(): what a key script's `key`, `hold` and `flags`
// lines and KX_SOUNDLOG do for a whole run, called directly. Whole programs
// are driven through the environment instead (KX_VIDEO, KX_CLOCK, KX_KEYS,
// KX_SNAPDIR, KX_SOUNDLOG).
#pragma once

#include <string>
#include <string_view>

namespace kx::automation {

// One key into the keyboard buffer as inkey() will return it (see keys.h):
// a new press, or with `repeat` the auto-repeat of a held key. False when
// the buffer is full: the key is dropped, as the BIOS drops it.
bool pressKey(std::string_view key, bool repeat = false);
// The shift-state byte from now on, as `flags N` sets it.
void setShiftState(int byte);
// Every tone, beep and FM register write from now on appended to `path`.
void logSoundTo(const std::string& path);

}  // namespace kx::automation
