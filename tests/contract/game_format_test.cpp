// The format file: what it reads back and what it refuses.
#include <gtest/gtest.h>

#include <string>

#include "contract/game_format.h"

namespace {

// The three values go in as they are, so a case can put text no written number would give, such as
// "2.5" or nothing at all, into a file that is otherwise well formed.
std::string file(const std::string& ends, const std::string& bowls, const std::string& played) {
  return std::string(kFormatHeader) + "\r\nends " + ends + "\r\nbowls " + bowls + "\r\nplayed " +
         played + "\r\n";
}

TEST(GameFormatFile, WrittenAndReadBack) {
  for (GameFormat f :
       {GameFormat{}, GameFormat{2, 2, 1}, GameFormat{99, 3, 9999}, GameFormat{0, 4, 0}}) {
    // 7 occurs in none of the formats written out above, so a parse that returned true but left a
    // field alone would show in the comparisons.
    GameFormat back{7, 7, 7};
    ASSERT_TRUE(parseFormatText(formatText(f), back)) << formatText(f);
    EXPECT_EQ(back.ends, f.ends);
    EXPECT_EQ(back.bowls, f.bowls);
    EXPECT_EQ(back.endsPlayed, f.endsPlayed);
  }
  // Bare line feeds are accepted too, and so is a last line without an end.
  GameFormat lf;
  EXPECT_TRUE(parseFormatText(std::string(kFormatHeader) + "\nends 3\nbowls 2\nplayed 0", lf));
  EXPECT_EQ(lf.ends, 3);
}

TEST(GameFormatFile, AnythingElseIsTheStandardFormat) {
  struct Case {
    const char* what;
    std::string text;
  };
  // The number cases sit one step past what the test above accepts: 99 ends pass and 100 do not,
  // 9999 ends played pass and 10000 do not.
  const Case cases[] = {
      {"empty", ""},
      {"another header", "K-X LAWN BOWLS FORMAT 2\r\nends 1\r\nbowls 2\r\nplayed 0\r\n"},
      {"too many ends", file("100", "4", "0")},
      {"one bowl", file("2", "1", "0")},
      {"five bowls", file("2", "5", "0")},
      {"a negative", file("-1", "4", "0")},
      {"a fraction", file("2", "2.5", "0")},
      {"no digits", file("", "4", "0")},
      {"five digits", file("2", "2", "10000")},
      {"a line missing", std::string(kFormatHeader) + "\r\nends 2\r\nbowls 2\r\n"},
      {"a line more", file("2", "2", "0") + "extra 1\r\n"},
      {"lines in another order",
       std::string(kFormatHeader) + "\r\nbowls 2\r\nends 2\r\nplayed 0\r\n"},
      {"a blank inside", file("2 ", "2", "0")},
      {"a control character", file("2", "2", "0\x01")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Starts as a format that is not standard, so the checks show that a refused text resets the
    // struct instead of leaving it. The ends played need a check of their own, as standardFormat
    // ignores them.
    GameFormat f{5, 2, 3};
    EXPECT_FALSE(parseFormatText(c.text, f));
    EXPECT_TRUE(standardFormat(f));
    EXPECT_EQ(f.endsPlayed, 0);
  }
}

TEST(GameFormatFile, OnlyToTheScoreWithFourBowlsIsStandard) {
  EXPECT_TRUE(standardFormat(GameFormat{}));
  EXPECT_TRUE(standardFormat(GameFormat{0, 4, 3}));
  EXPECT_FALSE(standardFormat(GameFormat{1, 4, 0}));
  EXPECT_FALSE(standardFormat(GameFormat{0, 3, 0}));
  EXPECT_EQ(formatWords(GameFormat{}), "to the score, 4 bowls a player");
  EXPECT_EQ(formatWords(GameFormat{1, 2, 0}), "over 1 end, 2 bowls a player");
  EXPECT_EQ(formatWords(GameFormat{12, 3, 0}), "over 12 ends, 3 bowls a player");
}

}  // namespace
