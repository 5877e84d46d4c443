// Waiting for a key across the programs of a run: a futex on the shared
// console's key counter, which every pushed key bumps.
#include <linux/futex.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <climits>

#include "console_runtime.h"
#include "console_state.h"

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
}  // namespace kx::rt
