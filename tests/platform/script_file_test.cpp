// The key script and the clock setting as a run takes them from the
// environment: scripts that are no file, or too large to be one, and clock
// values the console does not know.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "console_harness.h"

using kxtest::ProbeRun;
using kxtest::TempDir;

namespace {

const std::string kProbe = KX_PROBE;

// kxprobe waiting for the close, with KX_KEYS as given; a run that takes
// longer than 20 s is killed and reads as status -1.
ProbeRun idleWith(const TempDir& dir, const std::string& keys, const std::string& clock = "virtual") {
  return kxtest::runIn(dir.path, kProbe, {"idle"},
                       {{"KX_VIDEO", "none"}, {"KX_CLOCK", clock}, {"KX_KEYS", keys}}, 20);
}

// A script that is no file of text is refused at once, with its reason;
// /dev/zero would otherwise be read for ever into memory.
TEST(ScriptFile, WhatIsNoScriptIsRefusedWithItsReason) {
  TempDir dir;
  std::filesystem::create_directory(dir / "scripts");
  struct Case {
    std::string keys;
    std::string said;
  } cases[] = {
      {"/dev/zero", "the key script /dev/zero is larger than 1 MiB"},
      {dir / "scripts", "the key script " + (dir / "scripts") + " is a folder, not a file"},
      {dir / "missing.txt", "cannot read the key script " + (dir / "missing.txt") + ": No such file"},
  };
  for (const Case& c : cases) {
    ProbeRun r = idleWith(dir, c.keys);
    EXPECT_EQ(r.status, 2) << c.keys << ": " << r.err;
    EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
  }
}

// The limit is 1 MiB exactly: a script of that size runs, one byte more is refused.
TEST(ScriptFile, OneMebibyteIsTheLargestScript) {
  TempDir dir;
  const std::string end = "close\n";
  const std::string comment = "# a long comment\n";
  std::string text;
  while (text.size() + comment.size() + end.size() <= (size_t(1) << 20)) text += comment;
  text += std::string((size_t(1) << 20) - text.size() - end.size(), '\n') + end;
  ASSERT_EQ(text.size(), size_t(1) << 20);
  kxtest::writeFile(dir / "keys.txt", text);
  ProbeRun r = idleWith(dir, dir / "keys.txt");
  EXPECT_EQ(r.status, 0) << r.err;

  kxtest::writeFile(dir / "keys.txt", "\n" + text);
  r = idleWith(dir, dir / "keys.txt");
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("is larger than 1 MiB"), std::string::npos) << r.err;
}

// KX_CLOCK other than real or virtual is named, as KX_VIDEO is, and the run
// goes on on the real clock.
TEST(ScriptFile, UnknownClockIsNamedAndTheRealClockUsed) {
  TempDir dir;
  kxtest::writeFile(dir / "keys.txt", "close\n");
  struct Case {
    std::string clock;
    bool named;
  } cases[] = {{"foo", true}, {"Virtual", true}, {"real", false}, {"virtual", false}};
  for (const Case& c : cases) {
    ProbeRun r = idleWith(dir, dir / "keys.txt", c.clock);
    EXPECT_EQ(r.status, 0) << c.clock << ": " << r.err;
    const std::string warning = "KX_CLOCK \"" + c.clock + "\" is neither real nor virtual; using the real clock";
    EXPECT_EQ(r.err.find(warning) != std::string::npos, c.named) << c.clock << ": " << r.err;
    EXPECT_EQ(r.err.find("KX_CLOCK"), c.named ? r.err.find(warning) : std::string::npos) << r.err;
  }
}

}  // namespace
