// A fresh game for unit tests: headless console, program-start state, the
// shipped KXBOWLS.INI read in a private working folder, start-up tables built.
#pragma once

#include <string>

#include "game/game.h"

namespace kxtest {

// Resets the state block and reads the data file; the settings block holds
// the shipped default settings, as after a first start.
void freshGame();
// Path of the private working folder the fixture runs in.
const std::string& workDir();

}  // namespace kxtest
