// The next random numbers, seen without using them up: a forked copy of the
// test process draws them and hands them back, so a test can tell exactly
// which draws an operation makes, and in which order.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

#include "platform/platform.h"

namespace kxtest {

inline std::vector<float> peekRandom(int n) {
  int fds[2];
  if (pipe(fds) != 0) std::abort();
  pid_t child = fork();
  if (child < 0) std::abort();
  if (child == 0) {
    close(fds[0]);
    for (int i = 0; i < n; ++i) {
      float r = kx::rnd();
      if (write(fds[1], &r, sizeof r) != static_cast<ssize_t>(sizeof r)) _exit(1);
    }
    _exit(0);
  }
  close(fds[1]);
  std::vector<float> out(n);
  size_t want = sizeof(float) * static_cast<size_t>(n), got = 0;
  char* p = reinterpret_cast<char*>(out.data());
  while (got < want) {
    ssize_t k = read(fds[0], p + got, want - got);
    if (k <= 0) std::abort();
    got += static_cast<size_t>(k);
  }
  close(fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return out;
}

}  // namespace kxtest
