// What the robustness tests share beyond the test support: the files a
// session of the game or of kxmenu needs, companions wrapped for the crash
// hooks, and checks that what a run leaves is still read by the programs.
// Programs run as tests/support runs them: each in a game folder of its
// own, headless on the virtual clock, in a process group of its own.
#pragma once

#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/folder.h"
#include "tests/support/handoff.h"
#include "tests/support/headless.h"
#include "tests/support/process.h"
#include "tests/support/snapshot.h"

namespace robust {

// A game going on at 3 : 2 in its fifth run: not the shipped settings. Its
// fields as the saved settings number them.
inline const std::string kGoingOnHandOff =
    kxtest::handOffText({{"start_count", 5}, {"score_side1", 3}, {"score_side4", 2}});
inline const int kStartCountField = kxtest::fieldPosition("start_count");
inline const int kBlueScoreField = kxtest::fieldPosition("score_side1");
inline const int kRedScoreField = kxtest::fieldPosition("score_side4");
// Past the pre-game check into play, then out with ESC and the space bar.
inline constexpr const char* kGameExitKeys =
    "wait 5\nkey space\nwaitfor Press [ F1 ]\nkey esc\nwait 5\nkey space\n";

using kxtest::awaitOrphan;
using kxtest::describe;
using kxtest::GameFolder;
using kxtest::Launch;
using kxtest::Outcome;
using kxtest::Running;
using kxtest::runProgram;

// Files a kxbowls session needs beside the program.
std::vector<std::string> gameFiles();
// Files a kxmenu session needs.
std::vector<std::string> menuFiles();

// Every companion moved to real/ behind a small script that passes the
// crash hook on only to kxhelp's pack or unpack, as KX_PACK_CRASH or
// KX_UNPACK_CRASH ask, and notes "NAME TAIL STATUS" in children.log when
// the companion ends.
void wrapCompanions(const GameFolder& d);

// Whether the text cells of either page of snapshot `name` hold `text`.
bool snapshotShows(const GameFolder& d, const std::string& name, const std::string& text);

// The items of a hand-off file: exactly two lines of numbers in write form,
// 11 and 22 of them; anything else is an error message.
bool checkHandOffText(const std::string& bytes, std::string& error);
// kx-world.txt as kxmenu reads it: 10 lines, then nine entries of four items.
bool checkWorldText(const std::string& bytes, std::string& error);
// KXPLAYER.ID: a name and a country.
bool checkPlayerText(const std::string& bytes, std::string& error);

// KXMENU.CFG unpacked by kxhelp (KXMENU.TMP is replaced).
bool settingsDecode(const GameFolder& d, std::string& error);
// KXMENU.CFG in `d` packed by kxhelp from the hand-off text `handOff`.
void packSettings(const GameFolder& d, const std::string& handOff);
// Field `n` (1..33) of the settings KXMENU.CFG holds, unpacked; NaN when it
// does not decode.
float savedField(const GameFolder& d, int n);

// A kxmenu hand-off with the shipped settings, nothing pending.
std::string plainHandOff();

// A won tournament game against the computer, 21 to 10, waiting for its
// rating: kxmenu writes KXMENU.TMP, kx-best.txt, kx-world.txt, KXPLAYER.ID.
extern const std::string kWonHandOff;
// Accepts the new world rank with name and country as they are.
extern const char* const kRateKeys;

}  // namespace robust
