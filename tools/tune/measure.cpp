// The measurements of measure.h: the game's own code, driven pass by pass.
#include "tools/tune/measure.h"

#include <array>
#include <cstdio>
#include <cstdlib>

#include "platform/files.h"
#include "platform/platform.h"

namespace kxtune {

namespace {

GameState base;

}  // namespace

void keepAsBase() { base = g; }

bool printPath = false;
float humanBiasClass = 1;

// The point a drive is aimed at (the target itself is out of play).
float targetX = 0, targetY = 0;
bool trackTarget = false;
bool csv = false;

float segmentDistance(float ax, float ay, float bx, float by, float px, float py) {
  float vx = bx - ax, vy = by - ay, len2 = vx * vx + vy * vy;
  float t = len2 > 0 ? ((px - ax) * vx + (py - ay) * vy) / len2 : 0;
  t = std::clamp(t, 0.0f, 1.0f);
  return std::hypot(ax + t * vx - px, ay + t * vy - py);
}

namespace {

// Degrees between a step (dx, dy) and the unit direction (ux, uy).
float angleTo(float dx, float dy, float ux, float uy) {
  float d = std::hypot(dx, dy);
  float c = std::clamp((dx * ux + dy * uy) / d, -1.0f, 1.0f);
  return std::acos(c) * 180 / 3.14159265f;
}

// The angles of the path's steps against its line (ux, uy) and against
// straight up the rink, and the jump of the stopping pass.
void pathShape(const std::vector<float>& px, const std::vector<float>& py, float ux, float uy, Roll& r) {
  const size_t n = px.size();
  std::vector<float> along(n, 0);
  for (size_t i = 1; i < n; ++i) along[i] = along[i - 1] + std::hypot(px[i] - px[i - 1], py[i] - py[i - 1]);
  r.pathLength = along[n - 1];
  r.restJump = n > 1 ? std::hypot(px[n - 1] - px[n - 2], py[n - 1] - py[n - 2]) : 0;
  const float mark = 0.988f * r.pathLength;
  for (size_t i = 1; i < n; ++i) {
    float dx = px[i] - px[i - 1], dy = py[i] - py[i - 1];
    if (std::hypot(dx, dy) < 1e-4f) continue;
    float a = angleTo(dx, dy, ux, uy);
    r.widest = std::max(r.widest, a);
    r.backwards = std::max(r.backwards, angleTo(dx, dy, 0, -1));
    if (along[i - 1] <= mark && along[i] >= mark) r.nearRest = a;
  }
}

}  // namespace

// Main-loop passes of motion only, as the loop runs them, until all rests.
Roll roll(int b) {
  std::vector<float> px{g.objects[b].x}, py{g.objects[b].y}, ph{g.objects[b].heading};
  Roll r;
  for (int pass = 0; pass < 5000; ++pass) {
    g.anyMoving = anyObjectMoving();
    if (g.anyMoving == 0) break;
    motionPass();
    px.push_back(g.objects[b].x);
    py.push_back(g.objects[b].y);
    ph.push_back(g.objects[b].heading);
    if (trackTarget)
      r.nearest = std::min(r.nearest, segmentDistance(px[px.size() - 2], py[py.size() - 2], px.back(),
                                                      py.back(), targetX, targetY));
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
    r.share = r.swing / len;
    pathShape(px, py, cx / len, cy / len, r);
  }
  return r;
}

void sharpestPc() {
  g.set.pc_handicap = 0;
  g.set.accuracy_pc = 100;
  g.set.wind_now = 0;
  g.set.wind_limit = 0;
}

void drawsOnly() {
  g.set.pc_drive_jack_pct = 0;
  g.set.pc_remove_pct = 0;
  g.set.pc_point_gain_pct = 0;
}

// A quiet rink with the jack at (560, jy) taken out of play, the mat at
// matY, no wind, a green of speed 160.
void prepare(float jy, float matY, float pcSide) {
  g = base;
  g.showHelpPrompt = 0;
  g.set.grass_speed = 160;
  g.set.vs_pc = 1;
  g.set.pc_side = pcSide;
  g.set.tournament_mode = 0;
  g.demoMode = 0;
  sharpestPc();
  drawsOnly();
  g.set.accuracy_player = 100;
  g.set.bias_side1 = humanBiasClass;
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
    g.objects[0].x = 5000;  // aimed: now the jack leaves the rink altogether
    out = roll(1);
    return true;
  }
  return false;
}

float greenSpeed = 160;  // of the human deliveries
float humanMatY = 318;

Roll humanDelivery(float weight, float aim, float hand) {
  prepare(52, humanMatY, 4);
  g.objects[0].x = 5000;  // the jack off the rink: nothing to settle against
  g.grassSpeed = greenSpeed;
  g.aimAngle = aim;
  g.hand = hand;
  g.weight = weight;
  releaseBowl();
  return roll(1);
}

// One PC drive by bowl 1 at the point (560 + tx, ty), with the jack at
// (560, jy) out of play: the aim and weight of the drive formula, released
// as the PC releases. Returns the closest approach to the target.
Roll pcDrive(float jy, float matY, float tx, float ty) {
  prepare(jy, matY, 1);
  g.pcShotKind = 2;
  g.pcTarget = {tx, matY - ty, 0};
  g.pcShooting = 1;
  pcAim();
  releaseBowl();
  g.objects[0].x = 5000;
  targetX = 560 + tx;
  targetY = ty;
  trackTarget = true;
  Roll r = roll(1);
  trackTarget = false;
  return r;
}

// Drives at the jack over every jack length and mat, and at bowls lying
// round the jack on either side (which makes the PC drive with either hand).
DriveGrid driveGrid(int jackStep) {
  DriveGrid grid;
  const float offsets[] = {-20, -12, -6, -3, 0, 3, 6, 12, 20};
  for (float matY = 282; matY <= 328; matY += 4) {
    for (float jy = 36; jy <= 69; jy += static_cast<float>(jackStep)) {
      for (float tx : offsets) {
        for (float ty : {jy - 10, jy, jy + 12}) {
          if (tx == 0 && ty != jy) continue;
          Roll r = pcDrive(jy, matY, tx, ty);
          int h = g.objects[1].biasHand > 0 ? 0 : 1;
          if (csv)
            std::printf("drive,%.0f,%.0f,%.0f,%.0f,%.0f,%.3f,%.3f,%.3f\n", g.objects[1].biasHand, jy, matY,
                        tx, ty, r.nearest, r.x, r.y);
          grid.hand[h].add(r.nearest, 0, 0);
          grid.all.add(r.nearest, 0, 0);
          if (tx == 0) grid.jack.add(r.nearest, 0, 0);
        }
      }
    }
  }
  return grid;
}

float shareWithin(const Stats& s, float limit) {
  if (s.d.empty()) return 0;
  size_t n = static_cast<size_t>(std::count_if(s.d.begin(), s.d.end(), [&](float v) { return v <= limit; }));
  return 100.0f * static_cast<float>(n) / static_cast<float>(s.d.size());
}

float acrossAngle(float heading) {
  float h = std::fmod(heading, 360.0f);
  if (h < 0) h += 360;
  return std::fabs(h - 90 > 180 ? h - 450 : h - 90);
}

DrawGrid pcGrid(float behindPct, int jackStep, float jyLo, float jyHi) {
  DrawGrid grid;
  for (float matY = 282; matY <= 328; matY += 2) {
    for (float jy = jyLo; jy <= jyHi; jy += static_cast<float>(jackStep)) {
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

GreenSweep sweepGreen(float speed) {
  GreenSweep s;
  s.speed = speed;
  greenSpeed = speed;
  std::vector<float> ys;
  float firstDitch = 0;
  for (float w = 45; w <= 96.001f; w += 0.55f) {
    Roll r = humanDelivery(w, 101.222f, 1);
    ys.push_back(r.ditch ? -1 : r.y);
    if (r.ditch && firstDitch == 0) firstDitch = w;
  }
  greenSpeed = 160;
  s.onRink = (firstDitch == 0 ? 96 : firstDitch) - 45;
  s.allJacks = true;
  for (int jy = 36; jy <= 69; ++jy) {
    bool found = false;
    for (float y : ys) found = found || (y >= 0 && std::fabs(y - static_cast<float>(jy)) <= 3);
    s.allJacks = s.allJacks && found;
  }
  auto weightFor = [&](float jy) {
    for (size_t i = 0; i < ys.size(); ++i)
      if (ys[i] >= 0 && ys[i] <= jy) return 45 + 0.55f * static_cast<float>(i);
    return 0.0f;
  };
  s.lightest = weightFor(69);
  s.heaviest = weightFor(36);
  if (s.heaviest > s.lightest) s.perWeight = 33 / (s.heaviest - s.lightest);
  return s;
}

Pace paceOf(float speed) {
  Pace p;
  greenSpeed = speed;
  for (float w = 45; w <= 96.001f; w += 0.05f) {
    Roll r = humanDelivery(w, 101.222f, 1);
    if (!r.ditch && (p.weight == 0 || std::fabs(r.y - 52) < std::fabs(p.roll.y - 52))) {
      p.roll = r;
      p.weight = w;
    }
  }
  greenSpeed = 160;
  p.seconds = static_cast<float>(p.roll.passes) / 35;
  return p;
}

float drawWeight(float grass, float hand, float jy, float matY, Roll& out, float aim) {
  greenSpeed = grass;
  humanMatY = matY;
  float lo = 40, hi = 100;
  Roll r = humanDelivery(hi, aim, hand);
  if (!r.ditch && r.y > jy) hi = 0;
  for (int i = 0; i < 24 && hi > 0; ++i) {
    float mid = (lo + hi) / 2;
    r = humanDelivery(mid, aim, hand);
    if (r.ditch || r.y < jy)
      hi = mid;
    else
      lo = mid;
  }
  float w = hi > 0 ? (lo + hi) / 2 : 0;
  if (w > 0) out = humanDelivery(w, aim, hand);
  greenSpeed = 160;
  humanMatY = 318;
  return w;
}

WideSweep wideSweep(float grass) {
  WideSweep st;
  greenSpeed = grass;
  for (float aim = 64; aim <= 116; aim += 2)
    for (float hand : {1.0f, -1.0f})
      for (float w = 45; w <= 96; w += 3) {
        Roll r = humanDelivery(w, aim, hand);
        if (r.backwards > st.backwards) st.backwards = r.backwards, st.aim = hand * aim;
        if (!r.ditch) st.jump = std::max(st.jump, r.restJump);
      }
  greenSpeed = 160;
  return st;
}

ShapeRow shapeRow(float grass, float hand) {
  ShapeRow row;
  row.grass = grass;
  row.hand = hand;
  for (float jy = 24; jy <= 90; jy += 6) {
    Roll r;
    float w = drawWeight(grass, hand, jy, 318, r);
    if (w == 0 || w > 96 || std::fabs(r.y - jy) > 1) continue;
    ++row.jacks;
    if (jy == 54) {
      row.middle = r;
      row.weight = w;
      row.secondsMiddle = static_cast<float>(r.passes) / 35;
    }
    row.shareLo = std::min(row.shareLo, r.share);
    row.shareHi = std::max(row.shareHi, r.share);
    row.atLo = std::min(row.atLo, r.swingAt);
    row.atHi = std::max(row.atHi, r.swingAt);
    row.nearLo = std::min(row.nearLo, r.nearRest);
    row.nearHi = std::max(row.nearHi, r.nearRest);
    row.widestHi = std::max(row.widestHi, r.widest);
    row.backwardsHi = std::max(row.backwardsHi, r.backwards);
    row.jumpHi = std::max(row.jumpHi, r.restJump);
  }
  return row;
}

// ---- bowl scale: the drawn radius of a bowl (9.8 x the depth scale, in
// pixels) measured in rink units at each depth, against the 2.5 of the
// collision rules.

// ---- demo games: the PC plays both sides through the game's own turn
// control, and every pass is checked for objects lying inside each other.

float contactOf(int a, int b) { return (a == 0 || b == 0) ? 3.0f : 5.0f; }

// The phases of a main-loop pass that play the game: no keys (the second
// ticks by the pass count instead of the clock) and no frame.
void demoPass(long pass) {
  if (pass % 35 == 0) secondTick();
  turnPhase();
  motionPass();
  headPhase();
}

struct DriveWatch {
  int bowl = 0, target = 0;
  float tx = 0, ty = 0, nearest = 1e9, lastX = 0, lastY = 0;
  bool met = false;  // first contact seen
};

DemoStats demoRun(int ends, bool sharpest) {
  DemoStats st;
  g = base;
  g.showHelpPrompt = 0;
  g.demoMode = 1;
  if (sharpest) sharpestPc();
  startEnd();
  long pass = 0;
  for (int end = 0; end < ends; ++end) {
    std::vector<bool> seen(81, false);
    DriveWatch w;
    float delivered = g.lastDelivered;
    long start = pass;
    std::array<float, 9> px{}, py{};
    while (g.endOver == 0 && g.jackOut == 0 && pass - start < 60000) {
      for (int o = 0; o <= 8; ++o) {
        px[o] = g.objects[o].x;
        py[o] = g.objects[o].y;
      }
      demoPass(pass++);
      if (g.lastDelivered != delivered) {
        delivered = g.lastDelivered;
        ++st.deliveries;
        if (std::getenv("KX_TUNE_DEBUG"))
          std::fprintf(stderr, "end %d bowl %.0f kind %.2f weight %.2f aim %.2f hand %.0f target %.1f,%.1f wind %.2f/%.0f speed %.1f\n",
                       end, g.lastDelivered, g.pcShotKind, g.objects[idx(g.lastDelivered)].launchSpeed / g.speedScale,
                       g.objects[idx(g.lastDelivered)].heading, g.objects[idx(g.lastDelivered)].biasHand, g.pcTarget[0],
                       g.pcTarget[1], g.set.wind_now, g.set.wind_direction, g.objects[idx(g.lastDelivered)].speed);
        w = DriveWatch{};
        if (g.pcShotKind == 2) {
          // The object the drive was aimed at: the nearest to its aim point.
          float ax = 560 + g.pcTarget[0], ay = g.matY - g.pcTarget[1];
          int b = idx(g.lastDelivered);
          float best = 1e9;
          for (int o = 0; o <= 8; ++o) {
            if (o == b || g.objects[o].live == -1) continue;
            float d = std::hypot(g.objects[o].x - ax, g.objects[o].y - ay);
            if (d < best) best = d, w.target = o;
          }
          w.bowl = b;
          w.tx = g.objects[w.target].x;
          w.ty = g.objects[w.target].y;
          w.lastX = px[b];
          w.lastY = py[b];
        }
      }
      if (w.bowl != 0 && !w.met) {
        const RinkObject& d = g.objects[w.bowl];
        w.nearest = std::min(w.nearest, segmentDistance(w.lastX, w.lastY, d.x, d.y, w.tx, w.ty));
        w.lastX = d.x;
        w.lastY = d.y;
        if (g.pairMemory[w.bowl] != 0 || d.speed <= 0.1f) {
          w.met = true;
          int h = d.biasHand > 0 ? 0 : 1;
          bool struck = g.pairMemory[w.bowl] == 2 + w.target;
          bool blocked = g.pairMemory[w.bowl] != 0 && !struck && w.nearest > contactOf(w.bowl, w.target);
          // Striking the target is a hit, however the two were then parted.
          if (struck) w.nearest = std::min(w.nearest, contactOf(w.bowl, w.target));
          ++st.drives[h];
          if (w.nearest <= 5) ++st.within5[h];
          if (w.nearest <= 10) ++st.within10[h];
          if (blocked) {
            ++st.blocked;
          } else {
            ++st.clear;
            if (w.nearest <= 5) ++st.clear5;
            if (w.nearest <= 10) ++st.clear10;
          }
        }
      }
      // Deep inside each other during motion: a pass-through.
      for (int a = 0; a <= 8; ++a) {
        const RinkObject& A = g.objects[a];
        if (A.live != 1 || A.speed <= 0 || A.y >= 300) continue;
        for (int b = 0; b <= 8; ++b) {
          const RinkObject& B = g.objects[b];
          if (b == a || B.live != 1 || B.y >= 300) continue;
          // Against an object that kept still, the straight path of a slow
          // mover's pass counts too (a fast one may have been turned aside
          // within the pass); otherwise the two are compared where they ended.
          bool still = px[b] == B.x && py[b] == B.y;
          bool slow = std::hypot(A.x - px[a], A.y - py[a]) <= 1;
          float d = still && slow ? segmentDistance(px[a], py[a], A.x, A.y, B.x, B.y)
                                  : std::hypot(A.x - B.x, A.y - B.y);
          if (d < contactOf(a, b) - 0.5f && !seen[a * 9 + b] && !seen[b * 9 + a]) {
            seen[a * 9 + b] = true;
            ++st.passThroughs;
            if (std::getenv("KX_TUNE_DEBUG"))
              std::fprintf(stderr, "pass %ld: %d (%.2f,%.2f)->(%.2f,%.2f) v %.2f mem %.0f | %d (%.2f,%.2f) v %.2f mem %.0f live %.0f d %.2f\n",
                           pass, a, px[a], py[a], A.x, A.y, A.speed, g.pairMemory[a], b, B.x, B.y, B.speed,
                           g.pairMemory[b], B.live, d);
          }
        }
      }
    }
    if (pass - start >= 60000) ++st.stuckEnds;
    bool overlap = false;
    for (int a = 0; a <= 8; ++a)
      for (int b = a + 1; b <= 8; ++b) {
        const RinkObject& A = g.objects[a];
        const RinkObject& B = g.objects[b];
        if (A.live == -1 || B.live == -1) continue;
        float gap = std::hypot(A.x - B.x, A.y - B.y) - contactOf(a, b);
        st.closestRest = std::min(st.closestRest, gap);
        if (gap < -0.001f) {
          overlap = true;
          if (std::getenv("KX_TUNE_DEBUG"))
            std::fprintf(stderr, "end %d at rest: %d (%.2f,%.2f) live %.0f and %d (%.2f,%.2f) live %.0f gap %.2f\n",
                         end, a, A.x, A.y, A.live, b, B.x, B.y, B.live, gap);
        }
      }
    if (overlap) ++st.restOverlapEnds;
    if (std::getenv("KX_TUNE_DEBUG"))
      for (int b = 1; b <= 8; ++b)
        if (g.objects[b].live == 1 && g.objects[b].y > 120)
          std::fprintf(stderr, "end %d: bowl %d rests short at (%.1f, %.1f), mat %.0f\n", end, b,
                       g.objects[b].x, g.objects[b].y, g.matY);
    ++st.ends;
    startEnd();
  }
  return st;
}

// ---- a scripted human against the PC.

EndsVersus versusEnds(int ends, bool sharpest) {
  EndsVersus st;
  g = base;
  g.showHelpPrompt = 0;
  g.demoMode = 0;
  g.set.vs_pc = 1;
  g.set.tournament_mode = 0;
  g.doubleEnd = 0;  // no change of ends: the scene stays
  if (sharpest) sharpestPc();
  startEnd();
  long pass = 0;
  float hand = 1;
  float endWeight = 0;  // the human's draw weight of this end
  while (st.ends < ends && pass < 60000L * ends) {
    const float pcSide = g.set.pc_side, humanSide = other(pcSide);
    const RinkObject& next = g.objects[idx(g.nextBowl)];
    if (g.anyMoving == 0 && g.scoreDue == 0 && g.idleSeconds >= 2 && g.nextBowl <= 8 &&
        next.colour == humanSide && g.endOver == 0 && g.jackOut == 0) {
      if (endWeight == 0) {
        GameState keep = g;
        Roll r;
        float w = drawWeight(keep.grassSpeed, 1, keep.objects[0].y, keep.matY, r, base.aimAngle);
        g = keep;
        endWeight = w > 0 ? w : 67;
      }
      g.aimAngle = base.aimAngle;
      g.hand = hand;
      hand = -hand;
      g.weight = endWeight;
      g.pcShooting = 0;
      releaseBowl();
    }
    demoPass(pass++);
    if (g.endOver == 1 || g.jackOut == 1) {
      if (g.endOver == 1) {
        ++st.ends;
        if (g.endShots[idx(humanSide)] > 0) ++st.human;
        if (g.endShots[idx(pcSide)] > 0) ++st.pc;
        if (std::getenv("KX_TUNE_DEBUG")) {
          float nh = 99, np = 99;
          for (int b = 1; b <= 8; ++b) {
            const RinkObject& o = g.objects[b];
            float d = std::hypot(o.x - g.objects[0].x, o.y - g.objects[0].y);
            if (o.colour == humanSide) nh = std::min(nh, d); else np = std::min(np, d);
          }
          std::fprintf(stderr, "end %d grass %.0f jack %.1f,%.1f human %.2f pc %.2f\n", st.ends, g.grassSpeed, g.objects[0].x, g.objects[0].y, nh, np);
        }
      }
      g.gameTotal[1] = g.gameTotal[4] = 0;
      g.gameOver = 0;
      endWeight = 0;
      startEnd();
    }
  }
  return st;
}

}  // namespace kxtune

// ---- the scripted drawer against the PC: the human's side bowls every bowl
// as a draw at the jack, on the PC's draw line with the weight read from
// trial bowls on the green, no scatter and no allowance for the wind,
// released with the player's accuracy.

namespace kxtune {

namespace {

// Where the next bowl comes to rest with the aim, weight and hand of g on
// the rink as it is, with nothing else on it (a trial bowl, perfectly
// released); the game is left as it was.
void trialRest(float& x, float& y) {
  GameState keep = g;
  int b = idx(g.nextBowl);
  for (int o = 0; o <= 8; ++o) {
    if (o == b) continue;
    g.objects[o].x = 5000;
    g.objects[o].speed = 0;
    g.objects[o].live = 0;
  }
  g.set.accuracy_player = 100;
  g.pcShooting = 0;
  releaseBowl();
  roll(b);
  x = g.objects[b].x;
  y = g.objects[b].y;
  g = keep;
}

// A good player's draw past the jack rather than short of it: to rest
// this many units beyond it (the PC's formula rests so at grass 160).
constexpr float kDrawerPast = 2.5f;

// The drawer's aim, hand and weight for a draw at the jack as it lies now:
// the PC's draw line, and the weight read from trial bowls on this green
// as a good player reads the pace (a roll grows as the square of the
// weight), to rest kDrawerPast beyond the jack.
void drawerAim() {
  const RinkObject& jack = g.objects[0];
  g.sideBalance = 0;
  for (int o = 0; o <= 8; ++o) {
    const RinkObject& obj = g.objects[o];
    if (obj.y >= g.matY) continue;
    if (obj.x > jack.x) g.sideBalance += 1;
    if (obj.x < jack.x) g.sideBalance -= 1;
  }
  const float behind = g.set.pc_behind_pct;
  g.set.pc_behind_pct = 100;
  g.pcShotKind = 0;
  g.pcTarget = {jack.x - kCentreLineX, g.matY - jack.y - 13 * g.jackInDitch, 0};
  pcAim();
  g.set.pc_behind_pct = behind;
  const float sx = g.centreX + g.hand * 0.4f * (g.aimAngle - 90), sy = g.matY - 16;
  const float want = std::hypot(jack.x - sx, jack.y + 13 * g.jackInDitch - sy) + kDrawerPast;
  const float aim = g.aimAngle, hand = g.hand;
  float w = g.weight;
  for (int trial = 0; trial < 3; ++trial) {
    g.weight = w;
    g.aimAngle = aim;
    g.hand = hand;
    float rx = 0, ry = 0;
    trialRest(rx, ry);
    float got = std::hypot(rx - sx, ry - sy);
    if (got < 1) break;
    w = w * std::sqrt(want / got);
  }
  g.weight = w;
  g.aimAngle = aim;
  g.hand = hand;
}

void drawerShot() {
  drawerAim();
  g.pcShooting = 0;
  releaseBowl();
  g.playStarted = 1;
}

bool drawerToBowl() {
  return g.anyMoving == 0 && g.scoreDue == 0 && g.nextBowl <= 8 && g.gameOver == 0 &&
         g.jackOut == 0 && g.idleSeconds >= 4 && g.objects[idx(g.nextBowl)].colour != g.set.pc_side;
}

// The next end. Double ends without the scene: the other side bowls first.
void nextEnd() {
  g.redBowlsFirst = flip(g.redBowlsFirst);
  assignSides();
  startEnd();
}

}  // namespace

VersusStats versusRun(int games, const PcPreset* preset) {
  VersusStats st;
  g = base;
  g.showHelpPrompt = 0;
  g.demoMode = 0;
  g.demoInEnd = 0;
  g.doubleEnd = 0;  // nextEnd() swaps who bowls first; no scene to reload
  g.set.vs_pc = 1;
  g.set.tournament_mode = 0;
  if (preset) applyPcPreset(*preset, g.set);
  else sharpestPc();
  resetGame();
  long pass = 0, endStart = 0;
  while (st.games < games) {
    g.resultSent = 1;  // no rating: kxmenu is never started
    if (pass % 35 == 0) secondTick();
    if (drawerToBowl()) drawerShot();
    turnPhase();
    motionPass();
    headPhase();
    ++pass;
    const int pc = idx(g.set.pc_side), drawer = idx(other(g.set.pc_side));
    if (g.gameOver == 1) {
      ++st.games;
      if (g.gameTotal[drawer] > g.gameTotal[pc]) ++st.drawerWins;
      st.drawerShots += g.gameTotal[drawer];
      st.pcShots += g.gameTotal[pc];
      ++st.ends;
      resetGame();
      endStart = pass;
    } else if (g.endOver == 1 || g.jackOut == 1 || pass - endStart > 60000) {
      if (pass - endStart > 60000) ++st.stuckEnds;
      if (g.endOver == 1) ++st.ends;
      nextEnd();
      endStart = pass;
    }
  }
  return st;
}

}  // namespace kxtune

namespace kxtune {

DrawerStats drawerDraws(float grass) {
  DrawerStats st;
  for (float matY = 282; matY <= 328; matY += 8)
    for (float jy = 36; jy <= 69; jy += 3)
      for (float hand : {1.0f, -1.0f}) {
        prepare(jy, matY, 4);
        g.grassSpeed = grass;
        drawerAim();
        g.hand = hand;
        g.pcShooting = 0;
        releaseBowl();
        g.objects[0].x = 5000;
        Roll r = roll(1);
        float dx = r.x - 560, dy = r.y - jy;
        st.all.add(std::sqrt(dx * dx + dy * dy), jy - r.y, dx * hand);
      }
  return st;
}

}  // namespace kxtune
