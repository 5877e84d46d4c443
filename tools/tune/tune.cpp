// kxtune: the game's own delivery and motion code, run without a window, to
// see whether the motion constants of KXBOWLS.INI suit the PC's aim formula
// and the human's weight meter.
//
//   kxtune [--dir FOLDER] [--summary | --csv] [--step N] [--path W]
//          [NAME=VALUE ...]
//
// --summary prints one line (a coarser grid, for trying many values),
// --csv one line per PC draw and per human weight, --step N takes every
// Nth jack length, --path W prints each pass of a human delivery of weight W.
// FOLDER holds the KXBOWLS.INI to read (default: the source tree's data/).
// NAME=VALUE replaces a value after reading, for trying values out:
// stepDivisor, biasBase, grassRamp, fixedDeceleration, speedScale, rinkN
// (bias curve entry N = 0..30).
//
// The PC part plays draws with spread 0, accuracy 100 and no wind over every
// jack length 36..69 and every mat position 282..328 with each hand, and
// measures how far each bowl finishes from the jack (the jack is taken off
// the rink for this, so a good draw is not knocked away). The human part
// delivers each weight 45..96 on a green of speed 160 with the PC's straight
// aim and prints where the bowl ends, how many passes it takes and where its
// path swings out furthest from the line between its start and its rest.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "game/game.h"
#include "platform/platform.h"

namespace {

GameState base;

// --path W: every pass of a human delivery at weight W (x, y, speed, heading).
float pathWeight = 0;
bool printPath = false;

struct Roll {
  float x = 0, y = 0;  // rest position
  int passes = 0;
  float swing = 0;     // largest distance of the path from its chord
  float swingAt = 0;   // where along the chord, 0 start .. 1 rest
  bool ditch = false;
  float heading = 0;   // at rest: how far the bowl has turned
  float approach = 0;  // heading 3 units before the rest position
};

// Main-loop passes of motion only, as the loop runs them, until all rests.
Roll roll(int b) {
  std::vector<float> px{g.objects[b].x}, py{g.objects[b].y}, ph{g.objects[b].heading};
  Roll r;
  for (int pass = 0; pass < 5000; ++pass) {
    g.anyMoving = 0;
    for (int o = 0; o <= 8; ++o)
      if (g.objects[o].speed > 0.1f) g.anyMoving = 1;
    if (g.anyMoving == 0) break;
    for (int o = 1; o <= 8; ++o) motionStep(o);
    motionStep(0);
    for (int o = 1; o <= 8; ++o) normaliseHeading(o);
    normaliseHeading(0);
    if (g.somethingStopped != 0) redrawAllMarks();
    px.push_back(g.objects[b].x);
    py.push_back(g.objects[b].y);
    ph.push_back(g.objects[b].heading);
    ++r.passes;
    if (printPath)
      std::printf("path,%d,%.3f,%.3f,%.3f,%.3f\n", r.passes, g.objects[b].x, g.objects[b].y,
                  g.objects[b].speed, g.objects[b].heading);
  }
  r.x = g.objects[b].x;
  r.y = g.objects[b].y;
  r.ditch = g.objects[b].live == 0;
  r.heading = g.objects[b].heading;
  // The last few units of a dying bowl hardly show; the angle at which it
  // comes in is read a little before it stops.
  float left = 0;
  r.approach = ph[0];
  for (size_t i = px.size() - 1; i > 0; --i) {
    left += std::hypot(px[i] - px[i - 1], py[i] - py[i - 1]);
    if (left >= 3) {
      r.approach = ph[i - 1];
      break;
    }
  }
  float cx = r.x - px[0], cy = r.y - py[0];
  float len = std::sqrt(cx * cx + cy * cy);
  if (len > 0) {
    for (size_t i = 0; i < px.size(); ++i) {
      float ax = px[i] - px[0], ay = py[i] - py[0];
      float off = std::fabs(ax * cy - ay * cx) / len;
      if (off > r.swing) {
        r.swing = off;
        r.swingAt = (ax * cx + ay * cy) / (len * len);
      }
    }
  }
  return r;
}

// A quiet rink with the jack at (560, jy) taken out of play, the mat at
// matY, no wind, a green of speed 160.
void prepare(float jy, float matY, float pcSide) {
  g = base;
  g.showHelpPrompt = 0;
  g.set.grass_speed = 160;
  g.set.wind_now = 0;
  g.set.wind_limit = 0;
  g.set.vs_pc = 1;
  g.set.pc_side = pcSide;
  g.set.tournament_mode = 0;
  g.demoMode = 0;
  g.set.pc_handicap = 0;
  g.set.accuracy_pc = 100;
  g.set.accuracy_player = 100;
  g.set.pc_drive_jack_pct = 0;
  g.set.pc_remove_pct = 0;
  g.set.pc_point_gain_pct = 0;
  g.set.bias_side1 = 1;
  g.set.bias_side2 = 1;
  startEnd();
  g.matY = matY;
  RinkObject& jack = g.objects[0];
  jack.x = 560;
  jack.y = jy;
  jack.speed = 0;
  jack.live = 0;
  g.grassSpeed = 160;
  g.anyMoving = 0;
  applyBiasClass();
}

// One PC draw by bowl 1 with the wanted hand (the other bowls, out of play
// beyond the ditch, tilt the side balance so that the hand is all but
// certain; an unwanted hand is simply played again).
bool pcDraw(float jy, float matY, float hand, float behindPct, Roll& out) {
  for (int attempt = 0; attempt < 50; ++attempt) {
    prepare(jy, matY, 1);
    g.set.pc_behind_pct = behindPct;
    for (int b = 2; b <= 8; ++b) {
      g.objects[b].x = hand < 0 ? 620.0f : 500.0f;
      g.objects[b].y = 5;
      g.objects[b].live = 0;
    }
    g.idleSeconds = 4;
    pcChooseShot();
    if (g.objects[1].biasHand != hand) continue;
    out = roll(1);
    return true;
  }
  return false;
}

Roll humanDelivery(float weight, float aim, float hand) {
  prepare(52, 318, 4);
  g.aimAngle = aim;
  g.hand = hand;
  g.weight = weight;
  releaseBowl();
  return roll(1);
}

struct Stats {
  std::vector<float> d;
  double lengthSum = 0;  // positive: past the jack
  double sideSum = 0;
  void add(float dist, float past, float side) {
    d.push_back(dist);
    lengthSum += past;
    sideSum += side;
  }
  float pct(float p) const {
    if (d.empty()) return 0;
    std::vector<float> s = d;
    std::sort(s.begin(), s.end());
    size_t i = static_cast<size_t>(std::ceil(p * static_cast<float>(s.size()))) - 1;
    return s[std::min(i, s.size() - 1)];
  }
  float worst() const { return d.empty() ? 0 : *std::max_element(d.begin(), d.end()); }
  float meanPast() const { return d.empty() ? 0 : static_cast<float>(lengthSum / d.size()); }
  float meanSide() const { return d.empty() ? 0 : static_cast<float>(sideSum / d.size()); }
};

struct DrawGrid {
  Stats hand[2];  // 0 forehand, 1 backhand
  Stats all;
  Stats swing;    // largest swing (units) of each path
  Stats swingAt;
  Stats passes;
  Stats across;   // angle to the straight line at rest, degrees
  Stats approach; // the same, 3 units before the rest position
};

float acrossAngle(float heading) {
  float h = std::fmod(heading, 360.0f);
  if (h < 0) h += 360;
  return std::fabs(h - 90 > 180 ? h - 450 : h - 90);
}

bool csv = false;

DrawGrid pcGrid(float behindPct, int jackStep) {
  DrawGrid grid;
  for (float matY = 282; matY <= 328; matY += 2) {
    for (float jy = 36; jy <= 69; jy += static_cast<float>(jackStep)) {
      for (int h = 0; h < 2; ++h) {
        float hand = h == 0 ? 1.0f : -1.0f;
        Roll r;
        if (!pcDraw(jy, matY, hand, behindPct, r)) continue;
        if (csv)
          std::printf("pc,%.0f,%.0f,%.0f,%.0f,%.3f,%.3f,%d,%.3f,%.3f,%.2f,%.2f\n", behindPct, hand, jy,
                      matY, r.x, r.y, r.passes, r.swing, r.swingAt, r.heading, r.approach);
        float dx = r.x - 560, dy = r.y - jy;
        float dist = std::sqrt(dx * dx + dy * dy);
        grid.hand[h].add(dist, jy - r.y, dx * hand);
        grid.all.add(dist, jy - r.y, dx * hand);
        grid.swing.add(r.swing, 0, 0);
        grid.swingAt.add(r.swingAt, 0, 0);
        grid.passes.add(static_cast<float>(r.passes), 0, 0);
        grid.across.add(acrossAngle(r.heading), 0, 0);
        grid.approach.add(acrossAngle(r.approach), 0, 0);
      }
    }
  }
  return grid;
}

void printStats(const char* label, const Stats& s) {
  std::printf("  %-9s n %4zu  median %5.2f  p90 %5.2f  worst %5.2f  mean past %+5.2f  mean out %+5.2f\n",
              label, s.d.size(), s.pct(0.5f), s.pct(0.9f), s.worst(), s.meanPast(), s.meanSide());
}

void printGrid(const char* title, const DrawGrid& grid) {
  std::printf("%s\n", title);
  printStats("forehand", grid.hand[0]);
  printStats("backhand", grid.hand[1]);
  printStats("both", grid.all);
  std::printf("  path: largest swing median %.1f (max %.1f), at %.0f%% of the way; passes median %.0f, %.0f..%.0f;\n"
              "        comes in at %.0f degrees across the line 3 units before rest (max %.0f), %.0f at rest\n",
              grid.swing.pct(0.5f), grid.swing.worst(), 100 * grid.swingAt.pct(0.5f),
              grid.passes.pct(0.5f), grid.passes.pct(0.0001f), grid.passes.worst(),
              grid.approach.pct(0.5f), grid.approach.worst(), grid.across.pct(0.5f));
}

bool applyOverride(const std::string& arg) {
  size_t eq = arg.find('=');
  if (eq == std::string::npos) return false;
  std::string name = arg.substr(0, eq);
  float v = std::strtof(arg.c_str() + eq + 1, nullptr);
  if (name == "stepDivisor") g.stepDivisor = v;
  else if (name == "biasBase") g.biasBase = v;
  else if (name == "grassRamp") g.grassRamp = v;
  else if (name == "fixedDeceleration") g.fixedDeceleration = v;
  else if (name == "speedScale") g.speedScale = v;
  else if (name.rfind("rink", 0) == 0) {
    int i = std::atoi(name.c_str() + 4);
    if (i < 0 || i > 30) return false;
    g.rinkTable[i] = v;
  } else {
    return false;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  std::string dir = std::string(KX_SOURCE_DIR) + "/data";
  bool summary = false;
  int step = 1;
  std::vector<std::string> overrides;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--dir" && i + 1 < argc) dir = argv[++i];
    else if (a == "--summary") summary = true;
    else if (a == "--csv") csv = true;
    else if (a == "--path" && i + 1 < argc) pathWeight = std::strtof(argv[++i], nullptr);
    else if (a == "--step" && i + 1 < argc) step = std::max(1, std::atoi(argv[++i]));
    else overrides.push_back(a);
  }
  kx::consoleStartHeadless();
  if (chdir(dir.c_str()) != 0) {
    std::fprintf(stderr, "kxtune: no folder %s\n", dir.c_str());
    return 2;
  }
  resetGameState();
  readDataFile();
  for (const std::string& o : overrides) {
    if (!applyOverride(o)) {
      std::fprintf(stderr, "kxtune: unknown setting %s\n", o.c_str());
      return 2;
    }
  }
  buildGrassFactorTable();
  buildHeadingAspect();
  kx::screen(0, 0);
  base = g;

  if (pathWeight > 0) {
    printPath = true;
    humanDelivery(pathWeight, 101.222f, 1);
    return 0;
  }
  if (summary) step = std::max(step, 3);
  DrawGrid behind = pcGrid(100, step);
  DrawGrid shortGrid = pcGrid(0, step);
  if (csv) {
    for (float w = 45; w <= 96; w += 1) {
      Roll r = humanDelivery(w, 101.222f, 1);
      std::printf("human,%.0f,%.3f,%.3f,%d,%.3f,%.3f,%d,%.2f,%.2f\n", w, r.x, r.y, r.passes, r.swing,
                  r.swingAt, r.ditch ? 1 : 0, r.heading, r.approach);
    }
    return 0;
  }
  if (summary) {
    Roll h67 = humanDelivery(67, 101.222f, 1);
    Roll h45 = humanDelivery(45, 101.222f, 1);
    std::printf("behind %.2f %.2f %.2f past %+.2f out %+.2f | short %.2f %.2f %.2f past %+.2f | "
                "fh %.2f bh %.2f | w67 y %.1f x %.1f passes %d swing %.1f at %.2f | w45 y %.1f\n",
                behind.all.pct(0.5f), behind.all.pct(0.9f), behind.all.worst(), behind.all.meanPast(),
                behind.all.meanSide(), shortGrid.all.pct(0.5f), shortGrid.all.pct(0.9f),
                shortGrid.all.worst(), shortGrid.all.meanPast(), behind.hand[0].worst(),
                behind.hand[1].worst(), h67.y, h67.x, h67.passes, h67.swing, h67.swingAt, h45.y);
    return 0;
  }
  DrawGrid mixed = pcGrid(60, step);

  std::printf("PC draws: spread 0, accuracy 100, no wind; jacks y 36..69, mats 282..328, bias medium\n");
  std::printf("(distance from the jack; past = beyond the jack, out = towards the hand's own side)\n");
  printGrid("draw to finish behind (ODDS OF PC BEHIND THE JACK 100)", behind);
  printGrid("draw to finish short (odds 0)", shortGrid);
  printGrid("the editor's suggested odds (60)", mixed);

  std::printf("\nHuman deliveries: green 160, forehand, aim 101.222, bias medium, mat 318 (start y 302)\n");
  std::printf("  weight  rest y  from mat  rest x  passes  seconds  swing  at    comes in at\n");
  for (float w = 45; w <= 96; w += 3) {
    Roll r = humanDelivery(w, 101.222f, 1);
    std::printf("  %6.0f  %6.1f  %8.1f  %6.1f  %6d  %7.1f  %5.1f  %3.0f%%  %5.0f%s\n", w, r.y, 318 - r.y, r.x,
                r.passes, r.passes / 35.0, r.swing, 100 * r.swingAt, acrossAngle(r.approach),
                r.ditch ? "  ditch" : "");
  }
  for (float w = 45; w <= 96; w += 0.5f) {
    Roll r = humanDelivery(w, 101.222f, 1);
    if (r.ditch) {
      std::printf("  lightest weight into the ditch: %.1f\n", w);
      break;
    }
  }
  return 0;
}
