// The sound device of the top-level program: SDL's audio callback asks the
// mixer (mixer.cpp) for its samples. The mixer runs on SDL's audio thread;
// the main thread touches it only with the device locked, when it drains
// the shared sound ring (from waitFrame(), and while it waits for a child).
//
// A machine without sound starts quietly: whatever the sound libraries
// print while SDL looks for a device is kept off the terminal, and one line
// says that sound is off. Nor does it leave anything behind: a sound server
// that is not running is never asked for.
#include <SDL.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/console/console_runtime.h"
#include "platform/console_state.h"
#include "platform/linux/mixer.h"
#include "platform/platform.h"
#include "platform/linux/window_device.h"

namespace kx {
namespace {

SDL_AudioDeviceID device = 0;

void SDLCALL audioCallback(void*, Uint8* stream, int len) {
  rt::mixerRender(reinterpret_cast<int16_t*>(stream), len / int(sizeof(int16_t)));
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

bool exists(const std::string& path) { return !path.empty() && access(path.c_str(), F_OK) == 0; }

std::string runtimeDir() {
  const char* d = std::getenv("XDG_RUNTIME_DIR");
  return d && *d ? d : "";
}

// Whether a sound server of that kind is there to answer. Their client
// libraries, asked with no server running, make folders of their own in
// the home and /tmp; a driver whose server is absent is not tried at all.
bool serverPresent(const std::string& driver) {
  const std::string run = runtimeDir();
  if (driver == "pulseaudio") {
    if (std::getenv("PULSE_SERVER")) return true;
    const char* p = std::getenv("PULSE_RUNTIME_PATH");
    return (p && exists(std::string(p) + "/native")) || (!run.empty() && exists(run + "/pulse/native")) ||
           exists("/run/pulse/native");
  }
  if (driver == "pipewire") {
    const char* remote = std::getenv("PIPEWIRE_REMOTE");
    return remote || (!run.empty() && exists(run + "/pipewire-0"));
  }
  // Never chosen on their own: silence, and a file of samples.
  return driver != "dummy" && driver != "disk";
}

// SDL's drivers in its own order, each tried only where it can answer; a
// driver the player names in SDL_AUDIODRIVER is taken as it stands.
SDL_AudioDeviceID openFirstDevice(SDL_AudioSpec& have) {
  if (const char* named = std::getenv("SDL_AUDIODRIVER"); named && *named) return openDevice(have);
  SDL_AudioDeviceID dev = 0;
  for (int i = 0; i < SDL_GetNumAudioDrivers() && dev == 0; ++i) {
    const std::string driver = SDL_GetAudioDriver(i);
    if (!serverPresent(driver)) continue;
    setenv("SDL_AUDIODRIVER", driver.c_str(), 1);
    dev = openDevice(have);
  }
  // The programs this one starts choose for themselves.
  unsetenv("SDL_AUDIODRIVER");
  return dev;
}

}  // namespace

namespace rt::sdl {

void audioStart() {
  SDL_AudioSpec have {};
  SDL_AudioDeviceID dev = quietly([&] { return openFirstDevice(have); });
  if (dev == 0) {
    std::fprintf(stderr, "Sound is off: no sound device.\n");
    return;
  }
  rt::mixerOpen(have.freq, int(have.samples) * 4 + 4096);
  device = dev;
  storeShared(con().audioOpen, 1);
  SDL_PauseAudioDevice(dev, 0);
}

void audioStop() {
  if (!device) return;
  // Let queued tones finish (a program that beeps and ends is still heard),
  // but never hold the exit for long.
  soundDrain();
  for (int waited = 0; waited < 1500; waited += 10) {
    SDL_LockAudioDevice(device);
    bool idle = rt::mixerIdle();
    SDL_UnlockAudioDevice(device);
    if (idle) break;
    SDL_Delay(10);
  }
  storeShared(con().audioOpen, 0);
  SDL_CloseAudioDevice(device);
  device = 0;
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

void soundDrain() {
  ConsoleState& s = con();
  uint32_t tail = s.soundTail.load(std::memory_order_relaxed);
  uint32_t head = s.soundHead.load(std::memory_order_acquire);
  if (tail == head) return;
  if (device) SDL_LockAudioDevice(device);
  for (; tail != head; ++tail)
    if (device) rt::mixerApply(s.sound[tail % kSoundQueueSize]);
  if (device) SDL_UnlockAudioDevice(device);
  s.soundTail.store(tail, std::memory_order_release);
}

}  // namespace rt::sdl

}  // namespace kx
