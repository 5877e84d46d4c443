// The canvas, the keys and the sound of the page, as the console's device.
// The page draws the visible page through the palette; only the rows that
// changed are sent. Keys come as the page took them, sound events go to the
// page's mixer as the programs make them.
#include <cstring>
#include <string>

#include "platform/console/console_runtime.h"
#include "platform/console_state.h"
#include "platform/platform.h"
#include "platform/web/web.h"

namespace kx::rt {
namespace {

struct Shown {
  uint8_t pixels[kScreenH][kScreenW];
  uint8_t palette[16];
  bool valid = false;
};
Shown shown;

bool start(std::string& why) {
  if (kxweb_canvas()) return true;
  why = "the page has no canvas";
  return false;
}

void stop() {}

void pump() {
  if (scripted()) return;
  uint8_t key[8];
  for (;;) {
    std::memset(key, 0, sizeof key);
    int n = kxweb_next_key(key);
    if (n <= 0) break;
    const bool repeat = key[7] != 0;
    std::string bytes(reinterpret_cast<const char*>(key), size_t(n));
    if (!key[6]) {
      pushKey(bytes, repeat);
      continue;
    }
    // Typed text, one character a key, as the window's text input gives it.
    for (char c : cp437(bytes))
      if (uint8_t(c) >= 32) pushKey(std::string(1, c), repeat);
  }
  setShift(kxweb_shift());
}

// A row against the one shown, eight bytes at a time: the C library's
// memcmp goes byte by byte, and every frame compares the whole page.
static_assert(kScreenW % 8 == 0);
bool sameRow(int row, const uint8_t* px) {
  const uint8_t* a = shown.pixels[row];
  const uint8_t* b = px + size_t(row) * kScreenW;
  for (int x = 0; x < kScreenW; x += 8) {
    uint64_t u, v;
    std::memcpy(&u, a + x, 8);
    std::memcpy(&v, b + x, 8);
    if (u != v) return false;
  }
  return true;
}

// The first and last rows of the page that differ from what was shown, or
// false when none does.
bool changedRows(const uint8_t* px, int& first, int& last) {
  first = 0;
  while (first < kScreenH && sameRow(first, px)) ++first;
  if (first == kScreenH) return false;
  last = kScreenH - 1;
  while (last > first && sameRow(last, px)) --last;
  return true;
}

// Only the band of rows that changed goes to the page, as the window sends
// only its changed rows; a new palette or a forced present sends all.
void present(bool force) {
  ConsoleState& s = con();
  const uint8_t* px = &s.pixels[s.visiblePage & 1][0][0];
  int first = 0, last = kScreenH - 1;
  const bool whole = force || !shown.valid || std::memcmp(shown.palette, s.palette, sizeof shown.palette) != 0;
  if (!whole && !changedRows(px, first, last)) return;
  std::memcpy(shown.pixels[first], px + size_t(first) * kScreenW, size_t(last - first + 1) * kScreenW);
  std::memcpy(shown.palette, s.palette, sizeof shown.palette);
  shown.valid = true;
  kxweb_present(px, s.palette, first, last);
}

// The page starts its mixer on the first key, as browsers require.
void audioOn() { con().audioOpen = 1; }
void audioOff() {}

void drain() {
  ConsoleState& s = con();
  uint32_t tail = s.soundTail.load();
  const uint32_t head = s.soundHead.load();
  for (; tail != head; ++tail) {
    const SoundEvent& e = s.sound[tail % kSoundQueueSize];
    kxweb_sound(int(e.kind), e.hz, e.ticks, e.reg, e.value);
  }
  s.soundTail.store(tail);
}

// No window shots (the page takes its own pictures), no descriptor to
// sleep on (the page wakes a waiting program), nothing to keep.
const Device kCanvas{start, stop, pump, present, nullptr, nullptr, audioOn, audioOff, drain, nullptr};
const bool kInstalled = installDevice(&kCanvas);

}  // namespace
}  // namespace kx::rt
