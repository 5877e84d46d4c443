// What the console asks of the system it runs on. platform/console/ is the
// console itself, the same on every system: the screen, text, keys, the key
// script, snapshots, files, the clocks, one frame loop and one lifetime.
// A host gives it the rest, in one small file of its own:
//
//   platform/linux/host_linux.cpp   the state in shared memory, handed to a
//                                   child process; signals; a futex wait
//   platform/web/host_web.cpp       the state in the module's memory, copied
//                                   to a child module and back by the page
//
// Internal to platform/.
#pragma once

#include <cstdint>
#include <string>

#include "platform/console_state.h"

namespace kx::host {

// Whatever the host sets up before anything else runs (the file mask).
void prepare();

// The state of the program that started this one, when there is one: this
// program then continues its console (screen, keys, frames). nullptr for
// the program the player started; the console then makes a new one.
ConsoleState* attachParent();
// A new state for the top-level program, zeroed; its lifetime is the run's.
// A host that cannot make one says why and ends the program.
ConsoleState* createState();
// A state of this program's own, zeroed: a test's headless console.
ConsoleState* privateState();

// Called once the console is running: signals, a watch on the parent.
void started(bool topLevel);
// Called once the key script has been read: a host that hands it on to its
// children keeps `text` where they can read it.
void scriptLoaded(const char* path, const std::string& text, bool topLevel);

// Which programs own a screen: the top-level one only (a child draws into
// the shared pages, its parent shows them), or every program of the run
// (each one is a module of its own that shows its frames).
bool everyProgramOwnsScreen();
// Whether this program is to open a window: 0 no (KX_VIDEO=none), 1 yes,
// -1 it cannot (no display and no key script): `why` says so.
int windowWanted(std::string& why);
// Whether the final snapshot is taken when the top-level program ends.
bool finalSnapshotWanted();

// A frame was drawn: a parent that shows our frames hears of it.
void frameDrawn();
// Sleeps until CLOCK_MONOTONIC reaches `deadlineNs` or a key comes.
void sleepUntil(int64_t deadlineNs, bool window, bool topLevel);
// The browser's turn: a host whose program runs inside the browser's own
// loop gives it one now and then, even when no frame sleeps.
void mayYield();
// After each frame: a child whose parent has gone ends as at a close.
void frameEnded(bool topLevel);
// Takes the window's events every frame, with or without a window open.
bool pumpsWithoutWindow();

// The program ends: the console is handed back to the parent where the
// host copies it. Called at exit and at endRun(), at most once.
void leave();
// Whether a game on the real clock is recorded as a replay here.
bool recordsReplays();
// `PROGRAM --replay FILE` or `--verify FILE`: runs the replay in a scratch
// copy of the game folder and ends with what it came to.
[[noreturn]] void replayCommand(int argc, char** argv);

// Ends the program with `status`, now.
[[noreturn]] void exitNow(int status);

}  // namespace kx::host
