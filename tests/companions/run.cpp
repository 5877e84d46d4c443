#include "tests/companions/run.h"

#include <png.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>

namespace kxtest {

namespace fs = std::filesystem;

namespace {
// Folders of this test run, removed at exit unless KX_KEEP_TEST_DIRS is set.
std::vector<std::string>& madeDirs() {
  static std::vector<std::string> dirs;
  return dirs;
}
void removeMadeDirs() {
  if (std::getenv("KX_KEEP_TEST_DIRS")) return;
  for (const std::string& d : madeDirs()) fs::remove_all(d);
}
}  // namespace

std::string freshDir() {
  char tmpl[] = "/tmp/kxcomp-test-XXXXXX";
  const char* made = mkdtemp(tmpl);
  if (!made) std::abort();
  if (madeDirs().empty()) std::atexit(removeMadeDirs);
  madeDirs().push_back(made);
  return made;
}

void writeFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), std::streamsize(bytes.size()));
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool exists(const std::string& path) { return fs::exists(path); }

void copyFromDist(const std::string& dir, const std::string& name) {
  fs::copy_file(std::string(KX_DIST) + "/" + name, dir + "/" + name,
                fs::copy_options::overwrite_existing);
}

int runProgram(const std::string& dir, const std::string& program,
               const std::vector<std::string>& args, const std::string& script,
               const std::vector<std::string>& extraEnv) {
  writeFile(dir + "/keys.txt", script);
  const std::string exe = std::string(KX_DIST) + "/" + program;
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(120);
    setenv("KX_VIDEO", "none", 1);
    setenv("KX_CLOCK", "virtual", 1);
    setenv("KX_SEED", "1", 1);
    setenv("KX_KEYS", (dir + "/keys.txt").c_str(), 1);
    setenv("KX_SNAPDIR", dir.c_str(), 1);
    unsetenv("KX_CLOCK_START");
    unsetenv("KX_SOUNDLOG");
    for (const std::string& e : extraEnv) putenv(strdup(e.c_str()));
    std::vector<char*> argv{const_cast<char*>(exe.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(exe.c_str(), argv.data());
    _exit(121);
  }
  // A hang guard, not a speed check: a run that never ends fails the test.
  for (int i = 0; i < 6000; ++i) {
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    usleep(10000);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return -1;
}

namespace {

// Splits UTF-8 text into its characters.
std::vector<std::string> chars(const std::string& s) {
  std::vector<std::string> out;
  for (size_t i = 0; i < s.size();) {
    const unsigned char b = static_cast<unsigned char>(s[i]);
    const size_t len = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : 4;
    out.push_back(s.substr(i, len));
    i += len;
  }
  return out;
}

}  // namespace

std::string Snapshot::cell(int page, int r, int c) const {
  const std::vector<std::string> cs = chars(row(page, r));
  return c >= 1 && size_t(c) <= cs.size() ? cs[size_t(c) - 1] : std::string();
}

bool Snapshot::pageHas(int page, const std::string& text) const {
  for (const std::string& r : rows[page])
    if (r.find(text) != std::string::npos) return true;
  return false;
}

Snapshot readSnapshot(const std::string& dir, const std::string& name) {
  Snapshot s;
  std::ifstream in(dir + "/" + name + ".txt");
  if (!in) return s;
  std::string word;
  in >> word >> s.visible >> word >> s.active >> word;
  for (int& p : s.palette) in >> p;
  std::string line;
  std::getline(in, line);
  for (int page = 0; page < 2; ++page) {
    std::getline(in, line);  // "page N"
    for (int r = 0; r < 25 && std::getline(in, line); ++r) s.rows[page].push_back(line);
  }
  s.ok = s.rows[0].size() == 25 && s.rows[1].size() == 25;
  return s;
}

namespace {

// The setjmp stays in here, apart from the caller's fopen and fclose: a jump
// back past an fclose in the same function is what the compiler rightly
// warns of. The rows libpng fills belong to the caller.
bool readIndexedPage(std::FILE* f, std::vector<png_bytep>& rows) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_init_io(png, f);
  png_read_info(png, info);
  if (png_get_color_type(png, info) != PNG_COLOR_TYPE_PALETTE || png_get_bit_depth(png, info) != 8 ||
      png_get_image_width(png, info) != 640 || png_get_image_height(png, info) != 350) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_read_image(png, rows.data());
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

}  // namespace

Pixels readPixels(const std::string& dir, const std::string& name, int page) {
  Pixels p;
  const std::string path = dir + "/" + name + "." + std::to_string(page) + ".png";
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return p;
  p.px.resize(640 * 350);
  std::vector<png_bytep> rows(350);
  for (int y = 0; y < 350; ++y) rows[size_t(y)] = p.px.data() + size_t(y) * 640;
  p.ok = readIndexedPage(f, rows);
  std::fclose(f);
  if (!p.ok) p.px.clear();
  return p;
}

std::vector<int> cellInk(const Pixels& p, int row, int col) {
  std::set<int> ink;
  for (int y = (row - 1) * 14; y < row * 14; ++y)
    for (int x = (col - 1) * 8; x < col * 8; ++x)
      if (p.at(x, y) != 0) ink.insert(p.at(x, y));
  return {ink.begin(), ink.end()};
}

}  // namespace kxtest
