// The window and sound device as the console sees it: a table that the
// window library installs, or nothing. A program without it (a companion,
// a tool, a test) never loads SDL; its window calls do nothing.
#include "platform/console/console_runtime.h"
#include "platform/console_state.h"

namespace kx::rt {
namespace {

const Device* gDevice = nullptr;

}  // namespace

bool installDevice(const Device* device) {
  gDevice = device;
  return true;
}

bool hasDevice() { return gDevice != nullptr; }

bool hasFeature(Feature feature) {
  if (!gDevice) return false;
  switch (feature) {
    case Feature::WindowShot: return gDevice->windowShot != nullptr;
    case Feature::EventFd: return gDevice->windowEventFd != nullptr;
    case Feature::KeepSettings: return gDevice->windowKeep != nullptr;
  }
  return false;
}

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

bool windowShot(const std::string& path) {
  return hasFeature(Feature::WindowShot) && gDevice->windowShot(path);
}

// Nothing to keep is nothing lost.
bool windowKeep(std::string& why) { return !hasFeature(Feature::KeepSettings) || gDevice->windowKeep(why); }

int windowEventFd() { return hasFeature(Feature::EventFd) ? gDevice->windowEventFd() : -1; }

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
