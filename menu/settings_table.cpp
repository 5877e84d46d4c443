// The 18-row settings table: what each row shows, accepts and locks, and how
// the rows travel to and from the hand-off record.
#include <cmath>

#include "menu/menu.h"
#include "menu/presets.h"
#include "platform/numform.h"
#include "platform/platform.h"

namespace {

// The rows' ranges are those of the fields they show (contract/contract.h).
struct RowDef {
  // 1 is a row with a value, 4 the save row, which has no field and gets a narrower label.
  int kind;
  const char* label;  // UTF-8; turned into code page 437
  const char* marker;  // UTF-8 character, "" for none
  // Counts from 1 into kHandOffTable; 0 means the row has no field, and loading and writing skip
  // it.
  int field;
  const char* help;
};

// clang-format off
const RowDef kRowDefs[kRows] = {
  {1, " SOUND SYSTEM - MINI FX       0, 1, 2   OFF,SB,PC          2", "", 12,
      "Choose the Sound system used:  0=None   1=SbPro-Midiport   2=Pc-Speaker "},
  {1, " A, MANUAL DELAY LOOPS        0 - INF   0=NODELAY          0", "", 2,
      "A sets the loop delay amount used to slow down the pc: 0=No Loop / OFF  "},
  {1, " B, MANUAL MEMORY USED        5 - 164   5=FASTER          38", "", 26,
      "B sets the 3d graphics memory used:  5=Fast and ugly  164=Best quality. "},
  {1, " C, MANUAL GRAPHICS DRAW      1 - 19    1=FASTER          19", "", 24,
      "C Sets the 3d graphics screen re-draw:  1=For-Ever , 19=In Real-time.   "},
  {1, " AUTOMATIC SPEED SET A,B,C    0 - 128   0=FASTER  32=GOOD 14", "", 1,
      "Sets the SPEED, A,B,C above, all at once. After >32 only adds a delay.  "},
  {1, " END GAME AT SCORE OF         1 - 100   21=TOURNAMENTS    21", " ", 15,
      "Sets the TOTAL score reached, before game is won. Tournaments need 21.  "},
  {1, " PC-LOSING SO DRIVE JACK      0 - 100%  0=NEVER           25", "*", 16,
      "Percentage the Pc will drive the jack, away from your winning bowls.    "},
  {1, " POINT GAIN - DRIVE OPP BOWLS 0 - 100%  0=NEVER           45", "*", 18,
      "Percentage the Pc will drive away your bowls, to gain more points.      "},
  {1, " PC-LOSING REMOVE OPP BOWLS   0 - 100%  0=NEVER           30", "*", 17,
      "Percentage the Pc will drive your winning bowls, away from the jack.    "},
  {1, " ODDS OF CHIPPING OF THE JACK 1 - 10    1=EASY 10=EVIL    3", "+", 23,
      "This Controls the ease of the jack being hit straight without chipping. "},
  {1, " ODDS OF PC BEHIND THE JACK   0 - 100%  0=NEVER           60", " ", 21,
      "This will change where the PC places bowls, front or behind the jack.   "},
  {1, " ODDS OF CROSSING THE JACK    0 - 100%  0=NEVER           40", "+", 20,
      "Percentage of Pc bowls, crossing the path of the jack. Jack can be hit. "},
  {1, " GRASS SPEED (PLAYER)         50 - 250  160=RANDOM±30    160", "≈", 25,
      "If set to 160 grass speed is random +/-30. While <> 160 are Constant.   "},
  {1, " BOWLING ACCURACY (PLAYER)    0 - 100%  100=EXACT         98", "-", 22,
      "This sets the bowling accuracy for you, randomizing your bowling angle. "},
  {1, " BOWLING ACCURACY (PC)        0 - 100%  100=EXACT         98", "+", 29,
      "This sets the bowling accuracy for the pc, randomizing there angle.     "},
  {1, " MAXIMUM WIND SPEED LIMIT     0 - 58    MAX-KM/PHR         5", "+", 10,
      "Sets maximum wind speed, although actual wind speed may vary in game.   "},
  {1, " TOURNAMENT MODE (RATING)     0 , 1=ON  [T]=INFORMATION    0", "", 28,
      "Before selecting this option press [ T ] to get information on subject. "},
  {4, " SAVE ALL CHANGES MADE        [SPACE] + [ENTER]", "", 0,
      "This Saves new changes made to 'cfg' file, to forget changes, press [F2]"},
};
// clang-format on

std::string padded(std::string s, size_t width) {
  // Counts bytes, so text must already be in code page 437 for the width to match screen columns.
  // Longer text is not cut.
  if (s.size() < width) s.append(width - s.size(), ' ');
  return s;
}

// The wind row shows km/h; its field holds tens of km/h.
constexpr int kWindRow = 16;
constexpr float kWindShown = 10;

// Multiply by this going from field to row and divide going back; a field of 0.5 shows as 5 km/h.
float shownScale(int row) { return row == kWindRow ? kWindShown : 1; }

}  // namespace

// Rows count from 1 as on the screen, so entry 0 stays zeroed, and kRowDefs is read at row - 1.
// Values stay 0 until loadTable fills them.
SettingsTable makeSettingsTable() {
  SettingsTable t{};
  for (int row = 1; row <= kRows; ++row) {
    const RowDef& d = kRowDefs[row - 1];
    SettingRow& r = t[row];
    r.kind = d.kind;
    r.label = padded(kx::cp437(d.label), d.kind == 4 ? 47 : 60);
    if (d.field != 0) {
      const HandOffFieldDef& f = kHandOffTable[d.field - 1];
      // Limits are scaled like the value, so entryAcceptable can compare what the player typed
      // with them directly: a field limit of 5.8 becomes 58.
      r.minimum = shownScale(row) * f.entryLowest;
      r.maximum = shownScale(row) * f.entryHighest;
    }
    std::string m = kx::cp437(d.marker);
    // The cast matters for characters above 127: "≈" is 247 in code page 437 and would be negative
    // where char is signed. An empty marker also means that the row is never locked.
    r.marker = m.empty() ? kNoMarker : static_cast<unsigned char>(m[0]);
    r.help = padded(d.help, 72);
    r.field = d.field;
  }
  return t;
}

// Needs a table from makeSettingsTable, since the field numbers come from there. Only values
// change.
void loadTable(SettingsTable& t, const HandOffRecord& rec) {
  for (int row = 1; row <= kRows; ++row) {
    if (t[row].field == 0) continue;
    float v = handOffField(rec, t[row].field);
    t[row].value = shownScale(row) * v;
  }
}

// Starts from a copy of rec, so fields without a row pass through unchanged, and rec itself is not
// touched.
HandOffRecord recordToWrite(const SettingsTable& t, const HandOffRecord& rec,
                            float displayedBest) {
  HandOffRecord out = rec;
  for (int row = 1; row <= kRows; ++row) {
    if (t[row].field == 0) continue;
    if (row == kWindRow) {
      // The limit and the current wind both get the value, turned back into tens of km/h: 5 on the
      // screen writes 0.5 to each.
      float limit = t[row].value / kWindShown;
      out.wind_limit = limit;
      out.wind_now = limit;
    } else {
      handOffField(out, t[row].field) = t[row].value;
    }
  }
  // Set after the rows are copied, so the record always leaves with no result pending, whatever
  // rec said.
  out.result_pending = 0;
  out.tournament_best = displayedBest;
  return out;
}

// Turns the one speed value into delay, memory and redraw rows. A speed of 14 gives delay 0,
// memory 2 + 42 = 44 and redraw 19. The table changes at once, but speed_aux has no part in it and
// is cleared straight in the record.
void autoSpeedSet(SettingsTable& t, HandOffRecord& rec) {
  const float s = t[kAutoSpeedRow].value;
  rec.speed_aux = 0;
  t[kDelayRow].value = 0;
  if (s == 0) {
    t[kGraphicsMemoryRow].value = 5;
    t[kGraphicsDrawRow].value = 2;
    return;
  }
  t[kGraphicsMemoryRow].value = 2 + 3 * s;
  t[kGraphicsDrawRow].value = 19;
  if (t[kGraphicsMemoryRow].value < 8) t[kGraphicsMemoryRow].value = 5;
  // The order of these two tests matters: a speed of 1 first gets 3 and is then raised to 4.
  // Speeds 2 to 6 give 6 to 18, and from 7 on the 19 set above stays.
  if (s < 7) t[kGraphicsDrawRow].value = 3 * s;
  if (s < 2) t[kGraphicsDrawRow].value = 4;
  // The delay is already 0 from the top, so slower speeds can leave here.
  if (s < 32) return;
  // beyond 32 the graphics are at their best and only the delay grows
  t[kGraphicsMemoryRow].value = 124;
  t[kGraphicsDrawRow].value = 19;
  if (s > 33) {
    // The delay grows with the square: 33 still gives 0, 34 gives 25, and 128 gives 475 * 475 =
    // 225625.
    float d = 5 * (s - 33);
    t[kDelayRow].value = d * d;
  } else {
    t[kDelayRow].value = 0;
  }
}

// The mode comes from the caller, not from the tournament row's value in the table. That row has
// no marker, so it stays open to edits and the player can switch the mode off again.
bool rowLocked(const SettingsTable& t, int row, float modeInForce) {
  return modeInForce != 0 && t[row].marker != kNoMarker;
}

// An empty line keeps the old value, so pressing Enter alone does not set the row to 0.
float entryValue(const std::string& line, float old) {
  if (line.empty()) return old;
  return kx::textToNum(line);
}

// Both limits are allowed, and only whole numbers pass: 5.5 km/h of wind is refused. The range
// test comes first, so cint never sees a NaN or a value outside the row's limits.
bool entryAcceptable(const SettingRow& row, float v) {
  if (!(v >= row.minimum && v <= row.maximum)) return false;  // NaN fails too
  return kx::cint(v) == v;
}

namespace {

// The rows a level sets; each travels to its own field of the record.
constexpr int kLevelRows[] = {kDriveJackRow, kPointGainRow, kRemoveRow,
                              kBehindRow,    kCrossRow,     kPcAccuracyRow};

}  // namespace

// Compares what the table shows now, including unsaved edits, with the presets. The rows are laid
// over a copy, so r stays as it was.
int pcLevelOf(const SettingsTable& t, const HandOffRecord& r) {
  HandOffRecord shown = r;
  // Copies without shownScale, which holds only while the wind row is not among the level rows.
  for (int row : kLevelRows) handOffField(shown, t[row].field) = t[row].value;
  return matchingPcPreset(shown);
}

// Steps on from the level the table matches now and wraps from the last preset to the first. The
// preset goes into the record first, then back into the rows, so the two agree on these fields
// afterwards.
void nextPcLevel(SettingsTable& t, HandOffRecord& r) {
  const int next = (pcLevelOf(t, r) + 1) % kPcPresetCount;
  applyPcPreset(kPcPresets[next], r);
  for (int row : kLevelRows) t[row].value = handOffField(r, t[row].field);
}
