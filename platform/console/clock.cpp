// The clocks and the random source: the time of day, the date and the
// uniform numbers every program draws, and the monotonic time frames are
// paced by. A replay replaces what is here: on the virtual clock the time
// of day moves only with the frames, and KX_SEED makes the numbers repeat.
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "platform/console/console_runtime.h"
#include "platform/console_state.h"
#include "platform/platform.h"

namespace kx {
namespace {

constexpr int kDefaultClockStart = 12 * 3600;
constexpr const char* kDefaultDate = "01-01-2000";

uint64_t rng = 0;  // the generator's state

// splitmix64: spreads a seed over the generator's state.
uint64_t mix64(uint64_t z) {
  z += 0x9E3779B97F4A7C15ull;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// "hh:mm:ss" to seconds after midnight; -1 when malformed.
int parseClock(const char* s) {
  int h = 0, m = 0, sec = 0;
  char extra = 0;
  if (!s || std::sscanf(s, "%2d:%2d:%2d%c", &h, &m, &sec, &extra) != 3) return -1;
  if (std::strlen(s) != 8 || h < 0 || h > 23 || m < 0 || m > 59 || sec < 0 || sec > 59) return -1;
  return h * 3600 + m * 60 + sec;
}

bool validDate(const char* s) {
  if (!s || std::strlen(s) != 10 || s[2] != '-' || s[5] != '-') return false;
  for (int i : {0, 1, 3, 4, 6, 7, 8, 9})
    if (s[i] < '0' || s[i] > '9') return false;
  int mm = (s[0] - '0') * 10 + (s[1] - '0');
  int dd = (s[3] - '0') * 10 + (s[4] - '0');
  return mm >= 1 && mm <= 12 && dd >= 1 && dd <= 31;
}

}  // namespace

std::string timeText() {
  ConsoleState& s = con();
  int h = 0, m = 0, sec = 0;
  // A recorded run tells the time by its frames, as its replay will.
  if (s.virtualClock || s.replayMode == kReplayRecording) {
    int64_t t = (int64_t(s.clockStartSec) + s.frames / kFramesPerSecond) % 86400;
    h = int(t / 3600);
    m = int(t / 60 % 60);
    sec = int(t % 60);
  } else {
    std::time_t now = std::time(nullptr);
    std::tm tm {};
    localtime_r(&now, &tm);
    h = tm.tm_hour;
    m = tm.tm_min;
    sec = tm.tm_sec;
  }
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", h, m, sec);
  return buf;
}

std::string dateText() {
  ConsoleState& s = con();
  if (s.virtualClock || s.replayMode == kReplayRecording)
    return std::string(s.date, strnlen(s.date, sizeof s.date));
  std::time_t now = std::time(nullptr);
  std::tm tm {};
  localtime_r(&now, &tm);
  char buf[40];
  std::snprintf(buf, sizeof buf, "%02d-%02d-%04d", tm.tm_mon + 1, tm.tm_mday, tm.tm_year + 1900);
  return buf;
}

float rnd() {
  // splitmix64 step; the top 24 bits make a float in [0, 1) that can never
  // round up to 1.0f.
  rng += 0x9E3779B97F4A7C15ull;
  uint64_t z = rng;
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  z ^= z >> 31;
  return float(z >> 40) * (1.0f / 16777216.0f);
}

namespace rt {

void seedRandom(uint64_t seed) { rng = mix64(seed); }

uint64_t seedRandomFromEnvironment() {
  const char* s = std::getenv("KX_SEED");
  uint64_t seed = 0;
  if (s && *s) {
    char* end = nullptr;
    errno = 0;
    seed = std::strtoull(s, &end, 10);
    if (errno || *end) {  // not a number: still reproducible from its text
      seed = 1469598103934665603ull;
      for (const char* p = s; *p; ++p) seed = (seed ^ uint8_t(*p)) * 1099511628211ull;
    }
  } else {
    struct timespec ts {};
    clock_gettime(CLOCK_REALTIME, &ts);
    seed = uint64_t(ts.tv_sec) * 1000000007ull ^ uint64_t(ts.tv_nsec) ^ (uint64_t(getpid()) << 32);
  }
  seedRandom(seed);
  return seed;
}

void resetClock(ConsoleState& s) {
  s.clockStartSec = kDefaultClockStart;
  std::snprintf(s.date, sizeof s.date, "%s", kDefaultDate);
}

void clockFromEnvironment(ConsoleState& s) {
  const char* clock = std::getenv("KX_CLOCK");
  s.virtualClock = (clock && std::strcmp(clock, "virtual") == 0) ? 1 : 0;
  if (clock && *clock && !s.virtualClock && std::strcmp(clock, "real") != 0)
    std::fprintf(stderr, "KX_CLOCK \"%s\" is neither real nor virtual; using the real clock\n", clock);
  if (const char* start = std::getenv("KX_CLOCK_START")) {
    int sec = parseClock(start);
    if (sec >= 0) s.clockStartSec = sec;
    else std::fprintf(stderr, "KX_CLOCK_START \"%s\" is not hh:mm:ss; using 12:00:00\n", start);
  }
  if (const char* date = std::getenv("KX_DATE")) {
    if (validDate(date)) std::snprintf(s.date, sizeof s.date, "%s", date);
    else std::fprintf(stderr, "KX_DATE \"%s\" is not mm-dd-yyyy; using %s\n", date, kDefaultDate);
  }
}

int64_t monotonicNs() {
  struct timespec ts {};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

void sleepUntilNs(int64_t ns) {
  struct timespec ts {};
  ts.tv_sec = time_t(ns / 1000000000LL);
  ts.tv_nsec = long(ns % 1000000000LL);
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &ts, nullptr) == EINTR) {
  }
}

}  // namespace rt
}  // namespace kx
