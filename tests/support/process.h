// Programs started by the tests. Each runs in a process group of its own,
// with its output captured apart from the folder it runs in, and is ended
// on every path out of the test: a Running kills what is left of its group
// when it goes (a failed assertion included), and a program whose test
// process dies (a crash, ctest's timeout, Ctrl-C) is killed by the kernel
// rather than left spinning on a virtual clock. The test process is the
// subreaper of what its programs leave, so that a whole run can be waited
// for before its files are looked at.
#pragma once

#include <sys/types.h>

#include <csignal>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace kxtest {

class TempFolder;
struct Launch;

// One program to run, exactly as given.
struct Command {
  std::string exe;                // its path
  std::vector<std::string> args;  // the command tail, one argument each
  std::string dir;                // run there
  // On top of the test's own environment, from which every KX_ variable,
  // DISPLAY and WAYLAND_DISPLAY are taken out, so that a run depends only
  // on what the test says. An empty value leaves the variable out.
  std::map<std::string, std::string> env;
  double timeLimitSeconds = 120;  // a hang guard; then the group is killed
  // When at least 0: the whole group is killed (SIGKILL) this many
  // microseconds after the start.
  long killAfterMicros = -1;
  bool ignoreHangup = false;  // SIGHUP ignored from the start, as nohup does
  // When at least 0: run as this user (and group of the same number), for a
  // player who is not root; needs a test run as root.
  int uid = -1;
};

struct Outcome {
  int exitStatus = -1;     // when it exited
  int signal = 0;          // when a signal ended it
  bool timedOut = false;   // stopped at the time limit
  double seconds = 0;      // real time from start to end
  std::string stdoutText;  // what it and whatever it started wrote
  std::string stderrText;
  // The exit status, 128 + the signal that ended it, or -1 when it timed out.
  int status() const;
  bool killedBySigkill() const { return signal == SIGKILL; }
};

// "exit status N", "killed by signal N" or "timed out", the time and stderr, for messages.
std::string describe(const Outcome& o);

// A program started in the background, for what has to happen to it while
// it runs: a signal, a second copy beside it, its parent killed under a child.
class Running {
 public:
  explicit Running(const Command& c);
  // A program of `dir` run headless there, as runProgram runs it.
  Running(const TempFolder& dir, const std::string& program, const Launch& run);
  ~Running();  // whatever is left of its group is killed and waited for
  Running(const Running&) = delete;
  Running& operator=(const Running&) = delete;

  pid_t pid() const { return pid_; }
  // Until the file `name` exists in the folder it runs in; false after `seconds`.
  bool waitForFile(const std::string& name, double seconds) const;
  bool waitForOutput(const std::string& text, double seconds) const;
  // True when it still runs after `seconds`.
  bool stillRunsAfter(double seconds);
  // Its end, waited for at most `seconds`; then its group is killed and the
  // outcome says it timed out. What is left of the group runs on until the
  // Running goes or endGroup() is called.
  Outcome finish(double seconds);
  // Every process left of its group killed and waited for.
  void endGroup();
  std::string stdoutSoFar() const;
  std::string stderrSoFar() const;
  std::vector<pid_t> children() const;
  double startedAt() const { return startSeconds_; }  // on nowSeconds()'s clock

 private:
  bool reaped();
  std::string dir_;
  pid_t pid_ = -1;
  bool done_ = false;
  bool groupEnded_ = false;
  int status_ = 0;
  double startSeconds_ = 0;
  int outFd_ = -1;
  int errFd_ = -1;
};

// Runs `c` to its end; nothing of it is left running afterwards.
Outcome run(const Command& c);

// The children of `pid`, from /proc.
std::vector<pid_t> childrenOf(pid_t pid);
// Waits for `pid`, a process orphaned to the test (the subreaper): its exit
// status, 128 + the signal that ended it, or -1 when it is still running
// after `seconds` (it is then killed).
int awaitOrphan(pid_t pid, double seconds);

// Seconds on a steady clock.
double nowSeconds();
// Until `done()` holds, looked at every millisecond; false after `seconds`.
bool waitUntil(const std::function<bool()>& done, double seconds);

}  // namespace kxtest
