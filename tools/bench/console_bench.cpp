// What one game frame costs the console: the 3-D view's drawing (clear the
// view, a hundred small ellipses, save and restore the view twice), turning a
// page into window pixels, the window's whole presentation (SDL's dummy
// driver, software renderer), a snapshot and the key script's text check.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "platform/console_runtime.h"
#include "platform/platform.h"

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

// A changed page every frame: conversion, texture upload, 2x3 nearest
// scaling and the linear scaling into a 960x720 window.
void BM_WindowPresentDummyDriver(benchmark::State& state) {
  setenv("SDL_VIDEODRIVER", "dummy", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  setenv("KX_VIDEO", "window", 1);
  static char name[] = "kxbench";
  static char* argv[] = {name, nullptr};
  static bool started = false;
  if (!started) {
    kx::consoleStart(1, argv);
    started = true;
  }
  if (!kx::rt::windowOpen()) {
    state.SkipWithError("no window");
    return;
  }
  int n = 0;
  for (auto _ : state) {
    kx::pset(float(n % 640), float(n / 640 % 350), n % 16);
    ++n;
    kx::rt::windowPresent(true);
  }
}
BENCHMARK(BM_WindowPresentDummyDriver)->Unit(benchmark::kMicrosecond);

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
