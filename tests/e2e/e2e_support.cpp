#include "tests/e2e/e2e_support.h"

#include <gtest/gtest.h>
#include <png.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/numform.h"

namespace e2e {

namespace fs = std::filesystem;

namespace {

const char* const kCompanions[] = {"kxdetail", "kxhelp", "kxloader", "kxmenu"};

std::string slurp(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

void spit(const std::string& path, const std::string& text) {
  std::ofstream f(path, std::ios::binary | std::ios::trunc);
  f << text;
}

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  std::string line;
  while (std::getline(in, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out.push_back(line);
  }
  return out;
}

std::string wrapper(const std::string& name) {
  return "#!/bin/sh\n"
         "if [ -f KXMENU.TMP ]; then t=yes; else t=no; fi\n"
         "echo \"" + name + " $* tmp=$t\" >> calls.log\n"
         "exec \"$(dirname \"$0\")/real/" + name + "\" \"$@\"\n";
}

// Runs `argv` in `dir` with the headless console; exit status, -1 if it
// had to be stopped.
int runIn(const std::string& dir, const std::vector<std::string>& argv,
          const std::vector<std::string>& env) {
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    unsetenv("KX_CONSOLE_FD");
    unsetenv("KX_KEYS");
    unsetenv("KX_SNAPDIR");
    unsetenv("KX_SOUNDLOG");
    setenv("KX_VIDEO", "none", 1);
    setenv("KX_CLOCK", "virtual", 1);
    for (const std::string& e : env) putenv(strdup(e.c_str()));
    std::string err = dir + "/stderr.txt";
    std::FILE* f = std::fopen(err.c_str(), "a");
    if (f) dup2(fileno(f), 2);
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
  }
  // A safety net against a hung run, far beyond any normal one.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(240);
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      ADD_FAILURE() << argv[0] << " did not end";
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

bool Snapshot::has(const std::string& text, int pageNo) const {
  for (const std::string& r : page[pageNo])
    if (r.find(text) != std::string::npos) return true;
  return false;
}

Session::Session(const std::string& tag) {
  char tmpl[256];
  std::snprintf(tmpl, sizeof tmpl, "/tmp/kx-e2e-%s-XXXXXX", tag.c_str());
  char* made = mkdtemp(tmpl);
  if (!made) throw std::runtime_error("mkdtemp");
  dir_ = made;
  for (const auto& e : fs::directory_iterator(KX_DIST))
    if (e.is_regular_file()) fs::copy_file(e.path(), dir_ + "/" + e.path().filename().string());
  fs::create_directory(dir_ + "/real");
  fs::create_directory(dir_ + "/snaps");
  for (const char* c : kCompanions) {
    std::string name = c;
    if (!exists(name)) continue;
    fs::rename(path(name), dir_ + "/real/" + name);
    write(name, wrapper(name));
    fs::permissions(path(name), fs::perms::owner_all, fs::perm_options::add);
  }
}

Session::~Session() {
  if (!testing::Test::HasFailure()) {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  } else {
    std::fprintf(stderr, "run folder kept: %s\n", dir_.c_str());
  }
}

int Session::play(const std::string& program, const std::string& script, int seed) {
  write("keys.txt", script);
  return runIn(dir_, {dir_ + "/" + program},
               {"KX_SEED=" + std::to_string(seed), "KX_KEYS=" + dir_ + "/keys.txt",
                "KX_SNAPDIR=" + dir_ + "/snaps", "KX_SOUNDLOG=" + dir_ + "/sound.log"});
}

int Session::runTool(const std::string& program, const std::string& tail) const {
  return runIn(dir_, {dir_ + "/real/" + program, tail}, {});
}

std::vector<std::string> Session::calls() const { return lines(read("calls.log")); }
void Session::clearCalls() const { std::remove(path("calls.log").c_str()); }

Snapshot Session::snap(const std::string& name) const {
  Snapshot s;
  std::vector<std::string> l = lines(read("snaps/" + name + ".txt"));
  if (l.size() < 54) {
    ADD_FAILURE() << "no snapshot " << name;
    s.page[0].assign(25, "");
    s.page[1].assign(25, "");
    return s;
  }
  std::sscanf(l[0].c_str(), "visible %d", &s.visible);
  for (int p = 0; p < 2; ++p)
    for (int r = 0; r < 25; ++r) s.page[p].push_back(l[3 + p * 26 + r]);
  return s;
}

std::string Session::soundLog() const { return read("sound.log"); }
std::string Session::stderrText() const { return read("stderr.txt"); }

std::vector<float> Session::savedSettings() const {
  std::remove(path("KXMENU.TMP").c_str());
  if (!exists("KXMENU.CFG")) return {};
  runTool("kxhelp", "/ 315867");
  std::string text = read("KXMENU.TMP");
  std::remove(path("KXMENU.TMP").c_str());
  std::vector<float> out;
  std::string item;
  for (char c : text + ",") {
    if (c == ',' || c == '\r' || c == '\n') {
      if (!item.empty()) out.push_back(kx::textToNum(item));
      item.clear();
    } else {
      item += c;
    }
  }
  return out;
}

std::string handOffText(const std::vector<float>& f) {
  std::string text;
  for (size_t i = 0; i < f.size(); ++i) {
    text += kx::writeForm(f[i]);
    text += (i == 10 || i + 1 == f.size()) ? "\r\n" : ",";
  }
  return text;
}

void Session::saveSettings(const std::vector<float>& fields) const {
  write("KXMENU.TMP", handOffText(fields));
  runTool("kxhelp", "/ 592031");
  std::remove(path("KXMENU.TMP").c_str());
}

std::vector<float> Session::shippedSettings() {
  std::vector<float> out;
  std::string text = slurp(std::string(KX_SOURCE_DIR) + "/data/default-settings.tmp");
  std::string item;
  for (char c : text + ",") {
    if (c == ',' || c == '\r' || c == '\n') {
      if (!item.empty()) out.push_back(kx::textToNum(item));
      item.clear();
    } else {
      item += c;
    }
  }
  return out;
}

void Session::replaceCompanion(const std::string& name, const std::string& body) const {
  write(name, "#!/bin/sh\n" + body);
  fs::permissions(path(name), fs::perms::owner_all, fs::perm_options::add);
}

void Session::removeCompanion(const std::string& name) const { std::remove(path(name).c_str()); }

bool Session::exists(const std::string& name) const { return fs::exists(path(name)); }
std::string Session::read(const std::string& name) const { return slurp(path(name)); }
void Session::write(const std::string& name, const std::string& text) const { spit(path(name), text); }

namespace {

// The setjmp stays in here, apart from the caller's fopen and fclose: a jump
// back past an fclose in the same function is what the compiler rightly
// warns of. What libpng fills lives in the caller's vectors.
bool readPngIndices(std::FILE* f, std::vector<unsigned char>& px, std::vector<png_bytep>& rows) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    return false;
  }
  png_init_io(png, f);
  png_read_info(png, info);
  png_set_packing(png);
  const size_t w = png_get_image_width(png, info);
  const size_t h = png_get_image_height(png, info);
  px.assign(w * h, 0);
  rows.resize(h);
  for (size_t y = 0; y < h; ++y) rows[y] = px.data() + y * w;
  png_read_image(png, rows.data());
  png_destroy_read_struct(&png, &info, nullptr);
  return true;
}

}  // namespace

std::vector<unsigned char> Session::pagePixels(const std::string& snapName, int page) const {
  std::vector<unsigned char> px;
  std::string file = path("snaps/" + snapName + "." + std::to_string(page) + ".png");
  // The pixel index is the attribute: read the raw indices, not colours.
  std::FILE* f = std::fopen(file.c_str(), "rb");
  if (!f) {
    ADD_FAILURE() << "cannot read " << file;
    return px;
  }
  std::vector<png_bytep> rows;
  const bool ok = readPngIndices(f, px, rows);
  std::fclose(f);
  if (!ok) {
    ADD_FAILURE() << "bad png " << file;
    return {};
  }
  return px;
}

}  // namespace e2e
