// What the programs agree on. The game, kxmenu, kxhelp, kxloader and
// kxdetail share no memory: they pass the hand-off record in KXMENU.TMP,
// name each other's files, start kxhelp with a code, and leave single
// characters in fixed text cells of the screen. Each of those facts is
// written here once, and every program takes it from here.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

// ------------------------------------------------------ the companion calls
// Each companion as the game starts it: `command` is the first word of the
// command line exactly as the game writes it (case included; the platform
// finds the program whatever the case), `name` is how the game's messages
// call it.
struct CompanionProgram {
  const char* name;
  const char* command;
};
inline constexpr CompanionProgram kDetailProgram{"kxdetail", "kxdetail.exe"};
inline constexpr CompanionProgram kHelpProgram{"kxhelp", "KXHELP.EXE"};
inline constexpr CompanionProgram kLoaderProgram{"kxloader", "kxloader.exe"};
inline constexpr CompanionProgram kMenuProgram{"kxmenu", "KXMENU.EXE"};

// ----------------------------------------------------- the hand-off record
// The 33 settings and carried values in KXMENU.TMP, in file order
// (positions 1..33). The game holds its settings under the same names.
struct HandOffRecord {
  float auto_speed_set = 0;    //  1  editor row 5
  float delay_loops = 0;       //  2  row 2
  float speed_aux = 0;         //  3  0 after an automatic speed set
  float scene_offset = 0;      //  4  odd: the first scene of a pair
  float scenery_mode = 0;      //  5
  float pc_handicap = 0;       //  6
  float start_count = 0;       //  7  one more at each start of the game
  float score_side1 = 0;       //  8  the game totals of an unfinished game
  float score_side4 = 0;       //  9
  float wind_limit = 0;        // 10  row 16 / 10
  float wind_now = 0;          // 11  row 16 / 10 when kxmenu writes it
  float sound_system = 0;      // 12  row 1
  float bias_side1 = 0;        // 13
  float bias_side2 = 0;        // 14
  float end_score = 0;         // 15  row 6
  float pc_drive_jack_pct = 0; // 16  row 7
  float pc_remove_pct = 0;     // 17  row 9
  float pc_point_gain_pct = 0; // 18  row 8
  float practice_best = 0;     // 19
  float pc_cross_pct = 0;      // 20  row 12
  float pc_behind_pct = 0;     // 21  row 11
  float accuracy_player = 0;   // 22  row 14
  float chip_odds = 0;         // 23  row 10
  float graphics_draw = 0;     // 24  row 4
  float grass_speed = 0;       // 25  row 13
  float graphics_memory = 0;   // 26  row 3
  float wind_direction = 0;    // 27
  float tournament_mode = 0;   // 28  row 17
  float accuracy_pc = 0;       // 29  row 15
  float result_pending = 0;    // 30  1: a won game for kxmenu to rate; kxmenu writes 0
  float pc_side = 0;           // 31
  float vs_pc = 0;             // 32
  float tournament_best = 0;   // 33  "MYRATING:"
};
constexpr int kHandOffFields = 33;
constexpr int kHandOffFirstLine = 11;  // fields 1..11 on line 1, the rest on line 2

// Which values of a field's range a record may hold.
enum class FieldSteps {
  Any,    // any number of the range
  Whole,  // whole numbers
  Odd,    // odd whole numbers
  Side,   // a side: 1 or 4
};

// One row of the field table. A record the game reads must hold every field
// within lowest..highest (the game's strict reader refuses it otherwise);
// the settings editor takes entryLowest..entryHighest, in the field's own
// unit, on the row that shows the field. An entry range always lies within
// the field's range, so nothing the editor saves is refused by the game.
struct HandOffFieldDef {
  const char* name;                // the game's name of the field
  int position;                    // 1..33 in the file
  float HandOffRecord::* member;
  float lowest;
  float highest;
  FieldSteps steps;
  float entryLowest;
  float entryHighest;
  float shipped;                   // the value a first start plays with
};

// The field table: position p at index p - 1.
extern const std::array<HandOffFieldDef, kHandOffFields> kHandOffTable;

// The field at file position 1..33.
float& handOffField(HandOffRecord& r, int position);
float handOffField(const HandOffRecord& r, int position);
// The position of the field called `name`; 0 for a name the record lacks.
int handOffPosition(std::string_view name);

// v is a value the field may hold.
bool fieldAccepts(const HandOffFieldDef& field, float v);
// Every field holds a value it may hold.
bool recordInRange(const HandOffRecord& r);

// The shipped settings: the default column as a record.
HandOffRecord shippedSettings();

// The two lines of the file: fields 1..11 and 12..33, each number in write
// form, separated by commas.
std::vector<std::string> handOffLines(const HandOffRecord& r);
// Creates (or replaces) KXMENU.TMP with the record; false when it could not
// be saved.
bool writeHandOffFile(const HandOffRecord& r);

// ---------------------------------------------------------- the programs
// The six programs, by the names of their files (dist/NAME on Linux,
// NAME.js and NAME.wasm on the page).
inline constexpr const char* kPrograms[] = {"kxbowls", "kxlearn", "kxmenu", "kxhelp", "kxloader", "kxdetail"};

// ------------------------------------------------------------- the files
// The record between a write by one program and the read by the other.
inline constexpr const char* kHandOffFile = "KXMENU.TMP";
// The settings between runs, packed by kxhelp (the game never reads it).
inline constexpr const char* kSavedSettingsFile = "KXMENU.CFG";
// A saved file that would not unpack, kept aside by the game for the player.
inline constexpr const char* kDamagedSettingsFile = "KXMENU.BAD";
// The game's tables; kxmenu sums 40 of its numbers for the confirmation.
inline constexpr const char* kDataFile = "KXBOWLS.INI";
// The learning edition's own lesson between runs: one line, the lesson's
// number 1..kLessons (its scene_offset), written by kxlearn alone.
inline constexpr const char* kLessonFile = "KXLESSON.DAT";
inline constexpr int kLessons = 8;  // the scenes 80..87

// ------------------------------------------------------ the settings codec
// kxhelp started with one of these turns KXMENU.CFG into KXMENU.TMP
// (unpack, at the game's start) or KXMENU.TMP into KXMENU.CFG (pack, at its
// exit).
inline constexpr int kUnpackCode = 315867;
inline constexpr int kPackCode = 592031;
// kxhelp's command tail for a code: "/", a blank and the code ("/ 592031").
std::string codecTail(int code);

// ------------------------------------------------------ the screen marks
// A character a companion leaves in a text cell (row and column from 1)
// for the game to read once the companion has ended.
struct ScreenMark {
  int code;  // code page 437
  int row;
  int col;
};
// kxdetail, on page 1: the pre-game check passed; without it no game starts.
inline constexpr ScreenMark kStartMark{250, 10, 1};
// kxloader, on both pages: the scene asked for does not exist.
inline constexpr ScreenMark kSceneMissingMark{176, 1, 1};
// kxloader: a scene was drawn.
inline constexpr ScreenMark kSceneDrawnMark{240, 1, 2};
// The game ends when it finds this in the loader's cell instead.
// kept (docs/KEPT.md): our loader never leaves it, even when its scene check
// fails (240 stands there then).
inline constexpr ScreenMark kSceneStopMark{236, 1, 2};
// kxmenu, on page 1: left with ESC, no hand-off file written.
inline constexpr ScreenMark kMenuQuitMark{'>', 1, 1};

// Prints the mark in its cell of the page drawn on, in the current colour.
void leaveMark(const ScreenMark& mark);
// The mark stands in its cell of `page`.
bool markOnPage(int page, const ScreenMark& mark);
