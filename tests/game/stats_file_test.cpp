// The kept statistics file: what it reads back, what it refuses, and how a
// finished game is added to it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/stats.h"
#include "tests/game/fixture.h"

namespace {

// Exercises the statistics from single deliveries up to the stored text. noteDelivery and noteRest
// bracket one bowl and update the running figures in stats; addGameToKept merges those figures
// into the record of the named opponent and puts it in front; keptText and readKeptText turn the
// list into text and back. Both stats and g are shared by the tests, so the figures are reset
// before use.
std::string header() { return std::string(kStatsHeader) + "\r\n"; }

// Every number brings its own leading comma, so the result can follow a quoted name directly, and
// one number fewer leaves room to append a bad last item.
std::string numbers(int count, const std::string& each = "1") {
  std::string s;
  for (int i = 0; i < count; ++i) s += "," + each;
  return s;
}

TEST(KeptStatistics, AGameAddedIsReadBackAsWritten) {
  resetGameStats();
  // Two ends in which the first player scores 2 and then 0. The same game is added twice for one
  // opponent, so shots grow to 2 + 2 = 4 and ends to 4, while the best end stays 2.
  stats.endShots = {{2, 0}, {0, 3}};
  stats.players[0] = {1, 2, 2, 8, 1, 5, 0, 0};
  stats.players[1] = {1, 3, 3, 7, 2, 4, 1, 1};
  std::vector<KeptRecord> kept;
  addGameToKept(kept, "two players", false);
  addGameToKept(kept, "computer, accuracy 98", true);
  // Adding to an opponent already in the list updates that record and moves it to the front,
  // instead of making a third one.
  addGameToKept(kept, "two players", true);

  std::vector<KeptRecord> back;
  ASSERT_TRUE(readKeptText(keptText(kept), back));
  ASSERT_EQ(back.size(), 2u);
  // the opponent last played comes first; each opponent keeps its own
  EXPECT_EQ(back[0].opponent, "two players");
  EXPECT_EQ(back[0].games, 2);
  EXPECT_EQ(back[0].won, 1);
  EXPECT_EQ(back[0].ends, 4);
  EXPECT_EQ(back[0].you.shots, 4);
  EXPECT_EQ(back[0].you.bestEnd, 2) << "the best end is the best, not a sum";
  EXPECT_EQ(back[0].them.drivesStruck, 2);
  EXPECT_EQ(back[1].opponent, "computer, accuracy 98");
  EXPECT_EQ(back[1].games, 1);
  EXPECT_EQ(back[1].you.draws, 8);
}

TEST(KeptStatistics, DamagedTextIsRefusedWhole) {
  const std::string good = "\"two players\"" + numbers(kNumbersPerRecord) + "\r\n";
  std::string tooMany = header();
  // The loop includes the limit itself, so the text holds exactly one record too many.
  for (size_t i = 0; i <= kMaxKeptRecords; ++i) tooMany += good;
  const std::string longName =
      "\"" + std::string(kMaxOpponentName + 1, 'a') + "\"" + numbers(kNumbersPerRecord);
  struct Case {
    const char* what;
    std::string text;
  };
  const Case cases[] = {
      {"empty", ""},
      {"no header", good},
      {"another header", "K-X LAWN BOWLS STATISTICS 2\r\n" + good},
      {"a number short", header() + "\"x\"" + numbers(kNumbersPerRecord - 1)},
      {"a number more", header() + "\"x\"" + numbers(kNumbersPerRecord + 1)},
      {"negative", header() + "\"x\"" + numbers(kNumbersPerRecord - 1) + ",-1"},
      {"a fraction", header() + "\"x\"" + numbers(kNumbersPerRecord - 1) + ",1.5"},
      {"eight digits", header() + "\"x\"" + numbers(kNumbersPerRecord - 1) + ",12345678"},
      {"an empty item", header() + "\"x\"" + numbers(kNumbersPerRecord - 1) + ","},
      {"unquoted name", header() + "x" + numbers(kNumbersPerRecord)},
      {"unclosed quote", header() + "\"x" + numbers(kNumbersPerRecord)},
      {"a control character", header() + "\"x\x01\"" + numbers(kNumbersPerRecord)},
      {"a name too long", header() + longName},
      {"too many records", tooMany},
      {"a good record, then a bad one", header() + good + "junk\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<KeptRecord> records;
    EXPECT_FALSE(readKeptText(c.text, records));
    // The last case matters most here: its first record is valid, yet it must not be left in the
    // list when a later line fails.
    EXPECT_TRUE(records.empty());
  }
  std::vector<KeptRecord> records;
  // Shows that the plain record used above is accepted, so the refusals come from the damage. Both
  // records carry the same name and are still two: reading does not merge them.
  EXPECT_TRUE(readKeptText(header() + good + "\n" + good, records))
      << "blank lines and bare LF are fine";
  EXPECT_EQ(records.size(), 2u);
}

TEST(KeptStatistics, TheOldestOpponentMakesRoomWhenTheFileIsFull) {
  resetGameStats();
  std::vector<KeptRecord> kept;
  // Three games more than fit, each against a new opponent; the size stays at the limit and the
  // newest name is in front.
  for (size_t i = 0; i < kMaxKeptRecords + 3; ++i)
    addGameToKept(kept, "level " + std::to_string(i), true);
  EXPECT_EQ(kept.size(), kMaxKeptRecords);
  EXPECT_EQ(kept.front().opponent, "level " + std::to_string(kMaxKeptRecords + 2));
  std::vector<KeptRecord> back;
  // A full list must still pass the reader's own limits, or the file could be written but not read
  // again.
  EXPECT_TRUE(readKeptText(keptText(kept), back));
}

// A drive that moves nothing did not strike; a draw is measured from the
// jack's edge, on the green only.
TEST(GameStatistics, DrawsAndDrivesAsTheyFinish) {
  kxtest::freshGame();
  g.set.vs_pc = 0;
  g.set.pc_side = 4;
  g.objects[0] = {};
  g.objects[0].x = kCentreLineX;
  g.objects[0].y = 60;
  struct Case {
    const char* what;
    float shotType, x, y;
    bool moveJack;
    float draws, inBowl, inMat, drives, struck;
  };
  const Case cases[] = {
      {"draw touching the jack", 0, kCentreLineX + 3, 60, false, 1, 1, 1, 0, 0},
      {"draw a bowl's width off", 0, kCentreLineX, 60 + 3 + kBowlWidth, false, 1, 1, 1, 0, 0},
      {"draw beyond a bowl's width", 0, kCentreLineX, 60 + 3 + kBowlWidth + 1, false, 1, 0, 1, 0,
       0},
      {"draw beyond a mat's length", 0, kCentreLineX, 60 + 3 + kMatLength + 1, false, 1, 0, 0, 0,
       0},
      {"draw in the ditch", 0, kCentreLineX, 10, false, 1, 0, 0, 0, 0},
      {"drive that missed", 1, kCentreLineX + 60, 5, false, 0, 0, 0, 1, 0},
      {"drive that struck the jack", 1, kCentreLineX, 5, true, 0, 0, 0, 1, 1},
  };
  // The distance counts from 3 units off the jack's centre. A bowl at 60 + 3 + kBowlWidth is thus
  // exactly one width away and still counts, while one unit more does not; the mat's length is
  // tested one unit beyond. In the ditch at y 10 the draw is counted but not measured.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    resetGameStats();
    g.demoMode = 0;
    g.demoInEnd = 0;
    g.pcShooting = 0;
    g.shotType = c.shotType;
    g.nextBowl = 1;
    g.objects[1].colour = 1;
    // The jack goes back before each delivery, since a case may have moved it.
    g.objects[0].y = 60;
    // Must run while the jack is still at 60: moving it to 30 between this call and noteRest is
    // what makes the drive count as struck.
    noteDelivery();
    g.objects[1].x = c.x;
    g.objects[1].y = c.y;
    if (c.moveJack) g.objects[0].y = 30;
    noteRest();
    // Bowl 1 has colour 1 and pc_side is 4, so the figures go to the first player.
    const PlayerFigures& f = stats.players[0];
    EXPECT_EQ(f.draws, c.draws);
    EXPECT_EQ(f.drawsInBowl, c.inBowl);
    EXPECT_EQ(f.drawsInMat, c.inMat);
    EXPECT_EQ(f.drives, c.drives);
    EXPECT_EQ(f.drivesStruck, c.struck);
  }
  // Demo deliveries are not counted.
  resetGameStats();
  g.demoMode = 1;
  noteDelivery();
  noteRest();
  // Both sides are summed, so a demo draw credited to either player would show.
  EXPECT_EQ(stats.players[0].draws + stats.players[1].draws, 0);
}

}  // namespace
