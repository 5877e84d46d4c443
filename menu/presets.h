// The computer's skill levels by name. A level is no setting of its own: it
// sets the fields of the hand-off record that rule the computer's play (its
// drive choices, its odds, its release accuracy and its aiming spread), and
// a record whose fields match none of the levels is "CUSTOM". kxtune
// --versus measures each level against a scripted player who always draws.
#pragma once

#include <cstddef>

#include "contract/contract.h"

struct PcPreset {
  const char* name;
  float driveJack;   // pc_drive_jack_pct
  float pointGain;   // pc_point_gain_pct
  float removeShot;  // pc_remove_pct
  float behind;      // pc_behind_pct
  float cross;       // pc_cross_pct
  float accuracy;    // accuracy_pc
  float spread;      // pc_handicap, 0..9 in quarters
  float drawerWins;  // percent of games the always-drawing player won
                     // (kxtune --versus 400 --seed 1, README)
};

// Weakest first; "CLUB" is the setting the game ships with. Against a
// player who draws this well, drives pay the PC less than draws: the
// international level drives no more than the club one.
// clang-format off
inline constexpr PcPreset kPcPresets[] = {
  {"NOVICE",        10, 20, 15, 60, 50,  90, 3.00f, 99.2f},
  {"CLUB",          25, 45, 30, 60, 40,  98, 2.00f, 51.8f},
  {"COUNTY",        30, 50, 40, 60, 35,  99, 1.75f, 41.5f},
  {"INTERNATIONAL", 25, 45, 30, 60, 30, 100, 0.75f, 27.5f},
};
// clang-format on
inline constexpr int kPcPresetCount = static_cast<int>(sizeof kPcPresets / sizeof kPcPresets[0]);
inline constexpr const char* kCustomPresetName = "CUSTOM";

inline void applyPcPreset(const PcPreset& p, HandOffRecord& r) {
  r.pc_drive_jack_pct = p.driveJack;
  r.pc_point_gain_pct = p.pointGain;
  r.pc_remove_pct = p.removeShot;
  r.pc_behind_pct = p.behind;
  r.pc_cross_pct = p.cross;
  r.accuracy_pc = p.accuracy;
  r.pc_handicap = p.spread;
}

// The level whose every field the record holds, or -1.
inline int matchingPcPreset(const HandOffRecord& r) {
  for (int i = 0; i < kPcPresetCount; ++i) {
    const PcPreset& p = kPcPresets[i];
    if (r.pc_drive_jack_pct == p.driveJack && r.pc_point_gain_pct == p.pointGain &&
        r.pc_remove_pct == p.removeShot && r.pc_behind_pct == p.behind &&
        r.pc_cross_pct == p.cross && r.accuracy_pc == p.accuracy && r.pc_handicap == p.spread)
      return i;
  }
  return -1;
}
