// `kxbowls --replay FILE` and `kxbowls --verify FILE`: a recorded game run
// again, on the virtual clock, in a scratch copy of the game folder (never
// the player's own): the shipped files from beside the program, the
// player's files as the replay carries them. The game runs there as a
// program of its own with KX_REPLAY naming the replay, and says at its end
// how the run went; this program then says what the game came to.
//
// A replay is outside input: it names only the player's own files, from a
// fixed list, so nothing in it can make the game write outside the scratch
// folder.
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/console/console_runtime.h"
#include "platform/console/host.h"
#include "platform/files.h"

#ifndef KX_VERSION
#define KX_VERSION "0"
#endif

extern char** environ;

namespace kx {
namespace {

std::string gProgram = "kxbowls";

[[noreturn]] void fail(const std::string& what, int status = 2) {
  std::fprintf(stderr, "%s: %s\n", gProgram.c_str(), what.c_str());
  std::exit(status);
}

std::string shown(std::string_view s) {
  std::string out;
  for (char c : s.substr(0, 200)) out += uint8_t(c) < 32 || c == 127 ? '?' : c;
  return out;
}

// The replay's text; a folder, a device or a file larger than any replay
// is refused.
bool readReplay(const std::string& path, std::string& text, std::string& why) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    why = std::strerror(errno);
    return false;
  }
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    why = "not a regular file";
    return false;
  }
  if (size_t(st.st_size) > rt::kMaxReplayBytes) {
    ::close(fd);
    why = "larger than any replay";
    return false;
  }
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.append(buf, size_t(n));
    if (text.size() > rt::kMaxReplayBytes) break;
  }
  ::close(fd);
  return true;
}

bool readWhole(const std::string& path, std::string& out) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  char buf[65536];
  ssize_t n = 0;
  while ((n = ::read(fd, buf, sizeof buf)) > 0) out.append(buf, size_t(n));
  ::close(fd);
  return n == 0;
}

// The shipped data beside the program, without the programs themselves
// (they run from where they are) and without any file of the player's.
bool copyShipped(const std::string& from, const std::string& to, std::string& why) {
  DIR* d = ::opendir(from.c_str());
  if (!d) {
    why = "cannot read " + from;
    return false;
  }
  bool ok = true;
  while (dirent* e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name[0] == '.' || rt::replayFileNameAllowed(name)) continue;
    struct stat st;
    const std::string src = from + "/" + name;
    if (::lstat(src.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || (st.st_mode & 0111)) continue;
    std::string bytes;
    if (!readWhole(src, bytes) || !saveFile(to + "/" + name, bytes, false)) {
      why = "cannot copy " + name;
      ok = false;
      break;
    }
  }
  ::closedir(d);
  return ok;
}

int removeEntry(const char* path, const struct stat*, int, struct FTW*) { return ::remove(path); }
void removeTree(const std::string& path) {
  nftw(path.c_str(), removeEntry, 16, FTW_DEPTH | FTW_PHYS);
}

std::string absolute(const std::string& cwd, const std::string& path) {
  return path.empty() || path[0] == '/' ? path : cwd + "/" + path;
}

std::vector<std::string> replayEnvironment(const rt::ReplayFile& r, bool verify, const std::string& cwd,
                                           const std::string& root) {
  static const char* const kDropped[] = {"KX_KEYS=",        "KX_SEED=",         "KX_CLOCK=",
                                         "KX_CLOCK_START=", "KX_DATE=",         "KX_CONSOLE_FD=",
                                         "KX_FRAME_FD=",    "KX_REPLAY=",       "KX_REPLAY_RESULT=",
                                         "KX_RECORD=",      "KX_REPLAY_FOLDER="};
  std::vector<std::string> env;
  for (char** e = environ; e && *e; ++e) {
    std::string v = *e;
    bool drop = false;
    for (const char* d : kDropped) drop = drop || v.rfind(d, 0) == 0;
    if (verify && v.rfind("KX_VIDEO=", 0) == 0) drop = true;
    // The scratch folder is the replay's current folder: the player's
    // relative paths still mean what they meant where the player is.
    for (const char* p : {"KX_SNAPDIR=", "KX_SOUNDLOG="})
      if (v.rfind(p, 0) == 0) v = p + absolute(cwd, v.substr(std::strlen(p)));
    if (!drop) env.push_back(v);
  }
  env.push_back("KX_CLOCK=virtual");
  env.push_back("KX_SEED=" + std::to_string(r.seed));
  env.push_back("KX_DATE=" + r.date);
  env.push_back("KX_CLOCK_START=" + r.clockStart);
  env.push_back("KX_REPLAY=" + root + "/replay.kxr");
  env.push_back("KX_REPLAY_RESULT=" + root + "/result");
  if (verify) env.push_back("KX_VIDEO=none");
  return env;
}

int runGame(const std::string& exe, const std::string& edition, const std::string& folder,
            std::vector<std::string>& env) {
  std::vector<char*> envp;
  for (std::string& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string name = edition;
  char* argv[] = {name.data(), nullptr};
  std::fflush(stdout);
  std::fflush(stderr);
  pid_t pid = fork();
  if (pid < 0) fail("cannot start the replay: " + std::string(std::strerror(errno)));
  if (pid == 0) {
    if (chdir(folder.c_str()) != 0) _exit(127);
    execve(exe.c_str(), argv, envp.data());
    _exit(127);
  }
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  return 128 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

// What the game came to, from its notes: "FRAME end S1 S4", "FRAME game
// WINNER S1 S4", "FRAME rating R".
std::string outcome(const std::vector<std::string>& notes) {
  int ends = 0;
  std::string score = "0-0", winner, rating;
  for (const std::string& n : notes) {
    char what[16] = {}, who[16] = {};
    float a = 0, b = 0;
    long long frame = 0;
    if (std::sscanf(n.c_str(), "%lld %15s", &frame, what) != 2) continue;
    if (std::strcmp(what, "end") == 0 && std::sscanf(n.c_str(), "%lld end %f %f", &frame, &a, &b) == 3) {
      ++ends;
      score = std::to_string(int(a)) + "-" + std::to_string(int(b));
    } else if (std::strcmp(what, "game") == 0 &&
               std::sscanf(n.c_str(), "%lld game %15s %f %f", &frame, who, &a, &b) == 4) {
      winner = who;
      score = std::to_string(int(a)) + "-" + std::to_string(int(b));
    } else if (std::strcmp(what, "rating") == 0) {
      rating = n.substr(n.find("rating") + 7);
    }
  }
  std::string t = "score " + score + ", " + std::to_string(ends) +
                  (ends == 1 ? " end played" : " ends played");
  t += winner.empty() ? ", the game not over" : winner == "drawn" ? ", a drawn game" : ", won by " + winner;
  t += rating.empty() ? ", no tournament rating" : ", tournament rating " + shown(rating);
  return t;
}

}  // namespace

namespace host {

bool recordsReplays() { return true; }

[[noreturn]] void replayCommand(int argc, char** argv) {
  {
    std::string self = argv[0] ? argv[0] : "kxbowls";
    gProgram = self.substr(self.rfind('/') == std::string::npos ? 0 : self.rfind('/') + 1);
  }
  const bool verify = std::strcmp(argv[1], "--verify") == 0;
  if (argc != 3 || !argv[2] || !*argv[2]) fail(std::string("usage: ") + gProgram + " " + argv[1] + " FILE");
  const std::string path = argv[2];
  std::string text, why;
  if (!readReplay(path, text, why)) fail(shown(path) + ": cannot be read (" + why + ")");
  rt::ReplayFile r;
  if (!rt::parseReplay(text, r, why)) fail(shown(path) + ": not a replay this game can run (" + why + ")");
  if (r.version != KX_VERSION)
    fail(shown(path) + ": made by version " + shown(r.version) + ", this is " KX_VERSION
         ": its game cannot be replayed exactly");
  if (!r.unreadable.empty())
    fail(shown(path) + ": the player's " + shown(r.unreadable.front()) +
         " could not be read when it was recorded: its game cannot be replayed exactly");
  const std::string folder = rt::programFolder();
  const std::string exe = rt::findProgram(folder, r.edition);
  if (exe.empty()) fail(shown(path) + ": a game of " + r.edition + ", which is not here");

  char cwdBuf[4096];
  const std::string cwd = getcwd(cwdBuf, sizeof cwdBuf) ? cwdBuf : ".";
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp == '/' ? tmp : "/tmp") + "/kx-replay-XXXXXX";
  if (!mkdtemp(pattern.data())) fail("cannot make a scratch folder: " + std::string(std::strerror(errno)));
  const std::string root = pattern;
  // KX_REPLAY_FOLDER keeps the replayed game's folder for a look at its
  // files; it must be new.
  const char* keep = std::getenv("KX_REPLAY_FOLDER");
  const std::string game = keep && *keep ? absolute(cwd, keep) : root + "/game";
  auto cleanUp = [&] {
    removeTree(root);
  };
  if (::mkdir(game.c_str(), 0700) != 0) {
    cleanUp();
    fail("cannot make the replay's folder " + shown(game) + ": " + std::strerror(errno));
  }
  bool ok = copyShipped(folder, game, why);
  for (const auto& [name, bytes] : r.files)
    if (ok && !saveFile(game + "/" + name, bytes, false)) {
      why = "cannot write " + name;
      ok = false;
    }
  if (ok && !saveFile(root + "/replay.kxr", text, false)) {
    why = "cannot keep the replay";
    ok = false;
  }
  if (!ok) {
    cleanUp();
    fail("cannot set up the replay: " + why);
  }

  std::vector<std::string> env = replayEnvironment(r, verify, cwd, root);
  const int status = runGame(folder + "/" + exe, r.edition, game, env);

  std::string result;
  readWhole(root + "/result", result);
  std::vector<std::string> notes;
  std::string clean, frames = "?";
  size_t pos = 0;
  while (pos < result.size()) {
    size_t nl = result.find('\n', pos);
    if (nl == std::string::npos) nl = result.size();
    std::string line = result.substr(pos, nl - pos);
    pos = nl + 1;
    if (line.rfind("note ", 0) == 0) notes.push_back(line.substr(5));
    else if (line == "clean") clean = "clean";
    else if (line.rfind("why ", 0) == 0) clean = line.substr(4);
    else if (line.rfind("frames ", 0) == 0) frames = line.substr(7);
  }
  if (result.empty()) clean = "the replayed game ended without a word (status " + std::to_string(status) + ")";
  if (!keep || !*keep) removeTree(game);
  cleanUp();

  const std::string who = r.player.empty() ? "" : " (" + shown(r.player) + ")";
  std::printf("%s %s %s%s: %s\n", r.edition.c_str(), r.date.c_str(), r.clockStart.c_str(), who.c_str(),
              outcome(notes).c_str());
  if (clean == "clean") {
    std::printf("the replay ran clean to its end (frame %s)\n", frames.c_str());
    std::exit(0);
  }
  std::printf("the replay did not run clean: %s\n", shown(clean).c_str());
  std::exit(1);
}

}  // namespace host
}  // namespace kx
