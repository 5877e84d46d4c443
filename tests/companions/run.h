// A companion run from dist/ the way the game starts it: in a folder of the
// test's own, headless, on the virtual clock, with a key script. Folders,
// files and snapshots are the test support's.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "tests/support/files.h"
#include "tests/support/folder.h"
#include "tests/support/snapshot.h"

namespace kxtest {

void copyFromDist(const std::string& dir, const std::string& name);

// Runs dist/<program> with `args` in `dir` (KX_KEYS = the script written to
// dir/keys.txt, snapshots into dir); `env` on top. Returns the exit status;
// -1 when it had to be killed or did not exit normally.
int runCompanion(const std::string& dir, const std::string& program,
                 const std::vector<std::string>& args, const std::string& script,
                 const std::map<std::string, std::string>& env = {});

}  // namespace kxtest
