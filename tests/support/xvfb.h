// An X server of its own for a test: Xvfb on a free display, ended with
// the test. Empty `display` when Xvfb is missing or did not start.
#pragma once

#include <sys/types.h>

#include <string>

namespace kxtest {

struct Xvfb {
  pid_t pid = -1;
  std::string display;
  explicit Xvfb(const char* screen = "1024x768x24");
  ~Xvfb();
  Xvfb(const Xvfb&) = delete;
  Xvfb& operator=(const Xvfb&) = delete;
};

}  // namespace kxtest
