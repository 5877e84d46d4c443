#include "tests/robustness/robust_support.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/files.h"

namespace robust {

namespace fs = std::filesystem;

namespace {

const char* const kCompanions[] = {"kxdetail", "kxhelp", "kxloader", "kxmenu"};

bool isProgram(const std::string& name) {
  for (const char* p : {"kxbowls", "kxlearn", "kxdetail", "kxhelp", "kxloader", "kxmenu"})
    if (name == p) return true;
  return false;
}

std::string slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

// Orphaned grandchildren of a killed run come back to us, so that the
// whole group can be waited for before its files are looked at.
void becomeSubreaper() {
  static bool done = [] { return prctl(PR_SET_CHILD_SUBREAPER, 1) == 0; }();
  (void)done;
}

// Reaps whatever is left of process group `pgid`.
void reapGroup(pid_t pgid) {
  int status = 0;
  for (;;) {
    pid_t r = waitpid(-pgid, &status, 0);
    if (r > 0) continue;
    if (r < 0 && errno == EINTR) continue;
    break;
  }
}

std::vector<std::string> splitItems(const std::string& line) {
  std::vector<std::string> items;
  std::string item;
  for (char c : line) {
    if (c == ',') {
      items.push_back(item);
      item.clear();
    } else {
      item += c;
    }
  }
  items.push_back(item);
  return items;
}

// A number in write form: digits with an optional sign, point and exponent.
bool isWriteFormNumber(const std::string& s) {
  if (s.empty()) return false;
  size_t i = 0;
  if (s[i] == '-') ++i;
  size_t digits = 0;
  while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++digits;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < s.size() && (s[i] == 'E' || s[i] == 'D')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    size_t exp = 0;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i, ++exp;
    if (exp == 0) return false;
  }
  return i == s.size();
}

std::vector<std::string> crlfLines(const std::string& bytes, bool& allCrlf) {
  std::vector<std::string> out;
  allCrlf = true;
  size_t pos = 0;
  while (pos < bytes.size()) {
    size_t lf = bytes.find('\n', pos);
    if (lf == std::string::npos) {
      allCrlf = false;
      out.push_back(bytes.substr(pos));
      break;
    }
    std::string line = bytes.substr(pos, lf - pos);
    if (line.empty() || line.back() != '\r') allCrlf = false;
    else line.pop_back();
    out.push_back(line);
    pos = lf + 1;
  }
  return out;
}

}  // namespace

std::vector<std::string> gameFiles() {
  std::vector<std::string> files;
  for (const auto& e : fs::directory_iterator(KX_DIST)) {
    std::string name = e.path().filename().string();
    if (e.is_regular_file() && name != "kxlearn") files.push_back(name);
  }
  return files;
}

std::vector<std::string> menuFiles() {
  return {"kxmenu", "kxhelp", "KXBOWLS.INI", "kx-world.txt", "KXPLAYER.ID", "KXMENU.CFG"};
}

RunDir::RunDir(const std::string& tag, const std::vector<std::string>& files) {
  char tmpl[256];
  std::snprintf(tmpl, sizeof tmpl, "/tmp/kx-robust-%s-XXXXXX", tag.c_str());
  char* made = mkdtemp(tmpl);
  if (!made) throw std::runtime_error("mkdtemp failed");
  dir_ = made;
  for (const std::string& name : files) {
    fs::path from = fs::path(KX_DIST) / name, to = fs::path(dir_) / name;
    std::error_code ec;
    if (isProgram(name)) fs::create_hard_link(from, to, ec);
    if (!isProgram(name) || ec) fs::copy_file(from, to, fs::copy_options::overwrite_existing);
  }
}

RunDir::~RunDir() {
  if (testing::Test::HasFailure() || std::getenv("KX_KEEP_TEST_DIRS")) {
    std::fprintf(stderr, "run folder kept: %s\n", dir_.c_str());
    return;
  }
  std::error_code ec;
  fs::remove_all(dir_, ec);
}

bool RunDir::exists(const std::string& name) const { return fs::exists(path(name)); }
std::string RunDir::read(const std::string& name) const { return slurp(path(name)); }

void RunDir::write(const std::string& name, const std::string& bytes) const {
  std::ofstream f(path(name), std::ios::binary | std::ios::trunc);
  f << bytes;
}

void RunDir::remove(const std::string& name) const { std::remove(path(name).c_str()); }

void RunDir::takeFrom(const RunDir& other, const std::string& name) const {
  if (other.exists(name)) fs::copy_file(other.path(name), path(name), fs::copy_options::overwrite_existing);
  else remove(name);
}

std::vector<std::string> RunDir::hiddenFiles() const {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir_)) {
    std::string name = e.path().filename().string();
    if (name[0] == '.') names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

void RunDir::wrapCompanions() const {
  fs::create_directory(path("real"));
  for (const char* c : kCompanions) {
    std::string name = c;
    if (!exists(name)) continue;
    fs::rename(path(name), path("real/" + name));
    write(name,
          "#!/bin/sh\n"
          "d=$(dirname \"$0\")\n"
          "unset KX_CRASH_AFTER_WRITES\n"
          "case \"" + name + " $1\" in\n"
          "  'kxhelp / 592031') [ -n \"$KX_PACK_CRASH\" ] && export KX_CRASH_AFTER_WRITES=$KX_PACK_CRASH ;;\n"
          "  'kxhelp / 315867') [ -n \"$KX_UNPACK_CRASH\" ] && export KX_CRASH_AFTER_WRITES=$KX_UNPACK_CRASH ;;\n"
          "esac\n"
          "\"$d/real/" + name + "\" \"$@\"\n"
          "s=$?\n"
          "echo \"" + name + " $1 $s\" >> \"$d/children.log\"\n"
          "exit $s\n");
    fs::permissions(path(name), fs::perms::owner_all, fs::perm_options::add);
  }
}

Outcome runProgram(const RunDir& dir, const std::string& program, const Launch& run) {
  becomeSubreaper();
  if (!run.keys.empty()) dir.write("keys.txt", run.keys);
  const std::string exe = run.exe.empty() ? dir.path(program) : run.exe;
  const std::string errFile = dir.path("stderr.run");
  std::remove(errFile.c_str());
  auto start = std::chrono::steady_clock::now();
  pid_t pid = fork();
  if (pid == 0) {
    setpgid(0, 0);
    if (chdir(dir.dir().c_str()) != 0) _exit(126);
    for (const char* v : {"DISPLAY", "WAYLAND_DISPLAY", "KX_CONSOLE_FD", "KX_KEYS", "KX_SOUNDLOG",
                          "KX_CRASH_AFTER_WRITES", "KX_PACK_CRASH", "KX_UNPACK_CRASH", "KX_CLOCK_START", "KX_DATE"})
      unsetenv(v);
    setenv("KX_VIDEO", "none", 1);
    setenv("KX_CLOCK", "virtual", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("KX_SEED", std::to_string(run.seed).c_str(), 1);
    setenv("KX_SNAPDIR", dir.dir().c_str(), 1);
    if (!run.keys.empty()) setenv("KX_KEYS", dir.path("keys.txt").c_str(), 1);
    for (const std::string& e : run.env) putenv(strdup(e.c_str()));
    if (std::FILE* f = std::fopen(errFile.c_str(), "w")) dup2(fileno(f), 2);
    if (std::FILE* f = std::fopen("/dev/null", "w")) dup2(fileno(f), 1);
    std::vector<char*> argv{const_cast<char*>(exe.c_str())};
    for (const std::string& a : run.args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(exe.c_str(), argv.data());
    _exit(127);
  }
  setpgid(pid, pid);  // also here, so that a kill cannot come before it

  Outcome o;
  int status = 0;
  if (run.killAfterMicros >= 0) {
    std::this_thread::sleep_until(start + std::chrono::microseconds(run.killAfterMicros));
    kill(-pid, SIGKILL);
    waitpid(pid, &status, 0);
  } else {
    auto deadline = start + std::chrono::duration<double>(run.timeLimitSeconds);
    for (;;) {
      pid_t r = waitpid(pid, &status, WNOHANG);
      if (r == pid) break;
      if (std::chrono::steady_clock::now() > deadline) {
        o.timedOut = true;
        kill(-pid, SIGKILL);
        waitpid(pid, &status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::microseconds(500));
    }
  }
  // Nothing of the run may still be at work on the files.
  kill(-pid, SIGKILL);
  reapGroup(pid);
  o.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (WIFEXITED(status)) o.exitStatus = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) o.signal = WTERMSIG(status);
  o.stderrText = slurp(errFile);
  std::remove(errFile.c_str());
  return o;
}

std::string describe(const Outcome& o) {
  std::string s;
  if (o.timedOut) s = "timed out";
  else if (o.signal) s = "killed by signal " + std::to_string(o.signal);
  else s = "exit status " + std::to_string(o.exitStatus);
  s += " after " + std::to_string(o.seconds) + " s";
  if (!o.stderrText.empty()) s += ", stderr: " + o.stderrText.substr(0, 2000);
  return s;
}

std::vector<std::string> snapshotRows(const RunDir& dir, const std::string& name) {
  std::vector<std::string> rows;
  if (!dir.exists(name + ".txt")) return rows;
  std::istringstream in(dir.read(name + ".txt"));
  for (std::string l; std::getline(in, l);) rows.push_back(l);
  return rows;
}

bool snapshotShows(const RunDir& dir, const std::string& name, const std::string& text) {
  for (const std::string& r : snapshotRows(dir, name))
    if (r.find(text) != std::string::npos) return true;
  return false;
}

bool checkHandOffText(const std::string& bytes, std::string& error) {
  bool crlf = false;
  std::vector<std::string> lines = crlfLines(bytes, crlf);
  if (lines.size() != 2 || !crlf) {
    error = "not two CR LF lines: [" + bytes + "]";
    return false;
  }
  const size_t counts[2] = {11, 22};
  for (int l = 0; l < 2; ++l) {
    std::vector<std::string> items = splitItems(lines[l]);
    if (items.size() != counts[l]) {
      error = "line " + std::to_string(l + 1) + " has " + std::to_string(items.size()) +
              " items: [" + lines[l] + "]";
      return false;
    }
    for (const std::string& it : items) {
      if (!isWriteFormNumber(it)) {
        error = "not a number: [" + it + "] in [" + lines[l] + "]";
        return false;
      }
    }
  }
  return true;
}

bool checkWorldText(const std::string& bytes, std::string& error) {
  kx::TextIn in;
  in.openText(bytes);
  for (int i = 0; i < 10; ++i) in.readLine();
  for (int e = 1; e <= 9; ++e) {
    in.readNumber();
    std::string name = in.readString();
    std::string country = in.readString();
    in.readNumber();
    if (in.pastEnd()) {
      error = "kx-world.txt ends before entry " + std::to_string(e);
      return false;
    }
  }
  return true;
}

bool checkPlayerText(const std::string& bytes, std::string& error) {
  kx::TextIn in;
  in.openText(bytes);
  in.readString();
  in.readString();
  if (in.pastEnd()) {
    error = "KXPLAYER.ID lacks a name or a country: [" + bytes + "]";
    return false;
  }
  return true;
}

bool settingsDecode(const RunDir& dir, std::string& error) {
  dir.remove("KXMENU.TMP");
  Launch unpack;
  unpack.args = {"/ 315867"};
  Outcome o = runProgram(dir, "kxhelp", unpack);
  if (o.timedOut || o.exitStatus != 0) {
    error = "kxhelp / 315867: " + describe(o);
    return false;
  }
  if (!dir.exists("KXMENU.TMP")) {
    error = "kxhelp / 315867 wrote no KXMENU.TMP";
    return false;
  }
  return checkHandOffText(dir.read("KXMENU.TMP"), error);
}

const char* const kWonHandOff =
    "14,0,0,1,1,0,4,21,10,.5,.5\r\n"
    "2,1,1,21,25,30,45,0,40,60,98,3,19,160,44,150,1,98,1,4,1,0\r\n";
const char* const kRateKeys =
    "waitfor Congratulations\nkey space\nwait 3\nkey enter\nwait 3\nkey enter\nwait 3\nkey space\n";

std::string plainHandOff() {
  return slurp(std::string(KX_SOURCE_DIR) + "/data/default-settings.tmp");
}

}  // namespace robust
