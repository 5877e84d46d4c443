// The settings codec: its constants, the round trip, the running index and
// what happens when its input is missing, short or damaged.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "help/codec.h"
#include "tests/companions/run.h"
#include "tests/support/handoff.h"

namespace {

using kxtest::exists;
using kxtest::packTail;
using kxtest::unpackTail;
using kxtest::freshDir;
using kxtest::readFile;
using kxtest::writeFile;

const std::string kHandOffChars = "0123456789.-+E,";

std::string sourceSettings() {
  return readFile(std::string(KX_SOURCE_DIR) + "/data/default-settings.tmp");
}

// The two lines of a CR LF text.
// The first line of a valid record alone: a record cut short.
std::string firstLineOnly() { return handOffLines(shippedSettings())[0] + "\r\n"; }

std::pair<std::string, std::string> twoLines(const std::string& text) {
  const size_t a = text.find("\r\n");
  const size_t b = text.find("\r\n", a + 2);
  return {text.substr(0, a), text.substr(a + 2, b - a - 2)};
}

struct InDir {
  explicit InDir(const std::string& d) : dir(d) { EXPECT_EQ(chdir(d.c_str()), 0); }
  std::string dir;
};

TEST(Codec, EveryHandOffCharacterEncodesPrintableAndDecodesBack) {
  for (int v : kScrambleTable) {
    EXPECT_GE(v, 0);
    EXPECT_LE(v, 63);
  }
  for (int i = 2; i <= 30; ++i) {
    for (char ch : kHandOffChars) {
      const int e = codeChar(ch, i, CodecDirection::Encode);
      EXPECT_GE(e, 32) << "index " << i << " char " << ch;
      EXPECT_LE(e, 255) << "index " << i << " char " << ch;
      EXPECT_EQ(codeChar(e, i, CodecDirection::Decode), ch);
    }
  }
}

TEST(Codec, ShippedSettingsRoundTripCharacterForCharacter) {
  const auto [one, two] = twoLines(sourceSettings());
  ASSERT_FALSE(two.empty());
  CodecRun enc;
  const std::string e1 = codeLine(one, enc, CodecDirection::Encode);
  const std::string e2 = codeLine(two, enc, CodecDirection::Encode);
  EXPECT_EQ(e1.size(), one.size());
  EXPECT_EQ(e2.size(), two.size());
  EXPECT_NE(e1, one);
  for (unsigned char c : e1 + e2) EXPECT_GE(c, 32);
  CodecRun dec;
  EXPECT_EQ(codeLine(e1, dec, CodecDirection::Decode), one);
  EXPECT_EQ(codeLine(e2, dec, CodecDirection::Decode), two);
}

TEST(Codec, TheSameLineCodesDifferentlyAsFirstOrSecondLine) {
  const std::string line = handOffLines(shippedSettings())[1];
  CodecRun first;
  const std::string asFirst = codeLine(line, first, CodecDirection::Encode);
  const std::string asSecond = codeLine(line, first, CodecDirection::Encode);
  EXPECT_NE(asFirst, asSecond);
  // Long lines wrap the index back to 3, never to 2.
  CodecRun run;
  codeLine(std::string(29, '1'), run, CodecDirection::Encode);
  EXPECT_EQ(run.index, 3);
}

TEST(Codec, ControlCharactersBeforeTheFirstPrintableStayAsTheyAre) {
  // The blank (32) is the first code above 31: from it on, everything is coded.
  const std::string line = "\x01\x1F 2\x01";
  CodecRun run;
  const std::string coded = codeLine(line, run, CodecDirection::Encode);
  ASSERT_EQ(coded.size(), 5u);
  EXPECT_EQ(coded.substr(0, 2), "\x01\x1F");
  EXPECT_NE(coded[2], ' ');
  EXPECT_NE(coded[4], '\x01');  // the flag stays on
  CodecRun back;
  EXPECT_EQ(codeLine(coded, back, CodecDirection::Decode), line);
}

TEST(Codec, FileRoundTripThroughTheProgram) {
  const std::string dir = freshDir();
  writeFile(dir + "/KXMENU.TMP", sourceSettings());
  ASSERT_EQ(kxtest::runCompanion(dir, "kxhelp", {"/", std::to_string(kPackCode)}, ""), 0);
  ASSERT_TRUE(exists(dir + "/KXMENU.CFG"));
  const std::string cfg = readFile(dir + "/KXMENU.CFG");
  EXPECT_EQ(cfg.size(), sourceSettings().size());
  EXPECT_EQ(cfg.substr(cfg.size() - 2), "\r\n");
  // The codec modes show nothing.
  const kxtest::Snapshot s = kxtest::readSnapshot(dir, "final");
  ASSERT_TRUE(s.ok);
  EXPECT_EQ(s.row(1, 2), std::string(80, ' '));

  unlink((dir + "/KXMENU.TMP").c_str());
  ASSERT_EQ(kxtest::runCompanion(dir, "kxhelp", {unpackTail()}, ""), 0);
  EXPECT_EQ(readFile(dir + "/KXMENU.TMP"), sourceSettings());
}

TEST(Codec, ShippedConfigurationHoldsTheSuggestedSettings) {
  const std::string dir = freshDir();
  kxtest::copyFromDist(dir, "KXMENU.CFG");
  ASSERT_EQ(kxtest::runCompanion(dir, "kxhelp", {unpackTail()}, ""), 0);
  EXPECT_EQ(readFile(dir + "/KXMENU.TMP"), sourceSettings());
}

// Missing or short input: no output at all, and an older output untouched.
TEST(Codec, MissingOrShortInputWritesNothing) {
  struct Case {
    const char* what;
    bool present;
    std::string content;
  };
  const Case cases[] = {
      {"no file", false, ""},
      {"empty file", true, ""},
      {"one line", true, firstLineOnly()},
  };
  for (CodecDirection dir : {CodecDirection::Encode, CodecDirection::Decode}) {
    const std::string in = dir == CodecDirection::Encode ? "KXMENU.TMP" : "KXMENU.CFG";
    const std::string out = dir == CodecDirection::Encode ? "KXMENU.CFG" : "KXMENU.TMP";
    for (const Case& c : cases) {
      for (bool oldOutput : {false, true}) {
        InDir here(freshDir());
        if (c.present) writeFile(in, c.content);
        if (oldOutput) writeFile(out, "OLD\r\nOLD\r\n");
        EXPECT_FALSE(convertFile(in, out, dir)) << c.what;
        if (oldOutput) {
          EXPECT_EQ(readFile(out), "OLD\r\nOLD\r\n") << c.what;
        } else {
          EXPECT_FALSE(exists(out)) << c.what;
        }
        for (const auto& e : std::filesystem::directory_iterator("."))  // no temporary file left
          EXPECT_NE(e.path().filename().string()[0], '.') << c.what << ": " << e.path();
      }
    }
  }
}

// An output that cannot be written (here a folder holds its name, which
// no save can replace, whoever runs it) is a failure the game must be told
// of; the input and whatever held the name stay as they were.
TEST(Codec, OutputThatCannotBeWrittenIsAFailure) {
  for (CodecDirection dir : {CodecDirection::Encode, CodecDirection::Decode}) {
    const bool encode = dir == CodecDirection::Encode;
    const std::string in = encode ? "KXMENU.TMP" : "KXMENU.CFG";
    const std::string out = encode ? "KXMENU.CFG" : "KXMENU.TMP";
    SCOPED_TRACE(out);
    InDir here(freshDir());
    writeFile(in, sourceSettings());
    ASSERT_TRUE(std::filesystem::create_directory(out));
    EXPECT_EQ(convertSettings(in, out, dir), ConvertResult::WriteFailed);
    EXPECT_FALSE(convertFile(in, out, dir));

    EXPECT_NE(kxtest::runCompanion(here.dir, "kxhelp", {encode ? packTail() : unpackTail()}, ""), 0);
    EXPECT_TRUE(std::filesystem::is_directory(out));
    EXPECT_EQ(readFile(in), sourceSettings());
    for (const auto& e : std::filesystem::directory_iterator(here.dir))
      EXPECT_NE(e.path().filename().string()[0], '.') << "left behind: " << e.path();
  }
  // Missing and short inputs still end cleanly.
  InDir here(freshDir());
  EXPECT_EQ(convertSettings("KXMENU.TMP", "KXMENU.CFG", CodecDirection::Encode), ConvertResult::NoInput);
  writeFile("KXMENU.TMP", firstLineOnly());
  EXPECT_EQ(convertSettings("KXMENU.TMP", "KXMENU.CFG", CodecDirection::Encode), ConvertResult::NoInput);
  EXPECT_EQ(kxtest::runCompanion(here.dir, "kxhelp", {packTail()}, ""), 0);
  EXPECT_FALSE(exists("KXMENU.CFG"));
}

TEST(Codec, FirstStartWithoutConfigurationEndsCleanly) {
  const std::string dir = freshDir();
  EXPECT_EQ(kxtest::runCompanion(dir, "kxhelp", {unpackTail()}, ""), 0);
  EXPECT_FALSE(exists(dir + "/KXMENU.TMP"));
}

TEST(Codec, DamagedConfigurationDecodesToSomethingWithoutCrashing) {
  const std::string garbage[] = {
      std::string("\x00\x01\xFF\x7F", 4) + "\r\n" + std::string(5000, '\xFE') + "\r\n",
      "ab\rcd\r\n\r\n",           // a lone CR ends a line too
      "\n\n\n\n",                 // bare line ends
      std::string("x\x1A\r\ny\r\n"),
  };
  for (const std::string& g : garbage) {
    InDir here(freshDir());
    writeFile("KXMENU.CFG", g);
    EXPECT_TRUE(convertFile("KXMENU.CFG", "KXMENU.TMP", CodecDirection::Decode));
    // Whatever came out, it holds as many characters as the two lines read,
    // each ending at CR, LF or CR LF.
    size_t len[2] = {}, pos = 0;
    for (size_t& n : len) {
      const size_t end = g.find_first_of("\r\n", pos);
      n = end - pos;
      pos = end + (g.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
    EXPECT_EQ(readFile("KXMENU.TMP").size(), len[0] + len[1] + 4) << testing::PrintToString(g);
  }
}

TEST(Codec, CrashWhileWritingKeepsThePreviousConfiguration) {
  const std::string dir = freshDir();
  writeFile(dir + "/KXMENU.TMP", sourceSettings());
  writeFile(dir + "/KXMENU.CFG", "OLD\r\nOLD\r\n");
  EXPECT_NE(kxtest::runCompanion(dir, "kxhelp", {packTail()}, "", {{"KX_CRASH_AFTER_WRITES", "1"}}), 0);
  EXPECT_EQ(readFile(dir + "/KXMENU.CFG"), "OLD\r\nOLD\r\n");
}

}  // namespace
