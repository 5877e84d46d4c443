/*
 * Runs Xvfb as a child process that reports its display number through a pipe; the destructor
 * terminates and reaps it.
 */
#include "tests/support/xvfb.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kxtest {

Xvfb::Xvfb(const char* screen) {
  const char* xvfb = "/usr/bin/Xvfb";
  if (access(xvfb, X_OK) != 0) return;
  int pipeFd[2];
  if (pipe(pipeFd) != 0) return;
  pid = fork();
  if (pid == 0) {
    close(pipeFd[0]);
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    dup2(null, 1);
    dup2(null, 2);
    std::string fd = std::to_string(pipeFd[1]);
    execl(xvfb, "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0", screen,
          static_cast<char*>(nullptr));
    _exit(127);
  }
  // While the parent held this end open, a child that died early would leave the read waiting
  // forever.
  close(pipeFd[1]);
  char c = 0;
  while (read(pipeFd[0], &c, 1) == 1 && c != '\n') display += c;
  close(pipeFd[0]);
  if (!display.empty()) display = ":" + display;
}

Xvfb::~Xvfb() {
  // With pid still -1, kill would signal every process this user may signal.
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  waitpid(pid, nullptr, 0);
}

}  // namespace kxtest
