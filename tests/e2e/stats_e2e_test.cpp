// The game's statistics as a player meets them: the screen after a game,
// the kept file across games and opponents, and a damaged kept file.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "contract/contract.h"
#include "game/stats.h"
#include "tests/e2e/e2e_support.h"

namespace {

using e2e::Session;

const std::string kStart = "wait 5\nkey space\nwaitfor Press [ F1 ]\n";

std::vector<float> shippedWith(std::initializer_list<std::pair<const char*, float>> changes) {
  std::vector<float> rec = Session::shippedSettings();
  for (auto [name, v] : changes) rec.at(handOffPosition(name) - 1) = v;
  return rec;
}

// One end bowled by hand in a two-player game, every bowl a NORMAL draw;
// `beforeTheClose` are keys pressed once the last bowl has stopped (the
// game given back to the computer, say).
std::string oneEndGame(const std::string& beforeTheClose = "") {
  std::string s = "key '\nwait 10\n";
  for (int i = 1; i <= 8; ++i) {
    s += "key up\nwait 56\nkey up\nwait 20\n";
    s += i < 8 ? "waitfor Your turn\nwait 10\n" : "waitfor Calculating\n";
  }
  s += beforeTheClose;
  s += "waitfor GAME STATISTICS\nsnap stats\nkey space\nwaitfor Game complete\nsnap won\n";
  return s + "key esc\nwait 5\nkey space\n";
}

// The totals at the right of the status line after a game: "Total  b  r".
std::pair<int, int> totals(const e2e::Snapshot& s) {
  const std::string row = s.row(1);
  return {std::stoi(row.substr(52, 2)), std::stoi(row.substr(56, 2))};
}

std::vector<KeptRecord> kept(const Session& run) {
  std::vector<KeptRecord> records;
  EXPECT_TRUE(readKeptText(run.read(kStatsFile), records)) << run.read(kStatsFile);
  return records;
}

// The first number on the screen row that starts with `label`.
int shownTotal(const e2e::Snapshot& s, const std::string& label, int page = 1) {
  for (int r = 5; r <= 9; ++r) {
    std::string row = s.row(r, page);
    if (row.rfind("  " + label, 0) != 0) continue;
    std::istringstream in(row.substr(12));
    std::vector<int> v;
    for (int x; in >> x;) v.push_back(x);
    return v.empty() ? -1 : v.back();
  }
  return -1;
}

TEST(Statistics, TheScreenAfterAGameAndTheKeptFileMatchWhatHappened) {
  Session run("stats");
  run.saveSettings(shippedWith({{"end_score", 1}}));
  ASSERT_EQ(run.play("kxbowls", kStart + oneEndGame()), 0) << run.stderrText();
  const e2e::Snapshot screen = run.snap("stats");
  EXPECT_TRUE(screen.has("This game: 1 end, two players", 1));
  const auto [blue, red] = totals(run.snap("won"));
  EXPECT_GE(blue + red, 1);
  // red is pc_side: Player-2
  EXPECT_EQ(shownTotal(screen, "Player-1"), blue);
  EXPECT_EQ(shownTotal(screen, "Player-2"), red);

  std::vector<KeptRecord> records = kept(run);
  ASSERT_EQ(records.size(), 1u);
  const KeptRecord& r = records[0];
  EXPECT_EQ(r.opponent, "two players");
  EXPECT_EQ(r.games, 1);
  EXPECT_EQ(r.won, blue > red ? 1 : 0);
  EXPECT_EQ(r.ends, 1);
  EXPECT_EQ(r.you.shots, blue);
  EXPECT_EQ(r.them.shots, red);
  EXPECT_EQ(r.you.endsWon + r.them.endsWon, 1);
  EXPECT_EQ(r.you.bestEnd, blue);
  // four draws a player, no drives
  EXPECT_EQ(r.you.draws, 4);
  EXPECT_EQ(r.them.draws, 4);
  EXPECT_EQ(r.you.drives + r.them.drives, 0);
  EXPECT_LE(r.you.drawsInBowl, r.you.drawsInMat);
  EXPECT_LE(r.you.drawsInMat, 4);
  // the winner's counting bowls lay nearer than a mat's length (a bowl
  // within an end can count from farther, so this is only a floor)
  EXPECT_EQ(run.stderrText().find("Could not save"), std::string::npos);
}

TEST(Statistics, KeptAcrossGamesAndApartForEachOpponent) {
  Session run("kept");
  run.saveSettings(shippedWith({{"end_score", 1}}));
  ASSERT_EQ(run.play("kxbowls", kStart + oneEndGame()), 0) << run.stderrText();
  const auto first = totals(run.snap("won"));
  run.saveSettings(shippedWith({{"end_score", 1}}));  // against the computer again, to begin with
  ASSERT_EQ(run.play("kxbowls", kStart + oneEndGame()), 0) << run.stderrText();
  const auto second = totals(run.snap("won"));
  std::vector<KeptRecord> records = kept(run);
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].games, 2);
  EXPECT_EQ(records[0].ends, 2);
  EXPECT_EQ(records[0].you.shots, first.first + second.first);
  EXPECT_EQ(records[0].them.shots, first.second + second.second);
  EXPECT_EQ(records[0].you.draws, 8);
}

// Against the computer each level keeps a record of its own. The games are
// bowled by hand as above and given to the computer before the end closes,
// on the winning side (so no rating asks for keys): a first game with the
// same seed and settings shows which side wins.
TEST(Statistics, EachComputerLevelKeepsItsOwnRecord) {
  Session probe("probe");
  probe.saveSettings(shippedWith({{"end_score", 1}}));
  ASSERT_EQ(probe.play("kxbowls", kStart + oneEndGame()), 0) << probe.stderrText();
  const auto [blue, red] = totals(probe.snap("won"));
  // red is pc_side in the record: "c" gives the computer blue
  const std::string toTheComputer = std::string(blue > red ? "key c\nwait 4\n" : "") + "key '\n";
  std::string keptSoFar = probe.read(kStatsFile);
  for (float accuracy : {98.0f, 50.0f}) {
    SCOPED_TRACE(accuracy);
    Session run("level");
    run.saveSettings(shippedWith({{"end_score", 1}, {"accuracy_pc", accuracy}}));
    run.write(kStatsFile, keptSoFar);
    ASSERT_EQ(run.play("kxbowls", kStart + oneEndGame(toTheComputer)), 0) << run.stderrText();
    EXPECT_TRUE(
        run.snap("stats").has("Against computer, accuracy " + std::to_string(int(accuracy)), 1));
    keptSoFar = run.read(kStatsFile);
  }
  std::vector<KeptRecord> records;
  ASSERT_TRUE(readKeptText(keptSoFar, records)) << keptSoFar;
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].opponent.rfind("computer, accuracy 50 ", 0), 0u) << records[0].opponent;
  EXPECT_EQ(records[1].opponent.rfind("computer, accuracy 98 ", 0), 0u) << records[1].opponent;
  EXPECT_EQ(records[2].opponent, "two players");
  for (int i = 0; i < 2; ++i) {
    EXPECT_EQ(records[i].games, 1);
    EXPECT_EQ(records[i].won, 0) << "the computer won";
    EXPECT_EQ(records[i].them.shots, std::max(blue, red));
  }
}

TEST(Statistics, ADamagedKeptFileIsSetAsideAndCountingStartsAgain) {
  const std::string damaged[] = {
      std::string("\x00\xff garbage\r\n", 12),
      std::string(kStatsHeader) + "\r\n\"two players\",1,1\r\n",
      std::string(kMaxStatsFileBytes + 10, 'x'),
  };
  for (const std::string& bad : damaged) {
    SCOPED_TRACE(bad.substr(0, 30));
    Session run("damaged");
    run.saveSettings(shippedWith({{"end_score", 1}}));
    run.write(kStatsFile, bad);
    // F9 before the game shows the file is damaged, and leaves it be
    ASSERT_EQ(
        run.play("kxbowls",
                 kStart + "key f9\nwaitfor GAME STATISTICS\nsnap early\nkey space\nwait 10\n" +
                     oneEndGame()),
        0)
        << run.stderrText();
    EXPECT_TRUE(run.snap("early").has("is damaged", 1));
    EXPECT_TRUE(run.snap("stats").has("was damaged: kept as kx-stats.bad", 1));
    EXPECT_EQ(run.read(kDamagedStatsFile), bad.substr(0, kMaxStatsFileBytes));
    std::vector<KeptRecord> records = kept(run);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].games, 1);
  }
}

}  // namespace
