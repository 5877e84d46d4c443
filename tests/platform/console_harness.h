// Helpers of the console runtime's tests: running kxprobe in a fresh folder
// with a chosen environment, and reading the files it leaves.
#pragma once

#include <fcntl.h>
#include <png.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace kxtest {

inline std::string readText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

inline void writeText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

inline std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

// A temporary folder, removed with everything in it.
struct TempDir {
  std::string path;
  TempDir() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "kxcon-XXXXXX").string();
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    path = mkdtemp(buf.data());
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path, ec);
  }
  std::string operator/(const std::string& name) const { return path + "/" + name; }
};

struct ProbeRun {
  int status = -1;  // exit status; -1 when killed for taking too long
  std::string out;
  std::string err;
};

// Runs `program` with `args` in `dir`. The environment is the test's own
// without any KX_ variable, plus `env` (an empty value removes a variable).
inline ProbeRun runIn(const std::string& dir, const std::string& program,
                 const std::vector<std::string>& args,
                 const std::map<std::string, std::string>& env, int timeoutSeconds = 120) {
  std::vector<std::string> envs;
  for (char** e = environ; *e; ++e) {
    std::string kv = *e;
    std::string key = kv.substr(0, kv.find('='));
    if (key.rfind("KX_", 0) == 0 || env.count(key)) continue;
    envs.push_back(kv);
  }
  for (const auto& [k, v] : env)
    if (!v.empty()) envs.push_back(k + "=" + v);
  std::vector<char*> envp;
  for (auto& s : envs) envp.push_back(s.data());
  envp.push_back(nullptr);
  std::vector<std::string> argStore{program};
  argStore.insert(argStore.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& s : argStore) argv.push_back(s.data());
  argv.push_back(nullptr);
  std::string outPath = dir + "/.stdout", errPath = dir + "/.stderr";

  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    int o = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int e = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int in = open("/dev/null", O_RDONLY);
    dup2(in, 0);
    dup2(o, 1);
    dup2(e, 2);
    setpgid(0, 0);
    execve(program.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  ProbeRun r;
  int status = 0;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
  for (;;) {
    pid_t w = waitpid(pid, &status, WNOHANG);
    if (w == pid) {
      r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      break;
    }
    if (std::chrono::steady_clock::now() > deadline) {
      kill(-pid, SIGKILL);
      waitpid(pid, &status, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  r.out = readText(outPath);
  r.err = readText(errPath);
  return r;
}

// A PNG as it is stored: indices and PLTE for palette images, RGB triples
// otherwise.
struct Png {
  int w = 0;
  int h = 0;
  int colourType = -1;
  int bitDepth = 0;
  std::vector<uint8_t> data;        // w*h indices, or w*h*3 RGB
  std::vector<uint32_t> palette;    // 0xRRGGBB
  uint32_t rgb(int x, int y) const {
    size_t i = size_t(y) * size_t(w) + size_t(x);
    if (colourType == PNG_COLOR_TYPE_PALETTE) return palette.at(data[i]);
    return uint32_t(data[3 * i]) << 16 | uint32_t(data[3 * i + 1]) << 8 | data[3 * i + 2];
  }
};

inline bool readPng(const std::string& path, Png& out) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return false;
  }
  png_init_io(png, f);
  png_read_info(png, info);
  out.w = int(png_get_image_width(png, info));
  out.h = int(png_get_image_height(png, info));
  out.colourType = png_get_color_type(png, info);
  out.bitDepth = png_get_bit_depth(png, info);
  if (out.colourType == PNG_COLOR_TYPE_PALETTE) {
    png_colorp plte = nullptr;
    int n = 0;
    png_get_PLTE(png, info, &plte, &n);
    for (int i = 0; i < n; ++i)
      out.palette.push_back(uint32_t(plte[i].red) << 16 | uint32_t(plte[i].green) << 8 | plte[i].blue);
  }
  size_t rowBytes = png_get_rowbytes(png, info);
  out.data.assign(rowBytes * size_t(out.h), 0);
  std::vector<png_bytep> rows(static_cast<size_t>(out.h));
  for (int y = 0; y < out.h; ++y) rows[size_t(y)] = out.data.data() + size_t(y) * rowBytes;
  png_read_image(png, rows.data());
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  return true;
}

}  // namespace kxtest
