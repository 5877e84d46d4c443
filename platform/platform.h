// The machine as every program of the system sees it: one shared 640x350
// 16-colour screen with two pages and 80x25 text cells, the keyboard, the
// speaker and the FM chip, the clock, DOS-like files and child programs.
//
// Programs call these services and know nothing else of the machine. The
// screen, palette, text cells, keyboard queue and frame count live in one
// console state that a child program inherits from its parent, so whatever a
// child leaves on the screen the parent reads back afterwards.
//
// Everything paces itself through waitFrame(): one frame is 1/70 s, on the
// real clock or (KX_CLOCK=virtual) on a clock that moves only with frames.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kx {

constexpr int kScreenW = 640;
constexpr int kScreenH = 350;
constexpr int kPages = 2;
constexpr int kTextRows = 25;
constexpr int kTextCols = 80;
constexpr int kCellW = 8;
constexpr int kCellH = 14;
constexpr float kDefaultAspect = 0.73f;
constexpr int kFramesPerSecond = 70;

// ---------------------------------------------------------------- lifetime

// Attach to the console handed down by the parent program, or make a new one
// (and, when KX_VIDEO=window, open the window). Call first in main().
void consoleStart(int argc, char** argv);
// For unit tests: a private headless console on the virtual clock.
void consoleStartHeadless();
// Arguments joined by single blanks, leading blanks removed.
const std::string& commandTail();
// True for the program that owns the console (started by hand, not a child).
bool isTopLevel();
// Normal end: closes files; the top-level program writes the "final"
// snapshot when KX_SNAPDIR is set, then exits with `status` (0, or 1 for an
// end the program has already explained, such as a save that failed).
[[noreturn]] void endProgram(int status = 0);
// "Error" N " at pgm-ctr:" WHERE, shown on the screen and on stderr, then a
// non-zero exit.
[[noreturn]] void runtimeError(int number, const std::string& where);
// True where this program can be gone at any moment without its own exit
// running (a browser tab closed or reloaded): it then keeps, as it goes,
// what its exit would save. False on Linux, where a close runs the exit.
bool sessionMayEndUnseen();
// A failure the player must see: `text` on a line of its own of the visible
// page, white on black whatever page and palette the program was drawing
// with. runtimeError() shows its message so.
void showPlainly(const std::string& text);
// The window was closed, the key script ended, or SIGTERM, SIGHUP or SIGINT
// came: a program leaves as it would with ESC (children) or runs its own
// exit (the game). While this is set, inkey() keeps returning ESC.
bool closeRequested();
// Saves the window's size, full screen and scaling now, so that the game's
// exit can say when that fails; true when they are kept or there is no
// window. The window's close saves them again only if they changed since.
bool keepWindowSettings(std::string& why);
// One running copy per game folder: an advisory lock on the player's own
// lock file there (kGameLockFile), held until the program ends; false, and
// why, when another program holds it or the file is not the player's.
constexpr const char* kGameLockFile = ".kx-lock";
bool lockGameFolder(std::string& why);

// ----------------------------------------------------------------- display

// Graphics mode 640x350, 16 attributes. Entering it from text mode clears
// both pages and resets the palette; otherwise only the pages change.
void screen(int activePage, int visiblePage);
// 80-column text mode (shown as the text cells on a black screen).
void textMode();
int activePage();
int visiblePage();

// Attribute 0..15 shows EGA colour 0..63 (bits 0-2 blue, green, red at two
// thirds, bits 3-5 at one third).
void palette(int attribute, int egaColour);
void resetPalette();  // the EGA default: 0 1 2 3 4 5 20 7 56 57 ... 63
int paletteColour(int attribute);

void cls();  // active page to attribute 0, its text cells emptied, cursor home

// Coordinates are rounded to whole pixels (halves to even) by these calls.
// Everything is clipped at the screen edge.
void pset(float x, float y, int attr);
int point(float x, float y);  // attribute on the active page; -1 outside
void line(float x1, float y1, float x2, float y2, int attr,
          uint16_t style = 0xFFFF);
void box(float x1, float y1, float x2, float y2, int attr,
         uint16_t style = 0xFFFF);                          // outline
void fillBox(float x1, float y1, float x2, float y2, int attr);
// Aspect a < 1: horizontal radius r, vertical r*a; a >= 1: vertical r,
// horizontal r/a; radii rounded to whole pixels.
void circle(float x, float y, float r, int attr, float aspect = kDefaultAspect);
// Arc from start to end radians, counter-clockwise from +x; start == end
// draws the single pixel at start.
void arc(float x, float y, float r, int attr, float start, float end,
         float aspect = kDefaultAspect);

struct Block {
  int w = 0;
  int h = 0;
  std::vector<uint8_t> px;  // row-major attributes; off-screen pixels read 0
};
enum class Put { Xor, Or, And, Pset, Preset };
void getBlock(float x1, float y1, float x2, float y2, Block& out);
void putBlock(float x, float y, const Block& b, Put action = Put::Pset);

// ------------------------------------------------------- text on the screen
// Rows and columns count from 1. Each printed character paints its whole
// 8x14 cell on the active page: the glyph in the text colour, the rest in
// attribute 0. Strings are code page 437 bytes.

void locate(int row, int col);
int cursorRow();
int cursorCol();
void color(int foreground);
void color(int foreground, int backgroundEga);  // background sets palette 0
int textColor();
void print(std::string_view cp437);      // at the cursor, advancing it
void printLine(std::string_view cp437 = {});  // then a new line
void printNumber(float v);               // print form and its trailing blank
void printUsing(std::string_view mask, float v);
// Code last printed in the cell of the active page (or of a given page);
// 0 when never printed or cleared.
int screenChar(int row, int col);
int screenCharOnPage(int page, int row, int col);
// UTF-8 literal to code page 437 bytes ("≈" -> 247, "↑" -> 24, ...).
std::string cp437(std::string_view utf8);
// One code page 437 code as UTF-8 (codes 1-31 and 127 as their symbols).
std::string utf8Of(int code);

// ---------------------------------------------------------------- keyboard

// "" when no key is waiting; one character; or "\0" + scan character for
// extended keys. platform/keys.h names them all: compare with those.
std::string inkey();
// True when the key last returned by inkey() is the auto-repeat of a held
// key; a new press never is. Lets a program tell holding from pressing again.
bool keyIsRepeat();
// Shift-state byte: right Shift 1, left Shift 2, Ctrl 4, Alt 8, Scroll Lock
// 16, Num Lock 32, Caps Lock 64, Insert 128.
int shiftState();
// Waits (frame by frame) for a key and returns it.
std::string waitKey();
// Reads a line at the cursor with echo and backspace, ends with ENTER; ESC
// (or a closed window) ends it with the typing taken back: an empty line.
std::string lineInput();

// ------------------------------------------------------------------- sound

void tone(float hz, float durationTicks);  // ticks of 1/18.2 s; does not wait
void beep();
void fmWrite(int reg, int value);  // OPL2 register write

// ------------------------------------------------------------ clock, random

std::string timeText();  // "hh:mm:ss"
std::string dateText();  // "mm-dd-yyyy"
float rnd();             // uniform in [0, 1)

// Let one frame pass: presents the visible page in a window, takes keys from
// the window or the key script, and on the virtual clock advances time by
// exactly 1/70 s.
void waitFrame();
void waitFrames(int n);
int64_t frameCount();
// What the game came to (an end's score, a win, a rating), kept with the
// run's replay so that its check can say it; nothing without one.
void replayNote(const std::string& text);

// --------------------------------------------------------------- snapshots

// NAME.0.png, NAME.1.png and NAME.txt in KX_SNAPDIR (default: cwd).
void snapshot(const std::string& name);

// ---------------------------------------------------------- child programs

// "KXHELP.EXE / 592031": the program name is matched case-insensitively,
// without ".exe", against the programs next to the running executable (never
// PATH, never a shell); the rest of the line, leading blanks removed, is the
// child's command tail. Waits until the child ends; returns its exit status.
// A program that does not exist is a run-time error.
//
// A child dies with its parent. After a close or a terminating signal that
// comes while it runs, a child still running a second later (it should
// have left as with ESC) gets SIGTERM, and SIGKILL two seconds after that;
// a second close or signal kills it at once. Whatever a child leaves
// running is killed when it ends.
// Test hook: KX_CHILD_GRACE_MS=N gives N/2 ms and then N ms instead.
//
// Once the run is closing no child is started: runChild returns
// kChildNotStarted at once.
int runChild(const std::string& commandLine);
constexpr int kChildNotStarted = -1;
// As runChild, for the child that a program's own exit cannot do without
// (the game's pack of its settings): it is started even once the run is
// closing, and then has the time a child has after a close, from its start.
int runExitChild(const std::string& commandLine);

}  // namespace kx
