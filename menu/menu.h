// kxmenu: the settings editor, the tournament rating and the world list.
//
// The game hands its settings over in KXMENU.TMP and starts kxmenu; kxmenu
// shows 17 of them as a table, rates a won game, keeps the world list
// (kx-world.txt, kx-best.txt, merged with other players' kx-world.inf), and
// either writes KXMENU.TMP back (saved) or leaves ">" in the top-left cell
// of page 1 (quit, nothing written).
//
// The state is one global block `menu`; the logic that decides anything is
// kept in functions over a record, a table or a list so that it can be
// checked without a screen.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "contract/contract.h"
#include "platform/files.h"

// ----------------------------------------------------- the hand-off record
// HandOffRecord, its field table and the file's writer: contract/contract.h.

// Reads 33 numbers; false when the text runs out first. kxmenu takes what
// it is given: the editor shows it, and the game checks what comes back.
bool parseHandOff(kx::TextIn& in, HandOffRecord& r);
// Reads KXMENU.TMP and deletes it at once; false when missing or short.
bool readHandOffFile(HandOffRecord& r);

// Texts that go into the ranking files: at most `maxLen` characters, without
// the double quote and control characters, which the files cannot carry.
std::string cleanText(const std::string& s, size_t maxLen);
constexpr size_t kNameMax = 39;
constexpr size_t kCountryMax = 19;
constexpr size_t kTypedNameMax = 38;

// KXPLAYER.ID: name and country, two plain lines. False when either is
// missing; what was found is still given (the rest as the empty text).
bool parsePlayerId(kx::TextIn& in, std::string& name, std::string& country);
bool readPlayerFile(std::string& name, std::string& country);
bool writePlayerFile(const std::string& name, const std::string& country);

// A save that failed, in plain words for the screen:
// "Could not save kx-world.txt: disk full".
std::string saveFailureText(const std::string& file, int err);
// The result of one save (errno as the failure left it); a failure is kept
// for showSaveFailures(). Returns `ok`.
bool noteSave(bool ok, const std::string& file);
// Every failed save of this run on a screen of its own, until a key.
void showSaveFailures();
// A file that is there but cannot be read (its mode, another owner, a folder
// under its name) is the player's all the same and never saved over. True
// when `file` is such a file; it is then noted for showSaveFailures() as
// "kx-world.txt cannot be read (permission denied): the list is not saved".
bool noteUnreadable(const std::string& file);
// Whether `file` may be saved: not when it cannot be read now or could not
// be read earlier in this run (its contents were never known).
bool maySave(const std::string& file);

// ------------------------------------------------------- the settings table
constexpr int kRows = 18;
constexpr int kNoMarker = 255;  // no marker, no lock
// The rows the editor's own rules read (the table lists them all in order).
constexpr int kDelayRow = 2;
constexpr int kGraphicsMemoryRow = 3;
constexpr int kGraphicsDrawRow = 4;
constexpr int kAutoSpeedRow = 5;
constexpr int kEndScoreRow = 6;
constexpr int kTournamentRow = 17;
// The rows of the computer's play that a level sets (with pc_handicap).
constexpr int kDriveJackRow = 7;
constexpr int kPointGainRow = 8;
constexpr int kRemoveRow = 9;
constexpr int kBehindRow = 11;
constexpr int kCrossRow = 12;
constexpr int kPcAccuracyRow = 15;
struct SettingRow {
  int kind = 0;         // 1 numeric, 4 action row
  std::string label;    // code page 437
  float minimum = 0;
  float maximum = 0;
  float value = 0;
  int marker = kNoMarker;
  std::string help;     // 72 characters
  int field = 0;        // hand-off position shown by the row, 0 none
};
using SettingsTable = std::array<SettingRow, kRows + 1>;  // rows 1..18

SettingsTable makeSettingsTable();  // labels, ranges, markers, help lines
void loadTable(SettingsTable& t, const HandOffRecord& r);
// The record as kxmenu writes it back: the rows into their fields,
// result_pending = 0, tournament_best = the displayed tournament best.
HandOffRecord recordToWrite(const SettingsTable& t, const HandOffRecord& r,
                            float displayedBest);
// The automatic speed row derives the delay, memory and draw rows (and
// clears speed_aux).
void autoSpeedSet(SettingsTable& t, HandOffRecord& r);
bool rowLocked(const SettingsTable& t, int row, float modeInForce);
// The computer's level (menu/presets.h) the rows and the record's aiming
// spread hold, or -1 for none; "P" sets the next level (after the last, or
// from none, the first): its rows and the spread.
int pcLevelOf(const SettingsTable& t, const HandOffRecord& r);
void nextPcLevel(SettingsTable& t, HandOffRecord& r);
// The value an entry line gives: `old` for an empty line, else its number.
float entryValue(const std::string& line, float old);
bool entryAcceptable(const SettingRow& row, float v);

// ----------------------------------------------------------- the rating
float levelPart(float pcHandicap);
float settingsPart(const SettingsTable& t);
float ownScore(const HandOffRecord& r);
float computerScore(const HandOffRecord& r);
float winBonus(const HandOffRecord& r);
float possibleRating(const SettingsTable& t, float level, float settings,
                     float bonus, float resultPending);

// ----------------------------------------------------------- the world list
struct WorldEntry {
  std::string name;
  std::string country;
  float rating = 0;
};
constexpr int kListShown = 9;
constexpr int kListSize = 13;  // 10..13 take entries pushed down
using WorldList = std::array<WorldEntry, kListSize + 1>;  // positions 1..13

// kx-world.txt: 10 lines skipped, then 9 records (number, name, country,
// rating). Anything is accepted; what is missing stays empty.
void parseWorldText(kx::TextIn& in, WorldList& list);
// kx-world.inf: a header item, then up to 9 complete records.
std::vector<WorldEntry> parseWorldInf(kx::TextIn& in);
void mergeWorldInf(WorldList& list, const std::vector<WorldEntry>& inf);
void insertEntryAt(WorldList& list, int p, const WorldEntry& e);
bool ratingListed(const WorldList& list, float rating, int upTo);

struct ConfirmationSums {
  float sum1 = 0;
  float sum2 = 0;
};
ConfirmationSums confirmationSums(kx::TextIn& in);  // 45 lines, 40 numbers
ConfirmationSums readConfirmationSums();            // from KXBOWLS.INI
float checkValue(float rating);

// ------------------------------------------------------ the program's state
struct MenuState {
  HandOffRecord rec;
  SettingsTable table = makeSettingsTable();
  std::string playerName;
  std::string playerCountry;

  int selected = kAutoSpeedRow;  // the editor opens on the automatic speed row
  float autoSpeedSeen = 0;    // row 5 as last seen
  float modeAtStart = 0;      // tournament_mode as read
  float modeInForce = 0;      // row 17 after the last accepted entry
  float displayedBest = 0;    // "MYRATING:", written back as tournament_best
  float tournamentBest = 0;   // tournament_best as read, raised by a better rating
  bool printoutSaved = false;

  float level = 0;
  float settings = 0;
  float bonus = 0;
  float possible = 0;
  float practiceRating = 0;   // set only when a result is pending
  float newRating = 0;
  bool ratedNow = false;  // a tournament win was rated in this visit

  WorldList world{};
  int currentPosition = 20;
  bool insertedSinceStart = false;
  int highlighted = 0;        // list position shown in attribute 14
  ConfirmationSums sums;
  std::vector<std::string> saveFailures;  // shown before kxmenu ends
  std::vector<std::string> unreadable;    // there but not read: never saved over
};
extern MenuState menu;

// Start state from a record and the player file.
void startMenu(const HandOffRecord& r, const std::string& name,
               const std::string& country);
void readWorldFiles();  // kx-world.txt and kx-world.inf, merged

// ------------------------------------------------------------ the screens
void setUpScreen();     // mode, pages and palette
void drawFrame(const std::string& title, int ruleChar = 196, bool lowerRule = true);
void drawEditorFrame();
// Columns 2..79 of a text row as 78 characters (empty cells as blanks).
std::string screenRowText(int row);

enum class EditorEnd { None, Saved, Quit, Reset, WorldFile, Rated };
// One pass of the editor loop with the key read at its start.
EditorEnd editorPass(const std::string& key);
void drawingPass();     // the whole screen as a pass draws it, with no key
                        // (the world file and the printout show it)
void recomputeRating();
void numberEntry();
void newPlayerName();
void runEditor();       // the loop; ends the program
// A won game handed over for rating: ranking, files, end.
[[noreturn]] void rateHandedOverGame();
[[noreturn]] void finish(EditorEnd how);
void markQuit();        // ">" at row 1, column 1 of page 1, page 0 shown

void ratePendingResult();
void showInfoPage();

// The game's format: read as the editor starts, its page (F), its line on
// the editor's screen while it is not the standard one, and its save with
// the settings (false when it could not be saved).
void loadFormat();
void formatPage();
void drawFormatLine();
bool saveFormat();

void drawRankingScreen();
// Returns after the ranking screen is drawn when `forPrintout`.
void ratingPath(bool forPrintout);
void insertNewRating(int p);
// kx-world.txt, and kx-best.txt when a new best is due; false when either
// could not be saved. A best whose kx-best.txt could not be saved is not
// raised, so that nothing claims a rating that has no proof on the disk.
bool writeWorldFile();
std::vector<std::string> worldFileHead();  // lines 1..27 (kx-best.txt)

// The on-screen field editor: blinking "<  " cursor.
struct FieldEdit {
  int row = 0;
  int startCol = 0;
  int maxLen = 0;
  int length = 0;      // cursor offset from startCol
  int cursorAttr = 3;
  bool cancelled = false;  // left with ESC: the typing is taken back
};
void showFieldCursor(const FieldEdit& f);
// Acts on one key; true when editing has ended.
bool fieldKey(FieldEdit& f, const std::string& key);
// The length typed, or -1 when ESC took the typing back.
int editField(int row, int col, int maxLen, int initialLength);

void printoutScreen();  // key "S"
bool writePrintout();   // the ENTER part
