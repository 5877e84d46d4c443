/*
 * Forks a program of a run folder into a process group of its own and watches it by polling from
 * the test process. The constructor writes the key script first, then the child sets up its
 * folder, environment and output and replaces itself through execv. The end of the program is
 * collected once, and its status is kept in the object for the waiting methods and the destructor.
 * The settings helpers after the class pass their text to and from kxhelp through KXMENU.TMP and
 * clear that file away when they succeed.
 */
#include "tests/robustness/running.h"

#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/files.h"
#include "platform/numform.h"

namespace robust {

namespace {

double nowSeconds() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

template <class F>
bool waitUntil(F done, double seconds) {
  const double deadline = nowSeconds() + seconds;
  while (!done()) {
    // Checked only after done() has said no, so the condition gets at least one look even when
    // seconds is 0.
    if (nowSeconds() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return true;
}

}  // namespace

Running::Running(const RunDir& dir, const std::string& program, const Launch& run)
    : dir_(dir), errFile_(dir.path("stderr." + program + "." + std::to_string(nowSeconds()))) {
  prctl(PR_SET_CHILD_SUBREAPER, 1);  // orphaned companions come back to us
  const std::string keys = "keys." + program + ".txt";
  if (!run.keys.empty()) dir.write(keys, run.keys);
  const std::string exe = run.exe.empty() ? dir.path(program) : run.exe;
  startSeconds_ = nowSeconds();
  pid_ = fork();
  if (pid_ == 0) {
    setpgid(0, 0);
    if (chdir(dir.dir().c_str()) != 0) _exit(126);
    // Values inherited from the shell that started the tests would change the run. They are
    // cleared before run.env is applied, so a test can still set any of them.
    for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY", "KX_CONSOLE_FD", "KX_KEYS", "KX_SOUNDLOG",
                          "KX_CRASH_AFTER_WRITES", "KX_PACK_CRASH", "KX_UNPACK_CRASH",
                          "KX_CLOCK_START", "KX_DATE", "KX_CHILD_GRACE_MS"})
      unsetenv(v);
    setenv("KX_VIDEO", "none", 1);
    setenv("KX_CLOCK", "virtual", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("KX_SEED", std::to_string(run.seed).c_str(), 1);
    setenv("KX_SNAPDIR", dir.dir().c_str(), 1);
    if (!run.keys.empty()) setenv("KX_KEYS", dir.path(keys).c_str(), 1);
    // putenv keeps the pointer it is given, hence the copy, which lives until execv replaces the
    // process.
    for (const std::string& e : run.env) putenv(strdup(e.c_str()));
    if (std::FILE* f = std::fopen(errFile_.c_str(), "w")) dup2(fileno(f), 2);
    if (std::FILE* f = std::fopen("/dev/null", "w")) dup2(fileno(f), 1);
    std::vector<char*> argv{const_cast<char*>(exe.c_str())};
    for (const std::string& a : run.args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(exe.c_str(), argv.data());
    _exit(127);
  }
  // The child makes the same call. Whichever side runs first, the group exists before the
  // constructor returns, so a kill(-pid_) finds it.
  setpgid(pid_, pid_);
}

Running::~Running() {
  if (pid_ <= 0) return;
  // The negative pid names the whole group, so companions still in it go too, even when the
  // program itself has already ended.
  kill(-pid_, SIGKILL);
  if (!done_) waitpid(pid_, nullptr, 0);
  std::remove(errFile_.c_str());
}

// waitpid hands out a status only once, so it is stored and later calls answer from done_.
bool Running::reaped() {
  if (done_) return true;
  if (waitpid(pid_, &status_, WNOHANG) != pid_) return false;
  done_ = true;
  return true;
}

bool Running::waitForFile(const std::string& name, double seconds) const {
  return waitUntil([&] { return dir_.exists(name); }, seconds);
}

bool Running::stillRunsAfter(double seconds) {
  // Returns early when the program ends; the result is dropped because the last reaped() decides.
  waitUntil([&] { return reaped(); }, seconds);
  return !reaped();
}

Outcome Running::finish(double seconds) {
  Outcome o;
  if (!waitUntil([&] { return reaped(); }, seconds)) {
    o.timedOut = true;
    kill(-pid_, SIGKILL);
    // May block: SIGKILL cannot be caught, so the end is near. The status is collected here but
    // not reported, since a timed-out outcome keeps its default exit status and signal.
    waitpid(pid_, &status_, 0);
    done_ = true;
  }
  o.seconds = nowSeconds() - startSeconds_;
  if (!o.timedOut && WIFEXITED(status_)) o.exitStatus = WEXITSTATUS(status_);
  if (!o.timedOut && WIFSIGNALED(status_)) o.signal = WTERMSIG(status_);
  std::ifstream f(errFile_, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  o.stderrText = ss.str();
  return o;
}

std::vector<pid_t> Running::children() const {
  std::ifstream f("/proc/" + std::to_string(pid_) + "/task/" + std::to_string(pid_) + "/children");
  std::vector<pid_t> pids;
  for (long p; f >> p;) pids.push_back(pid_t(p));
  return pids;
}

int awaitOrphan(pid_t pid, double seconds) {
  int status = 0;
  // While the pid still has its own parent, waitpid fails and the polling just goes on until the
  // process is handed to us.
  if (!waitUntil([&] { return waitpid(pid, &status, WNOHANG) == pid; }, seconds)) {
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return -1;
  }
  // A companion ended by SIGTERM (15) gives 143.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

void packSettings(const RunDir& dir, const std::string& handOff) {
  dir.write("KXMENU.TMP", handOff);
  Launch pack;
  pack.args = {"/ 592031"};
  Outcome o = runProgram(dir, "kxhelp", pack);
  if (o.exitStatus != 0) throw std::runtime_error("kxhelp / 592031: " + describe(o));
  dir.remove("KXMENU.TMP");
}

float savedField(const RunDir& dir, int n) {
  std::string error;
  if (!settingsDecode(dir, error)) return NAN;
  kx::TextIn in;
  in.openText(dir.read("KXMENU.TMP"));
  dir.remove("KXMENU.TMP");
  float v = NAN;
  // Reads from the start and keeps the last value: for text beginning 14,0,0,1,1,2,5,3 and n = 8
  // the result is 3.
  for (int i = 1; i <= n; ++i) v = in.readNumber();
  return v;
}

}  // namespace robust
