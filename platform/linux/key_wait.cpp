// Waiting for a key across the programs of a run: a futex on the shared
// console's key counter, which every pushed key bumps; and the window's
// wait, on its connection to the display.
#include <linux/futex.h>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <ctime>

#include "platform/console/console_runtime.h"
#include "platform/console_state.h"
#include "platform/platform.h"

namespace kx::rt {

void wakeKeyWaiters() {
  ConsoleState& s = con();
  __atomic_add_fetch(&s.keyWake, 1, __ATOMIC_RELEASE);
  syscall(SYS_futex, &s.keyWake, FUTEX_WAKE, INT_MAX, nullptr, nullptr, 0);
}

bool sleepUntilKey(int64_t deadlineNs) {
  ConsoleState& s = con();
  const uint32_t seen = __atomic_load_n(&s.keyWake, __ATOMIC_ACQUIRE);
  struct timespec ts {};
  ts.tv_sec = time_t(deadlineNs / 1000000000LL);
  ts.tv_nsec = long(deadlineNs % 1000000000LL);
  for (;;) {
    // Absolute CLOCK_MONOTONIC time; returns at once if a key came meanwhile.
    long r = syscall(SYS_futex, &s.keyWake, FUTEX_WAIT_BITSET, seen, &ts, nullptr,
                     FUTEX_BITSET_MATCH_ANY);
    if (__atomic_load_n(&s.keyWake, __ATOMIC_ACQUIRE) != seen) return true;
    if (r == 0 || errno == EINTR || errno == EAGAIN) {
      if (monotonicNs() >= deadlineNs) return false;
      continue;
    }
    if (errno == ETIMEDOUT) return false;
    sleepUntilNs(deadlineNs);  // no futex here: a plain sleep
    return false;
  }
}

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

}  // namespace kx::rt
