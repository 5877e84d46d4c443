// The window and sound device as the console sees it: a table that the
// window library installs, or nothing. A program without it (a companion,
// a tool, a test) never loads SDL; its window calls do nothing.
#include <poll.h>

#include <algorithm>

#include "console_runtime.h"
#include "console_state.h"

namespace kx::rt {
namespace {

const Device* gDevice = nullptr;

}  // namespace

bool installDevice(const Device* device) {
  gDevice = device;
  return true;
}

bool hasDevice() { return gDevice != nullptr; }

bool windowStart(std::string& why) {
  if (!gDevice) {
    why = "this program has no window of its own";
    return false;
  }
  return gDevice->windowStart(why);
}

void windowStop() {
  if (gDevice) gDevice->windowStop();
}

void windowPump() {
  if (gDevice) gDevice->windowPump();
}

void windowPresent(bool force) {
  if (gDevice) gDevice->windowPresent(force);
}

bool windowShot(const std::string& path) { return gDevice && gDevice->windowShot(path); }

bool windowKeep(std::string& why) { return !gDevice || !gDevice->windowKeep || gDevice->windowKeep(why); }

int windowEventFd() { return gDevice ? gDevice->windowEventFd() : -1; }

bool windowSleepUntil(int64_t deadlineNs) {
  ConsoleState& s = con();
  // Without the window's connection to wait on, look again every 2 ms.
  constexpr int64_t kLookNs = 2000000;
  const int fd = windowEventFd();
  for (;;) {
    // Pumped first: events the X library has already read never wake the
    // poll below.
    const uint32_t keysBefore = __atomic_load_n(&s.keyWake, __ATOMIC_ACQUIRE);
    windowPump();
    if (__atomic_load_n(&s.keyWake, __ATOMIC_ACQUIRE) != keysBefore) return true;
    const int64_t now = monotonicNs();
    if (now >= deadlineNs || closeRequested()) return false;
    const int64_t wait = fd < 0 ? std::min(deadlineNs - now, kLookNs) : deadlineNs - now;
    struct timespec ts {};
    ts.tv_sec = time_t(wait / 1000000000LL);
    ts.tv_nsec = long(wait % 1000000000LL);
    struct pollfd p {fd, POLLIN, 0};
    const int ready = ppoll(fd >= 0 ? &p : nullptr, fd >= 0 ? 1 : 0, &ts, nullptr);
    // Nothing came by the deadline: the frame's own pump follows.
    if (ready == 0 && fd >= 0) return false;
  }
}

void audioStart() {
  if (gDevice) gDevice->audioStart();
}

void audioStop() {
  if (gDevice) gDevice->audioStop();
}

void soundDrain() {
  if (gDevice) {
    gDevice->soundDrain();
    return;
  }
  // Nobody mixes: push() drops events then, but never leave the ring full.
  ConsoleState& s = con();
  s.soundTail.store(s.soundHead.load(std::memory_order_acquire), std::memory_order_release);
}

}  // namespace kx::rt

namespace kx {

bool keepWindowSettings(std::string& why) { return rt::windowKeep(why); }

}  // namespace kx
