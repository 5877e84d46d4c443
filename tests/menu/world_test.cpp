// The world list: reading kx-world.txt and kx-world.inf whatever they hold,
// the merge, the insertion, and the confirmation sums.
#include <random>

#include "menu_fixture.h"

using namespace menutest;

namespace {

// Positions count from 1. The braces zero the whole list, so positions without a rating hold 0 and
// an empty name, which the merge tests rely on.
WorldList listOf(std::initializer_list<float> ratings) {
  WorldList l{};
  int pos = 1;
  for (float r : ratings) {
    l[pos].name = "P" + std::to_string(pos);
    l[pos].country = "C" + std::to_string(pos);
    l[pos].rating = r;
    ++pos;
  }
  return l;
}

WorldEntry entry(const std::string& name, float rating) { return {name, "X", rating}; }

std::vector<float> ratings(const WorldList& l, int upTo = 12) {
  std::vector<float> v;
  for (int i = 1; i <= upTo; ++i) v.push_back(l[i].rating);
  return v;
}

WorldList parsedWorld(const std::string& text) {
  kx::TextIn in;
  in.openText(text);
  WorldList l{};
  parseWorldText(in, l);
  return l;
}

std::vector<WorldEntry> parsedInf(const std::string& text) {
  kx::TextIn in;
  in.openText(text);
  return parseWorldInf(in);
}

}  // namespace

TEST(WorldList, ShippedListReadsNineDescendingEntries) {
  kx::TextIn in;
  ASSERT_TRUE(in.open(std::string(KX_SOURCE_DIR) + "/data/kx-world.txt", true));
  WorldList l{};
  parseWorldText(in, l);
  for (int i = 1; i <= 9; ++i) {
    EXPECT_FALSE(l[i].name.empty()) << i;
    EXPECT_FALSE(l[i].country.empty()) << i;
    EXPECT_GE(l[i].rating, 600) << i;
    EXPECT_LE(l[i].rating, 1100) << i;
    if (i > 1) {
      EXPECT_LT(l[i].rating, l[i - 1].rating) << i;
    }
  }
  EXPECT_EQ(l[10].rating, 0);
}

TEST(WorldList, ShortAndDamagedWorldText) {
  // The ten header lines are skipped by count, whatever they hold; the open quote in each must not
  // swallow the line end.
  std::string head;
  for (int i = 0; i < 10; ++i) head += "header line, with \"quotes\r\n";
  // two records, then the file ends
  WorldList l = parsedWorld(head + "1,\"Ann\",\"Peru\",950\r\n2,\"Bo\",\"Chad\",940\r\n");
  EXPECT_EQ(l[1].name, "Ann");
  EXPECT_EQ(l[2].rating, 940);
  EXPECT_EQ(l[3].name, "");
  EXPECT_EQ(l[3].rating, 0);
  // fewer than ten lines: an empty list
  l = parsedWorld("1,\"Ann\",\"Peru\",950\r\n");
  EXPECT_EQ(ratings(l, 9), std::vector<float>(9, 0));
  // garbage numbers and texts the files cannot carry
  l = parsedWorld(head + "x,\"" + std::string(80, 'N') + "\",Pe\"ru" + std::string(30, 'u') +
                  ",lots\r\n3,\"Open quote,Land,1e39\r\n4,nan,inf,-5\r\n");
  EXPECT_EQ(l[1].name, std::string(39, 'N'));
  // In an unquoted text a quote is dropped and reading goes on, so the country becomes "Peru" and
  // as many u's as fit into 19 characters. "lots" is no number and gives 0.
  EXPECT_EQ(l[1].country, "Peru" + std::string(15, 'u'));
  EXPECT_EQ(l[1].rating, 0);
  for (int i = 1; i <= 9; ++i) {
    EXPECT_LE(l[i].name.size(), 39u);
    EXPECT_LE(l[i].country.size(), 19u);
    EXPECT_EQ(l[i].name.find('"'), std::string::npos);
    EXPECT_TRUE(std::isfinite(l[i].rating) && l[i].rating >= 0 && l[i].rating <= 999999) << i;
  }
}

TEST(WorldList, RandomBytesNeverBreakTheReaders) {
  // The fixed seed makes every run use the same bytes, so a failure can be repeated.
  std::mt19937 rng(7);
  for (int round = 0; round < 200; ++round) {
    std::string bytes(rng() % 3000, '\0');
    for (char& c : bytes) {
      unsigned v = rng() % 8;
      // Three of the eight values give a separator or a quote; purely random bytes would seldom
      // form lines and fields.
      c = v == 0 ? '\n' : v == 1 ? ',' : v == 2 ? '"' : static_cast<char>(rng());
    }
    WorldList l = parsedWorld(bytes);
    mergeWorldInf(l, parsedInf(bytes));
    for (int i = 1; i <= kListSize; ++i) {
      ASSERT_LE(l[i].name.size(), 39u);
      ASSERT_LE(l[i].country.size(), 19u);
      for (char c : l[i].name + l[i].country) {
        ASSERT_NE(c, '"');
        // The cast is needed where char is signed: bytes from 128 up would be negative and fail
        // the comparison.
        ASSERT_GE(static_cast<unsigned char>(c), 32);
      }
    }
  }
}

TEST(WorldList, InfNeedsCompleteRecords) {
  EXPECT_TRUE(parsedInf("").empty());
  EXPECT_TRUE(parsedInf("\"header only\"\r\n").empty());
  std::vector<WorldEntry> v =
      parsedInf("HEADER\r\n1,\"A\",\"B\",900\r\n2,\"C\",\"D\",800\r\n3,\"E\"\r\n");
  // The first line is dropped as a header, and the third record, which ends after its name, is
  // dropped whole.
  ASSERT_EQ(v.size(), 2u);
  EXPECT_EQ(v[1].name, "C");
  EXPECT_EQ(v[1].rating, 800);
  std::string many = "H\r\n";
  for (int i = 0; i < 12; ++i) many += "0,\"n\",\"c\"," + std::to_string(1000 - i) + "\r\n";
  EXPECT_EQ(parsedInf(many).size(), 9u);  // nine records and no more
}

TEST(WorldList, Merge) {
  const std::initializer_list<float> base = {1000, 900, 800, 700, 600, 500, 400, 300, 200};
  // A record goes in above the first entry it beats, unless its rating is already listed. With 820
  // then 850, 820 takes position 3, then 850 beats it there and pushes it to 4. Of two records
  // with 850 the second finds the first and is left out.
  const struct {
    const char* what;
    std::vector<WorldEntry> inf;
    std::vector<float> expected;
  } cases[] = {
      {"between two", {entry("a", 850)},
       {1000, 900, 850, 800, 700, 600, 500, 400, 300, 200, 0, 0}},
      {"equal to a listed rating", {entry("a", 800)},
       {1000, 900, 800, 700, 600, 500, 400, 300, 200, 0, 0, 0}},
      {"below all nine", {entry("a", 150)},
       {1000, 900, 800, 700, 600, 500, 400, 300, 200, 0, 0, 0}},
      {"two beating position 3, the second pushing the first down",
       {entry("a", 820), entry("b", 850)},
       {1000, 900, 850, 820, 800, 700, 600, 500, 400, 300, 200, 0}},
      {"two beating position 3 in falling order", {entry("a", 850), entry("b", 820)},
       {1000, 900, 850, 820, 800, 700, 600, 500, 400, 300, 200, 0}},
      {"the same record twice", {entry("a", 850), entry("b", 850)},
       {1000, 900, 850, 800, 700, 600, 500, 400, 300, 200, 0, 0}},
      {"at the top", {entry("a", 2000)},
       {2000, 1000, 900, 800, 700, 600, 500, 400, 300, 200, 0, 0}},
  };
  for (const auto& c : cases) {
    WorldList l = listOf(base);
    mergeWorldInf(l, c.inf);
    EXPECT_EQ(ratings(l), c.expected) << c.what;
  }
  WorldList l = listOf(base);
  mergeWorldInf(l, {entry("Kim", 850)});
  // Name and rating move together: the entry that stood at 3 is now whole at 4.
  EXPECT_EQ(l[3].name, "Kim");
  EXPECT_EQ(l[4].name, "P3");
}

TEST(WorldList, MergeSeesEqualRatingsDownToPositionEleven) {
  // 250 beats position 9, but position 11 already holds 250
  WorldList m = listOf({1000, 900, 800, 700, 600, 500, 400, 300, 200});
  // Set by hand, because listOf was given nine ratings and left this position at 0.
  m[11].rating = 250;
  mergeWorldInf(m, {entry("a", 250)});
  EXPECT_EQ(m[9].rating, 200);
  // a record that beats none of the nine is never tried, whatever 10 holds
  WorldList l = listOf({1000, 900, 800, 700, 600, 500, 400, 300, 200});
  l[10].rating = 100;
  mergeWorldInf(l, {entry("a", 150)});
  EXPECT_EQ(ratings(l), (std::vector<float>{1000, 900, 800, 700, 600, 500, 400, 300, 200, 100, 0, 0}));
}

TEST(WorldList, EmptyListTakesTheInfRecords) {
  WorldList l{};
  // Any rating above 0 beats an empty position: 700 goes in first, 900 pushes it to 2, then 800
  // goes between them and pushes it to 3.
  mergeWorldInf(l, {entry("a", 700), entry("b", 900), entry("c", 800)});
  EXPECT_EQ(ratings(l, 4), (std::vector<float>{900, 800, 700, 0}));
}

TEST(WorldList, InsertionPushesDownToPositionThirteen) {
  WorldList l = listOf({1000, 900, 800, 700, 600, 500, 400, 300, 200, 150, 140, 130});
  // The caller chooses the position. All twelve places are filled, so the last entry, 130, moves
  // to 13, and the list must have room for it.
  insertEntryAt(l, 2, entry("new", 950));
  EXPECT_EQ(l[2].name, "new");
  EXPECT_EQ(l[3].rating, 900);
  EXPECT_EQ(l[13].rating, 130);
}

TEST(ConfirmationSums, FortyNumbersAfterFortyFiveLines) {
  std::string text;
  for (int i = 0; i < 45; ++i) text += "999,skipped\r\n";
  // Five numbers more than are read: all 45 would add up to 1035, and the 999 in the skipped lines
  // would show as well.
  for (int i = 1; i <= 45; ++i) text += std::to_string(i) + "\r\n";
  kx::TextIn in;
  in.openText(text);
  ConfirmationSums s = confirmationSums(in);
  EXPECT_EQ(s.sum1, 820);  // 1 + ... + 40

  // fewer numbers than expected: the sums use what is there
  std::string shortText;
  for (int i = 0; i < 45; ++i) shortText += "x\r\n";
  shortText += "1\r\n2\r\n";
  kx::TextIn a;
  a.openText(shortText);
  ConfirmationSums two = confirmationSums(a);
  EXPECT_EQ(two.sum1, 3);
  kx::TextIn b;
  // Both lines fall within the 45 skipped ones, so no number is left to add.
  b.openText("1\r\n2\r\n");
  ConfirmationSums none = confirmationSums(b);
  EXPECT_EQ(none.sum1, 0);
  // the second sum weighs every number, so it differs from an empty file
  EXPECT_NE(two.sum2, none.sum2);
  EXPECT_NE(s.sum2, two.sum2);
}

class ConfirmationFile : public InTempDir {};

TEST_F(ConfirmationFile, MissingIniGivesTheEmptySums) {
  ConfirmationSums s = readConfirmationSums();
  kx::TextIn empty;
  empty.openText("");
  EXPECT_EQ(s.sum1, 0);
  // The second sum is compared with that of an empty text, not with 0, so the test does not fix
  // what it is without numbers.
  EXPECT_EQ(s.sum2, confirmationSums(empty).sum2);
}

TEST(CheckValue, DependsOnTheRating) {
  EXPECT_NE(checkValue(0), checkValue(998));
  // A tenth of a point must already change the value, not just the whole number.
  EXPECT_NE(checkValue(998), checkValue(998.1f));
}
