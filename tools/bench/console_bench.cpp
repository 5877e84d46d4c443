// What one game frame costs the console: the 3-D view's drawing (clear the
// view, a hundred small ellipses, save and restore the view twice), turning a
// page into pixels, scaling the picture for the window, the window's real
// presentation on an X server, a snapshot and the key script's text check.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "platform/console/console_runtime.h"
#include "platform/console_state.h"
#include "platform/platform.h"
#include "platform/linux/scaler.h"

namespace {

void BM_GameFrameDrawing(benchmark::State& state) {
  kx::consoleStartHeadless();
  kx::screen(0, 1);
  kx::Block view;
  for (auto _ : state) {
    kx::fillBox(0, 14, 470, 262, 2);
    for (int i = 0; i < 100; ++i)
      kx::circle(float(20 + (i * 37) % 430), float(30 + (i * 53) % 220), float(3 + i % 8),
                 i % 16, 0.95f + 0.001f * float(i % 100));
    for (int k = 0; k < 2; ++k) {
      kx::getBlock(0, 14, 470, 262, view);
      kx::putBlock(0, 14, view);
    }
    benchmark::DoNotOptimize(kx::con().pixels[0][100][100]);
  }
}
BENCHMARK(BM_GameFrameDrawing);

void BM_PageToArgb(benchmark::State& state) {
  kx::consoleStartHeadless();
  for (int i = 0; i < 100; ++i) kx::circle(320, 175, float(i * 3), i % 16, 1.0f);
  std::vector<uint32_t> argb(size_t(kx::kScreenW) * kx::kScreenH);
  for (auto _ : state) {
    kx::rt::pageToArgb(&kx::con().pixels[0][0][0], kx::con().palette, argb.data());
    benchmark::DoNotOptimize(argb.data());
  }
}
BENCHMARK(BM_PageToArgb);

// The whole picture scaled on the CPU into a window of the given size
// (the picture its largest 4:3 rectangle): what a page that changed
// everywhere costs before it is sent.
void BM_ScaleWholePicture(benchmark::State& state) {
  kx::consoleStartHeadless();
  for (int i = 0; i < 100; ++i) kx::circle(320, 175, float(i * 3), i % 16, 1.0f);
  const int w = int(state.range(0)), h = int(state.range(1));
  kx::rt::Scaler s;
  kx::rt::scalerSetup(s, w, h, state.range(2) ? kx::rt::ScaleMode::Nearest : kx::rt::ScaleMode::Sharp);
  std::vector<uint32_t> out(size_t(w) * size_t(h));
  uint32_t rgb[16];
  for (int i = 0; i < 16; ++i) rgb[i] = kx::rt::egaRgb(kx::con().palette[i]);
  for (auto _ : state) {
    kx::rt::scaleRows(s, &kx::con().pixels[0][0][0], rgb, out.data(), w, 0, s.view.h - 1);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_ScaleWholePicture)
    ->ArgNames({"w", "h", "nearest"})
    ->Args({960, 720, 0})
    ->Args({960, 720, 1})
    ->Args({1280, 960, 0})
    ->Args({1920, 1440, 0})
    ->Unit(benchmark::kMicrosecond);

// The real presentation path: the game's window (960x720) on an X server,
// Xvfb started here when no DISPLAY is set. The time is this program's
// CPU: finding the changed rows, scaling them and handing them to X.
bool windowUp() {
  static int up = -1;
  if (up >= 0) return up == 1;
  up = 0;
  if (!std::getenv("DISPLAY") && access("/usr/bin/Xvfb", X_OK) == 0) {
    int fds[2];
    if (pipe(fds) == 0) {
      pid_t pid = fork();
      if (pid == 0) {
        close(fds[0]);
        int null = open("/dev/null", O_RDWR);
        dup2(null, 0);
        dup2(null, 1);
        dup2(null, 2);
        std::string fd = std::to_string(fds[1]);
        execl("/usr/bin/Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen",
              "0", "1280x1024x24", static_cast<char*>(nullptr));
        _exit(127);
      }
      close(fds[1]);
      std::string display;
      char c = 0;
      while (read(fds[0], &c, 1) == 1 && c != '\n') display += c;
      close(fds[0]);
      if (!display.empty()) setenv("DISPLAY", (":" + display).c_str(), 1);
    }
  }
  if (!std::getenv("DISPLAY")) return false;
  setenv("KX_VIDEO", "window", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  setenv("LIBGL_ALWAYS_SOFTWARE", "1", 1);
  static std::string config = std::string("/tmp/kxbench-config-") + std::to_string(getpid());
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);  // the default window, and nothing kept
  static char name[] = "kxbench";
  static char* argv[] = {name, nullptr};
  kx::consoleStart(1, argv);
  kx::screen(0, 0);
  up = kx::rt::windowOpen() ? 1 : 0;
  return up == 1;
}

void drawRings(int shift, int top, int bottom) {
  for (int y = top; y <= bottom; ++y)
    for (int x = 0; x < kx::kScreenW; ++x)
      kx::con().pixels[0][y][x] = uint8_t(((x + shift) / 7 + y / 5) % 16);
}

// range(0): the source rows that change each frame, from the top of the
// view: 350 the whole page, 249 the game's 3-D view, 0 nothing.
void BM_WindowPresent(benchmark::State& state) {
  if (!windowUp()) {
    state.SkipWithError("no display: set DISPLAY, or install Xvfb");
    return;
  }
  const int rows = int(state.range(0));
  int n = 0;
  drawRings(0, 0, kx::kScreenH - 1);
  kx::rt::windowPresent(true);
  for (auto _ : state) {
    ++n;
    if (rows > 0) drawRings(n, rows == kx::kScreenH ? 0 : 14, (rows == kx::kScreenH ? 0 : 14) + rows - 1);
    kx::rt::windowPresent(false);
  }
}
BENCHMARK(BM_WindowPresent)->ArgName("rows")->Arg(350)->Arg(249)->Arg(0)->Unit(benchmark::kMicrosecond);

void BM_ScriptTextCheck(benchmark::State& state) {
  kx::consoleStartHeadless();
  for (int r = 1; r <= 25; ++r) {
    kx::locate(r, 1);
    kx::print("SCORE 12  END 3  WIND 4.5  SPEED 14");
  }
  for (auto _ : state) {
    size_t hits = 0;
    for (int r = 1; r <= 25; ++r) hits += kx::rt::pageRowText(0, r).find("NEVER") != std::string::npos;
    benchmark::DoNotOptimize(hits);
  }
}
BENCHMARK(BM_ScriptTextCheck);

void BM_SnapshotEncode(benchmark::State& state) {
  kx::consoleStartHeadless();
  for (int i = 0; i < 100; ++i) kx::circle(320, 175, float(i * 3), i % 16, 1.0f);
  for (auto _ : state) {
    std::string a = kx::rt::indexedPng(&kx::con().pixels[0][0][0], kx::con().palette);
    std::string b = kx::rt::indexedPng(&kx::con().pixels[1][0][0], kx::con().palette);
    std::string t = kx::rt::snapshotText();
    benchmark::DoNotOptimize(a.size() + b.size() + t.size());
  }
}
BENCHMARK(BM_SnapshotEncode)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
