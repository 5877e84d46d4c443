// One pass of the main loop without its key poll and pacing: the motion step
// of bowls 1-8 and the jack, their plan marks, and the frame of the 3-D view,
// at speed level 33 (window 104, band 19) with all eight bowls in play.
#include <benchmark/benchmark.h>

#include <array>

#include "tests/game/fixture.h"

namespace {

struct Start {
  std::array<RinkObject, 15> objects;
  std::array<float, 10> drawOrder;
};

kx::Block stripOf(int w, int h, int attr) {
  kx::Block b;
  b.w = w;
  b.h = h;
  b.px.assign(static_cast<size_t>(w) * h, static_cast<uint8_t>(attr));
  return b;
}

// A head half built: four bowls at rest round the jack, two still rolling
// into it, one running up the green and one just off the mat.
Start setUpHead() {
  kxtest::freshGame();
  for (int p : {1, 0}) {
    kx::screen(p, 0);
    kx::cls();
  }
  g.set.auto_speed_set = 33;
  applySpeedLevel();
  g.speedReadoutAge = 8;
  g.set.scenery_mode = 1;
  applySeasonPalette();
  g.bankStrip = stripOf(471, 28, 2);
  g.edgeStrip = stripOf(471, 6, 13);
  g.backdropColour = 3;
  g.playDirection = 1;
  g.matY = 318;
  kx::fillBox(475, 0, 639, 349, 3);

  RinkObject& jack = g.objects[0];
  jack = RinkObject{};
  jack.colour = 15;
  jack.x = jack.drawnX = jack.prevDrawnX = 560;
  jack.y = jack.drawnY = jack.prevDrawnY = 50;
  jack.live = 1;
  jack.heading = jack.prevHeading = 90;
  const float launch = g.speedScale * 60;
  struct Bowl {
    float x, y, heading, speedShare;
  } bowls[8] = {{548, 58, 80, 0},     {571, 44, 95, 0},   {556, 70, 120, 0},  {583, 62, 60, 0},
                {540, 90, 70, 0.1f},  {575, 120, 100, 0.15f}, {552, 210, 85, 0.5f}, {562, 300, 92, 0.95f}};
  for (int b = 1; b <= 8; ++b) {
    RinkObject& o = g.objects[b];
    o = RinkObject{};
    o.biased = 1;
    o.colour = b % 2 ? 4 : 1;
    o.x = o.drawnX = o.prevDrawnX = bowls[b - 1].x;
    o.y = o.drawnY = o.prevDrawnY = bowls[b - 1].y;
    o.heading = o.prevHeading = bowls[b - 1].heading;
    o.launchSpeed = launch;
    o.speed = launch * bowls[b - 1].speedShare;
    o.biasHand = b % 3 ? 1 : -1;
    o.live = 1;
  }
  g.nextBowl = 10;
  g.lastDelivered = 8;
  for (int i = 0; i <= 9; ++i) g.drawOrder[i] = static_cast<float>(i);
  return {g.objects, g.drawOrder};
}

void BM_MainLoopPass(benchmark::State& state) {
  const Start start = setUpHead();
  for (auto _ : state) {
    g.objects = start.objects;
    g.drawOrder = start.drawOrder;
    g.anyMoving = 1;
    motionPass();
    renderFrame();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_MainLoopPass)->Unit(benchmark::kMicrosecond);

void BM_RenderFrame(benchmark::State& state) {
  setUpHead();
  g.anyMoving = 1;
  for (auto _ : state) {
    renderFrame();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_RenderFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
