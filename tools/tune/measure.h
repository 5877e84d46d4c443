// Measurements of the game's own delivery, motion and collision code, run
// without a window: how near the PC's draws finish and its drives pass,
// how far each human weight carries on every green, and whether objects
// keep apart over whole demo games. Used by kxtune and by the tests that
// hold the tuned data to its figures.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include "game/game.h"
#include "menu/presets.h"

namespace kxtune {

struct Roll {
  float x = 0, y = 0;  // rest position
  int passes = 0;
  float swing = 0;     // largest distance of the path from its chord
  float swingAt = 0;   // where along the chord, 0 start .. 1 rest
  bool ditch = false;
  float heading = 0;   // at rest: how far the bowl has turned
  float approach = 0;  // heading 3 units before the rest position
  float nearest = 1e9;  // closest approach of the centre to the target point
  // The path's shape against its line (start to rest), from the positions
  // pass by pass, as a player sees it on the plan map:
  float share = 0;      // largest swing / the line's length
  float nearRest = 0;   // degrees across the line 1.2 % of the path before rest
  float widest = 0;     // the largest angle across the line at any moment
  float backwards = 0;  // the largest angle off straight up the rink (over 90: towards the mat)
  float restJump = 0;   // how far the stopping pass moved it
  float pathLength = 0;
};

// One row of the shape table: a human draw on one green with one hand,
// weighted to rest at each jack length; the middle jack's figures and the
// range over every length.
struct ShapeRow {
  float grass = 0, hand = 0;
  Roll middle;       // to the jack at y 54
  float weight = 0;  // of the middle draw
  float shareLo = 9, shareHi = 0, atLo = 9, atHi = 0, nearLo = 999, nearHi = 0;
  float widestHi = 0, backwardsHi = 0, jumpHi = 0, secondsMiddle = 0;
  int jacks = 0;  // jack lengths reached
};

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

struct DriveGrid {
  Stats hand[2];  // the nearest approach, 0 forehand, 1 backhand
  Stats all;
  Stats jack;     // drives at the jack alone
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

struct GreenSweep {
  float speed = 0;
  float lightest = 0, heaviest = 0;  // weights drawing to the jacks y 69 and 36
  float onRink = 0;                  // weight units that stay between mat and ditch
  float perWeight = 0;               // units a weight unit carries near the head
  bool allJacks = false;             // a draw within 3 units of every jack 36..69
};

struct DemoStats {
  int ends = 0, deliveries = 0, stuckEnds = 0;
  int drives[2] = {0, 0}, within5[2] = {0, 0}, within10[2] = {0, 0};
  int blocked = 0;          // drives that met another object first
  int clear = 0, clear5 = 0, clear10 = 0;
  int restOverlapEnds = 0;  // ends closing with two objects inside each other
  int passThroughs = 0;     // pairs seen deep inside each other during motion
  float closestRest = 99;   // smallest gap (centres minus contact) at rest
};

// The state every measurement starts from: the game as it stands when this
// is called (data file read, tables built, settings in place).
void keepAsBase();

// Every pass of the motion of bowl b until all rests; with trackTarget set,
// Roll::nearest is the closest approach to (targetX, targetY).
Roll roll(int b);
extern float targetX, targetY;
extern bool trackTarget;
extern bool csv;        // drive and draw grids print one line per shot
extern bool printPath;  // roll() prints every pass (x, y, speed, heading)

// The PC at its sharpest: no aiming spread, a perfect release and no wind,
// now or later. What is left to chance is its hand and whether a draw is
// weighted to stop short or behind.
void sharpestPc();
// The PC only draws: it never drives the jack, a shot bowl or for a point.
void drawsOnly();

// A quiet rink: jack at (560, jy) out of play, mat at matY, no wind, grass
// 160, the PC at its sharpest, drawing only, playing side pcSide.
void prepare(float jy, float matY, float pcSide);
// A PC draw by bowl 1 with the wanted hand; false when the hand never came.
bool pcDraw(float jy, float matY, float hand, float behindPct, Roll& out);
// A PC drive at the point (560 + tx, ty), the jack at (560, jy).
Roll pcDrive(float jy, float matY, float tx, float ty);
// A human delivery from the mat at 318 on a green of speed greenSpeed.
Roll humanDelivery(float weight, float aim, float hand);
extern float greenSpeed;

DriveGrid driveGrid(int jackStep);
// Draws to every jack y jyLo..jyHi and mat 282..328, both hands.
DrawGrid pcGrid(float behindPct, int jackStep, float jyLo = 36, float jyHi = 69);
GreenSweep sweepGreen(float speed);
// The weight whose draw (aim mirrored for the hand, mat matY) rests at y jy
// on the green, found by halving; 0 when none does.
float drawWeight(float grass, float hand, float jy, float matY, Roll& out, float aim = 101.222f);
// The shape of the draws to every jack length 24..90 on one green.
ShapeRow shapeRow(float grass, float hand);
// Every aim the player can give (64..116 in steps of 2), both hands, weights
// 45..96 in steps of 3, on one green: the largest heading off straight up
// the rink (and the aim that gave it, negative for the backhand) and the
// largest jump of a stopping pass outside the ditch.
struct WideSweep {
  float backwards = 0, aim = 0, jump = 0;
};
WideSweep wideSweep(float grass);
extern float humanMatY;       // mat of the human deliveries (318)
extern float humanBiasClass;  // their bias class (1, medium)
// Demo games of `ends` ends from the base state (its settings, or the PC at
// its sharpest with no wind).
DemoStats demoRun(int ends, bool sharpest);

// The green's pace as a bowler reads it: the forehand draw (aim 101.222,
// mat 318) resting nearest the middle jack length, y 52, on grass `speed`,
// and its time from the hand to rest at 35 passes a second.
struct Pace {
  float weight = 0;
  Roll roll;
  float seconds = 0;
};
Pace paceOf(float speed);
// Games against the PC by a scripted player who draws every bowl to the
// jack: the game's own turn control, motion and scoring, pass by pass.
struct VersusStats {
  int games = 0, drawerWins = 0, ends = 0, stuckEnds = 0;
  float drawerShots = 0, pcShots = 0;  // over all ends
  float winRate() const {
    return games ? 100.0f * static_cast<float>(drawerWins) / static_cast<float>(games) : 0;
  }
};
// `games` games to the shipped target score from the base state, the PC at
// `preset`, or (null) at its sharpest with no wind.
VersusStats versusRun(int games, const PcPreset* preset);
// A scripted human against the PC: every human bowl a draw with the weight
// that rests at this end's jack on this end's green, the start-up aim, forehand
// and backhand in turn, released with the game's own accuracy error. The
// ends each side wins, from the base state's settings (or the PC at its
// sharpest with no wind).
struct EndsVersus {
  int ends = 0, human = 0, pc = 0;
};
EndsVersus versusEnds(int ends, bool sharpest);

// The scripted drawer's draws on a quiet rink (jack y 36..69, mats 282..328,
// both hands, a perfect release) on one green: how near the jack they rest.
struct DrawerStats {
  Stats all;
};
DrawerStats drawerDraws(float grass);

float shareWithin(const Stats& s, float limit);  // percent of values <= limit
float acrossAngle(float heading);                 // degrees off straight up

}  // namespace kxtune
