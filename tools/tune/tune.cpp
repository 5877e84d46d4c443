// kxtune: the game's own delivery, motion and collision code, run without a
// window, to see whether the motion constants of KXBOWLS.INI suit the PC's
// aim formula, the human's weight meter and every green.
//
//   kxtune [--dir FOLDER] [--summary | --csv] [--step N] [--path W]
//          [--greens] [--pace] [--shape] [--wide] [--scale] [--demo ENDS] [--versus GAMES]
//          [--versus-ends ENDS] [--drawer] [--seed N] [NAME=VALUE ...]
//
// --summary prints two lines (a coarser grid, for trying many values),
// --csv one line per PC draw, PC drive and human weight, --step N takes every
// Nth jack length, --path W prints each pass of a human delivery of weight W
// (on the green --grass N, 160 unless given; --class N their bias class,
// 1 unless given),
// --greens the draw weights on every grass speed 50..250, --pace the seconds
// a draw to the middle jack length takes to rest on each, --shape the path's
// shape on every green with both hands (widest swing and where, the heading
// near rest and at any moment, the jump at rest), --wide the same for every
// aim the player can give, --scale the bowl's drawn radius in rink units by
// depth, --demo ENDS that many demo ends with the shipped settings and again
// with the PC at its sharpest (KX_TUNE_DEBUG=1 also prints every delivery,
// overlap and pass-through), --versus GAMES that many games against the PC at
// each skill level and at its sharpest by a scripted player who draws every
// bowl to the jack (its win rate falls from level to level), --drawer how
// near that player's draws rest on a quiet rink on each green, --versus-ends
// ENDS that many ends of a scripted human drawing to the jack against the PC
// as shipped and at its sharpest, --seed N the seed of the demo and versus games.
// FOLDER holds the KXBOWLS.INI and default-settings.tmp to read (default:
// the source tree's data/). NAME=VALUE replaces a value after reading, for
// trying values out: stepDivisor, biasBase, grassRamp, fixedDeceleration,
// speedScale, rinkN (bias curve entry N = 0..30).
//
// The PC part plays draws and drives with spread 0, accuracy 100 and no wind
// over every jack length 36..69 and every mat position 282..328 with each
// hand, and measures how far each draw finishes from the jack and how near
// each drive passes its target (the jack is taken off the rink for this, so
// a good draw is not knocked away). The human part delivers each weight
// 45..96 on a green of speed 160 with the PC's straight aim and prints where
// the bowl ends, how many passes it takes and where its path swings out
// furthest from the line between its start and its rest.
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "game/game.h"
#include "platform/files.h"
#include "platform/platform.h"
#include "tools/tune/measure.h"

namespace {

using namespace kxtune;

void printDrives(const DriveGrid& grid) {
  std::printf("PC drives: spread 0, accuracy 100, no wind; at the jack (y 36..69) and at bowls round it\n");
  std::printf("(nearest approach of the bowl's centre to the target point)\n");
  const char* names[] = {"forehand", "backhand", "both", "jack"};
  const Stats* sets[] = {&grid.hand[0], &grid.hand[1], &grid.all, &grid.jack};
  for (int i = 0; i < 4; ++i)
    std::printf("  %-9s n %4zu  within 5: %5.1f%%  within 10: %5.1f%%  median %5.2f  worst %5.2f\n", names[i],
                sets[i]->d.size(), shareWithin(*sets[i], 5), shareWithin(*sets[i], 10), sets[i]->pct(0.5f),
                sets[i]->worst());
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

void printGreens() {
  std::printf("Human deliveries on every green (forehand, aim 101.222, mat 318): the weight that first\n"
              "reaches the jack at y 69 and at y 36, the weight units that stay on the rink, and whether\n"
              "every jack length 36..69 has a weight resting within 3 units of it\n");
  std::printf("  grass  jack 69  jack 36  units/weight  on the rink  every jack\n");
  for (float speed = 50; speed <= 250; speed += 10) {
    GreenSweep s = sweepGreen(speed);
    std::printf("  %5.0f  %7.2f  %7.2f  %12.1f  %11.1f  %s\n", s.speed, s.lightest, s.heaviest, s.perWeight,
                s.onRink, s.allJacks ? "yes" : "NO");
  }
}

// A bowler reads a green's speed as the time a draw takes from the hand to
// rest: here to the middle jack length (y 52), at 35 passes a second.
void printPace() {
  std::printf("A draw to the jack at y 52 on every green (forehand, aim 101.222, mat 318):\n");
  std::printf("  grass  weight  rest y  passes  seconds\n");
  for (float speed = 50; speed <= 250; speed += 10) {
    const Pace p = paceOf(speed);
    std::printf("  %5.0f  %6.2f  %6.1f  %6d  %7.2f\n", speed, p.weight, p.roll.y, p.roll.passes,
                p.seconds);
  }
}

// The path's shape on every green, both hands: the middle jack's draw and
// the range over every jack length 24..90 (mat 318).
void printShape() {
  std::printf(
      "Human draws on every green (aim 101.222, mirrored for the backhand, mat 318), weighted to rest\n"
      "at each jack length 24..90: widest swing / length of the line, where along it, the heading\n"
      "across the line 1.2 %% of the path before rest, the largest heading across it at any moment,\n"
      "the largest heading off straight up the rink (over 90: back towards the mat), the largest\n"
      "jump of the stopping pass. Middle jack (y 54) first, then the range over every length.\n");
  std::printf(
      "  grass hand  weight secs | swing   at  1.2%% | swing range   at range   1.2%% range  widest  off-up  jump  "
      "jacks\n");
  for (float grass = 50; grass <= 250; grass += 10) {
    for (float hand : {1.0f, -1.0f}) {
      ShapeRow r = shapeRow(grass, hand);
      std::printf(
          "  %5.0f  %s  %6.2f %4.1f | %5.3f %4.2f %5.1f | %5.3f-%5.3f  %4.2f-%4.2f  %4.1f-%4.1f  %6.1f  %6.1f  %4.2f  "
          "%2d\n",
          grass, hand > 0 ? "fh" : "bh", r.weight, r.secondsMiddle, r.middle.share, r.middle.swingAt,
          r.middle.nearRest, r.shareLo, r.shareHi, r.atLo, r.atHi, r.nearLo, r.nearHi, r.widestHi, r.backwardsHi,
          r.jumpHi, r.jacks);
    }
  }
}

// Every aim the player can give (64..116), both hands, every green and
// weight: the largest heading off straight up the rink and the largest jump
// of a stopping pass.
void printWide() {
  std::printf("Human deliveries at every aim 64..116, both hands, weights 45..96, mat 318: the largest heading\n"
              "off straight up the rink (over 90: back towards the mat) and the largest jump at rest\n");
  std::printf("  grass  off-up  at aim  jump\n");
  for (float grass = 50; grass <= 250; grass += 20) {
    WideSweep w = wideSweep(grass);
    std::printf("  %5.0f  %6.1f  %6.0f  %4.2f\n", grass, w.backwards, w.aim, w.jump);
  }
}

void printScale() {
  std::printf("Bowl scale: drawn radius in rink units (pixels in brackets) by depth; the rules use 2.5\n");
  std::printf("  view        y 13        y 30        y 52       y 100       y 150       y 200       y 250       y 318\n");
  const char* names[] = {"mat", "half-way", "4x"};
  for (int v = 0; v <= 2; ++v) {
    g.viewMode = static_cast<float>(v);
    g.zoomShiftX = g.zoomShiftY = 0;
    std::printf("  %-8s", names[v]);
    for (float y : {13.0f, 30.0f, 52.0f, 100.0f, 150.0f, 200.0f, 250.0f, 318.0f}) {
      RinkObject a, b;
      a.x = 560;
      b.x = 561;
      a.y = b.y = y;
      float perUnit = project(b).sx - project(a).sx;
      float px = 9.8f * project(a).depthScale;
      std::printf("  %4.2f (%4.1f)", px / perUnit, px);
    }
    std::printf("\n");
  }
  g.viewMode = 0;
}

void printDemo(const char* title, const DemoStats& st) {
  int n = st.drives[0] + st.drives[1];
  auto pct = [](int a, int b) { return b ? 100.0 * a / b : 0.0; };
  std::printf("%s: %d ends, %d deliveries, %d drives (%d met another object first)\n", title, st.ends,
              st.deliveries, n, st.blocked);
  std::printf("  drives within 5: %.1f%% (forehand %.1f%%, backhand %.1f%%), within 10: %.1f%%; clear path: %.1f%% / %.1f%%\n",
              pct(st.within5[0] + st.within5[1], n), pct(st.within5[0], st.drives[0]),
              pct(st.within5[1], st.drives[1]), pct(st.within10[0] + st.within10[1], n),
              pct(st.clear5, st.clear), pct(st.clear10, st.clear));
  std::printf("  ends closing with objects inside each other: %d; pass-throughs: %d; ends never at rest: %d;\n"
              "  closest pair at rest: %+.3f units from touching\n",
              st.restOverlapEnds, st.passThroughs, st.stuckEnds, st.closestRest);
}

void printDrawer() {
  std::printf("The scripted drawer's draws on a quiet rink, a perfect release (jack 36..69, mats 282..328, both hands)\n");
  std::printf("  grass  median  90 %%  worst  mean past  mean out\n");
  for (float grass : {50.0f, 100.0f, 130.0f, 145.0f, 160.0f, 175.0f, 190.0f, 220.0f, 250.0f}) {
    DrawerStats st = drawerDraws(grass);
    std::printf("  %5.0f  %6.1f  %5.1f  %5.1f  %9.1f  %8.1f\n", grass, st.all.pct(0.5f), st.all.pct(0.9f),
                st.all.worst(), st.all.meanPast(), st.all.meanSide());
  }
}

void printVersus(int games) {
  std::printf(
      "A scripted player who draws every bowl to the jack (the PC's draw line, the weight read "
      "for the green,\n"
      "no scatter, no allowance for the wind, accuracy %.0f) against the PC, %d games to %.0f a "
      "level\n",
      g.set.accuracy_player, games, g.set.end_score);
  std::printf("  level          drawer wins  shots per end drawer / PC  ends  never at rest\n");
  auto line = [](const char* name, const VersusStats& st) {
    const float ends = st.ends ? static_cast<float>(st.ends) : 1;
    std::printf("  %-13s  %9.1f %%  %12.2f / %-12.2f %5d  %d\n", name, st.winRate(),
                st.drawerShots / ends, st.pcShots / ends, st.ends, st.stuckEnds);
    std::fflush(stdout);
  };
  for (const PcPreset& p : kPcPresets) line(p.name, versusRun(games, &p));
  line("sharpest", versusRun(games, nullptr));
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
  float pathWeight = 0;
  int step = 1;
  int demoEnds = 0;
  int versusGames = 0;
  int versusEndsCount = 0;
  bool drawer = false;
  bool greens = false;
  bool pace = false;
  bool scale = false;
  bool shape = false;
  bool wide = false;
  std::vector<std::string> overrides;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    if (a == "--dir" && i + 1 < argc) dir = argv[++i];
    else if (a == "--summary") summary = true;
    else if (a == "--csv") csv = true;
    else if (a == "--path" && i + 1 < argc) pathWeight = std::strtof(argv[++i], nullptr);
    else if (a == "--demo" && i + 1 < argc) demoEnds = std::max(1, std::atoi(argv[++i]));
    else if (a == "--versus" && i + 1 < argc) versusGames = std::max(1, std::atoi(argv[++i]));
    else if (a == "--greens") greens = true;
    else if (a == "--pace") pace = true;
    else if (a == "--drawer") drawer = true;
    else if (a == "--versus-ends" && i + 1 < argc) versusEndsCount = std::max(1, std::atoi(argv[++i]));
    else if (a == "--scale") scale = true;
    else if (a == "--shape") shape = true;
    else if (a == "--wide") wide = true;
    else if (a == "--class" && i + 1 < argc) humanBiasClass = std::strtof(argv[++i], nullptr);
    else if (a == "--grass" && i + 1 < argc) greenSpeed = std::strtof(argv[++i], nullptr);
    else if (a == "--seed" && i + 1 < argc) setenv("KX_SEED", argv[++i], 1);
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
  // The settings a first start reads.
  kx::TextIn in;
  if (!in.open("default-settings.tmp", true)) {
    std::fprintf(stderr, "kxtune: no default-settings.tmp in %s\n", dir.c_str());
    return 2;
  }
  for (int i = 1; i <= kHandOffFields; ++i) handOffField(g.set, i) = in.readNumber();
  keepAsBase();


  if (pathWeight > 0) {
    printPath = true;
    humanDelivery(pathWeight, 101.222f, 1);
    return 0;
  }
  if (scale) {
    printScale();
    return 0;
  }
  if (wide) {
    printWide();
    return 0;
  }
  if (shape) {
    printShape();
    return 0;
  }
  if (greens) {
    printGreens();
    return 0;
  }
  if (pace) {
    printPace();
    return 0;
  }
  if (drawer) {
    printDrawer();
    return 0;
  }
  if (versusGames > 0) {
    printVersus(versusGames);
    return 0;
  }
  if (versusEndsCount > 0) {
    for (bool sharpest : {false, true}) {
      EndsVersus v = versusEnds(versusEndsCount, sharpest);
      std::printf("A scripted human drawing to the jack against the PC, %s: %d ends, the human wins %d (%.1f%%), "
                  "the PC %d\n", sharpest ? "the PC at its sharpest" : "settings as shipped", v.ends, v.human,
                  v.ends ? 100.0 * v.human / v.ends : 0.0, v.pc);
    }
    return 0;
  }
  if (demoEnds > 0) {
    printDemo("Demo games, settings as shipped", demoRun(demoEnds, false));
    printDemo("Demo games, the PC at its sharpest (spread 0, accuracy 100, no wind)", demoRun(demoEnds, true));
    return 0;
  }
  if (summary) step = std::max(step, 3);
  DriveGrid drives = driveGrid(step);
  DrawGrid behind = pcGrid(100, step);
  DrawGrid shortGrid = pcGrid(0, step);
  if (csv) {
    pcGrid(100, step, 24, 200);
    pcGrid(0, step, 24, 200);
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
                "fh %.2f bh %.2f in %.0f | w67 y %.1f x %.1f passes %d swing %.1f at %.2f | w45 y %.1f\n",
                behind.all.pct(0.5f), behind.all.pct(0.9f), behind.all.worst(), behind.all.meanPast(),
                behind.all.meanSide(), shortGrid.all.pct(0.5f), shortGrid.all.pct(0.9f),
                shortGrid.all.worst(), shortGrid.all.meanPast(), behind.hand[0].worst(),
                behind.hand[1].worst(), behind.approach.pct(0.5f), h67.y, h67.x, h67.passes, h67.swing, h67.swingAt, h45.y);
    std::printf("drives within 5 %.1f%% within 10 %.1f%% median %.2f worst %.2f | fh %.1f%% bh %.1f%% jack %.1f%%\n",
                shareWithin(drives.all, 5), shareWithin(drives.all, 10), drives.all.pct(0.5f), drives.all.worst(),
                shareWithin(drives.hand[0], 5), shareWithin(drives.hand[1], 5), shareWithin(drives.jack, 5));
    return 0;
  }
  DrawGrid mixed = pcGrid(60, step);
  DrawGrid lengths[2] = {pcGrid(100, step, 24, 200), pcGrid(0, step, 24, 200)};

  std::printf("PC draws: spread 0, accuracy 100, no wind; jacks y 36..69, mats 282..328, bias medium\n");
  std::printf("(distance from the jack; past = beyond the jack, out = towards the hand's own side)\n");
  printGrid("draw to finish behind (ODDS OF PC BEHIND THE JACK 100)", behind);
  printGrid("draw to finish short (odds 0)", shortGrid);
  printGrid("the editor's suggested odds (60)", mixed);
  printGrid("every jack length the game allows (y 24..90, and knocked back to 200): behind", lengths[0]);
  printGrid("every jack length: short", lengths[1]);
  std::printf("\n");
  printDrives(drives);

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
