// The field table of the hand-off record, and the few operations every
// program that reads or writes the record, or leaves a mark, shares.
#include "contract/contract.h"

#include <cmath>
#include <limits>

#include "platform/files.h"
#include "platform/numform.h"
#include "platform/platform.h"

namespace {

// data/default-settings.tmp, one number a field, made at build time.
constexpr float kShipped[kHandOffFields] = {
#include "shipped_settings.inc"
};

constexpr float kUnbounded = std::numeric_limits<float>::infinity();
// A little over 5.8 (the editor's 58 km/h): a tenth of it read back from
// its write form still passes.
constexpr float kWindHighest = 5.8f + 0.001f;

using R = HandOffRecord;
using S = FieldSteps;

// A field the editor takes over the whole of its range.
constexpr HandOffFieldDef field(const char* name, int position, float R::* member,
                                float lowest, float highest, S steps = S::Any) {
  return {name, position, member, lowest, highest, steps, lowest, highest,
          kShipped[position - 1]};
}

// A field whose editor row takes less than the field may hold.
constexpr HandOffFieldDef entered(HandOffFieldDef f, float lowest, float highest) {
  f.entryLowest = lowest;
  f.entryHighest = highest;
  return f;
}

// The ranges are those the settings editor accepts and, for the values the
// game carries, those the game itself produces; a record outside them would
// index tables wrongly or lock the player out.
// clang-format off
constexpr std::array<HandOffFieldDef, kHandOffFields> kTable = {{
  // the game's "+" and "-" keys take the speed level to 255, the editor to 128
  entered(field("auto_speed_set",  1, &R::auto_speed_set,  0, 255), 0, 128),
  field("delay_loops",             2, &R::delay_loops,     0, 999999999.0f),
  field("speed_aux",               3, &R::speed_aux,       -kUnbounded, kUnbounded),
  field("scene_offset",            4, &R::scene_offset,    1, kUnbounded, S::Odd),
  field("scenery_mode",            5, &R::scenery_mode,    0, 4, S::Whole),
  field("pc_handicap",             6, &R::pc_handicap,     0, 9),
  field("start_count",             7, &R::start_count,     0, kUnbounded),
  field("score_side1",             8, &R::score_side1,     0, kUnbounded),
  field("score_side4",             9, &R::score_side4,     0, kUnbounded),
  entered(field("wind_limit",     10, &R::wind_limit,      0, kWindHighest), 0, 5.8f),
  field("wind_now",               11, &R::wind_now,        0, kWindHighest),
  field("sound_system",           12, &R::sound_system,    0, 2, S::Whole),
  field("bias_side1",             13, &R::bias_side1,      0, 3, S::Whole),
  field("bias_side2",             14, &R::bias_side2,      0, 3, S::Whole),
  field("end_score",              15, &R::end_score,       1, 100),
  field("pc_drive_jack_pct",      16, &R::pc_drive_jack_pct, 0, 100),
  field("pc_remove_pct",          17, &R::pc_remove_pct,   0, 100),
  field("pc_point_gain_pct",      18, &R::pc_point_gain_pct, 0, 100),
  field("practice_best",          19, &R::practice_best,   -kUnbounded, kUnbounded),
  field("pc_cross_pct",           20, &R::pc_cross_pct,    0, 100),
  field("pc_behind_pct",          21, &R::pc_behind_pct,   0, 100),
  field("accuracy_player",        22, &R::accuracy_player, 0, 100),
  field("chip_odds",              23, &R::chip_odds,       1, 10),
  field("graphics_draw",          24, &R::graphics_draw,   1, 26),
  field("grass_speed",            25, &R::grass_speed,     5, 1000),
  field("graphics_memory",        26, &R::graphics_memory, 5, 164),
  field("wind_direction",         27, &R::wind_direction,  0, 359),
  field("tournament_mode",        28, &R::tournament_mode, 0, 1, S::Whole),
  field("accuracy_pc",            29, &R::accuracy_pc,     0, 100),
  field("result_pending",         30, &R::result_pending,  -1, 1),
  field("pc_side",                31, &R::pc_side,         1, 4, S::Side),
  field("vs_pc",                  32, &R::vs_pc,           0, 1, S::Whole),
  field("tournament_best",        33, &R::tournament_best, -kUnbounded, kUnbounded),
}};
// clang-format on

constexpr bool positionsInFileOrder() {
  for (int i = 0; i < kHandOffFields; ++i) {
    if (kTable[i].position != i + 1) return false;
  }
  return true;
}
static_assert(positionsInFileOrder(), "the field table lists the fields in file order");

constexpr bool entriesWithinRanges() {
  for (const HandOffFieldDef& f : kTable) {
    if (f.entryLowest < f.lowest || f.entryHighest > f.highest) return false;
  }
  return true;
}
static_assert(entriesWithinRanges(), "the editor saves only what the game reads");

bool whole(float v) { return v == std::nearbyint(v); }

}  // namespace

constinit const std::array<HandOffFieldDef, kHandOffFields> kHandOffTable = kTable;

float& handOffField(HandOffRecord& r, int position) {
  return r.*kHandOffTable[position - 1].member;
}

float handOffField(const HandOffRecord& r, int position) {
  return r.*kHandOffTable[position - 1].member;
}

int handOffPosition(std::string_view name) {
  for (const HandOffFieldDef& f : kHandOffTable) {
    if (name == f.name) return f.position;
  }
  return 0;
}

bool fieldAccepts(const HandOffFieldDef& field, float v) {
  if (!(v >= field.lowest && v <= field.highest)) return false;  // NaN fails too
  switch (field.steps) {
    case FieldSteps::Any:
      return true;
    case FieldSteps::Whole:
      return whole(v);
    case FieldSteps::Odd:
      return whole(v) && std::fmod(v, 2.0f) == 1.0f;
    case FieldSteps::Side:
      return v == 1 || v == 4;
  }
  return false;
}

bool recordInRange(const HandOffRecord& r) {
  for (const HandOffFieldDef& f : kHandOffTable) {
    if (!fieldAccepts(f, r.*f.member)) return false;
  }
  return true;
}

HandOffRecord shippedSettings() {
  HandOffRecord r;
  for (const HandOffFieldDef& f : kHandOffTable) r.*f.member = f.shipped;
  return r;
}

std::vector<std::string> handOffLines(const HandOffRecord& r) {
  std::string first, second;
  for (int pos = 1; pos <= kHandOffFields; ++pos) {
    std::string& line = pos <= kHandOffFirstLine ? first : second;
    if (!line.empty()) line += ',';
    line += kx::writeForm(handOffField(r, pos));
  }
  return {first, second};
}

bool writeHandOffFile(const HandOffRecord& r) {
  kx::TextOut out(kHandOffFile);
  for (const std::string& line : handOffLines(r)) out.writeLine(line);
  return out.close();
}

std::string codecTail(int code) {
  std::string tail = "/";
  tail += kx::numToText(static_cast<float>(code));  // appended: no copy in front of a temporary
  return tail;
}

void leaveMark(const ScreenMark& mark) {
  kx::locate(mark.row, mark.col);
  kx::print(std::string(1, static_cast<char>(mark.code)));
}

bool markOnPage(int page, const ScreenMark& mark) {
  return kx::screenCharOnPage(page, mark.row, mark.col) == mark.code;
}
