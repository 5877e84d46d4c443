// Child programs. "KXHELP.EXE / 592031" runs the program kxhelp from the
// folder of the running executable (never PATH, never a shell) with the tail
// "/ 592031" as its one argument, handing it the console as descriptor 3
// (KX_CONSOLE_FD=3). The parent waits; with a window it keeps showing the
// shared visible page at 70 frames a second, feeds window keys into the
// shared keyboard and mixes the child's sound events meanwhile.
#include <dirent.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "console_runtime.h"
#include "console_state.h"
#include "platform.h"

extern char** environ;

namespace kx {
namespace {

constexpr int kChildConsoleFd = 3;

std::string lower(std::string s) {
  for (char& c : s)
    if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
  return s;
}

std::string exeFolder() {
  char buf[4096];
  ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return ".";
  std::string path(buf, size_t(n));
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? "." : (slash == 0 ? "/" : path.substr(0, slash));
}

std::vector<std::string> childEnvironment() {
  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e)
    if (std::strncmp(*e, "KX_CONSOLE_FD=", 14) != 0) env.emplace_back(*e);
  if (rt::consoleFd() >= 0) env.push_back("KX_CONSOLE_FD=" + std::to_string(kChildConsoleFd));
  return env;
}

int exitCode(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return 1;
}

// Waits for the child; a parent with a window keeps the console alive.
int waitChild(pid_t pid) {
  int status = 0;
  if (!rt::windowOpen()) {
    while (waitpid(pid, &status, 0) < 0)
      if (errno != EINTR) return 1;
    return exitCode(status);
  }
  int64_t next = rt::monotonicNs();
  for (;;) {
    pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) return exitCode(status);
    if (r < 0 && errno != EINTR) return 1;
    rt::windowPump();
    rt::windowPresent(false);
    rt::soundDrain();
    next += rt::kFrameNs;
    int64_t now = rt::monotonicNs();
    if (next < now) next = now;
    rt::sleepUntilNs(next);
  }
}

}  // namespace

namespace rt {

void splitCommandLine(std::string_view line, std::string& program, std::string& tail) {
  size_t start = line.find_first_not_of(' ');
  if (start == std::string_view::npos) {
    program.clear();
    tail.clear();
    return;
  }
  line.remove_prefix(start);
  size_t end = line.find(' ');
  program = std::string(line.substr(0, end));
  if (end == std::string_view::npos) {
    tail.clear();
    return;
  }
  std::string_view rest = line.substr(end);
  size_t first = rest.find_first_not_of(' ');
  tail = first == std::string_view::npos ? std::string() : std::string(rest.substr(first));
}

std::string findProgram(const std::string& folder, const std::string& program) {
  if (program.empty() || program.find('/') != std::string::npos || program == "." || program == "..")
    return {};
  std::string want = lower(program);
  std::string bare = want;
  if (bare.size() > 4 && bare.compare(bare.size() - 4, 4, ".exe") == 0) bare.resize(bare.size() - 4);
  DIR* d = opendir(folder.c_str());
  if (!d) return {};
  std::vector<std::string> found[2];  // [0] without ".exe", [1] the name as written
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    std::string l = lower(name);
    int rank = l == bare ? 0 : (l == want ? 1 : -1);
    if (rank < 0) continue;
    std::string path = folder + "/" + name;
    struct stat st {};
    if (stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && access(path.c_str(), X_OK) == 0)
      found[rank].push_back(name);
  }
  closedir(d);
  for (auto& names : found) {
    if (names.empty()) continue;
    std::sort(names.begin(), names.end());
    return names.front();
  }
  return {};
}

}  // namespace rt

int runChild(const std::string& commandLine) {
  std::string program, tail;
  rt::splitCommandLine(commandLine, program, tail);
  std::string folder = exeFolder();
  std::string file = rt::findProgram(folder, program);
  if (file.empty()) runtimeError(53, program);
  std::string path = folder + "/" + file;

  std::vector<std::string> env = childEnvironment();
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::vector<char*> argv{path.data()};
  if (!tail.empty()) argv.push_back(tail.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (rt::consoleFd() >= 0) {
    // dup2 onto another number clears close-on-exec on the copy only.
    posix_spawn_file_actions_adddup2(&actions, rt::consoleFd(), kChildConsoleFd);
    posix_spawn_file_actions_addclosefrom_np(&actions, kChildConsoleFd + 1);
  }
  std::fflush(stdout);
  std::fflush(stderr);
  pid_t pid = 0;
  int err = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (err != 0) runtimeError(53, program);

  int code = waitChild(pid);
  int abort = con().abortStatus;
  if (abort != 0) rt::endRun(abort);  // a waitfor timeout or bad script ends the whole run
  return code;
}

}  // namespace kx
