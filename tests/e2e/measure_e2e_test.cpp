// The measure after the last bowl and the score card, through the console
// automation: two players bowl whole ends by hand, and what the measure says
// (side, shots, distances) is what the score then adds; the card lists every
// end with the running score, hides again, and comes up by itself when a
// game is won.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/e2e/e2e_support.h"

namespace {

using e2e::Session;

const std::string kStart = "wait 5\nkey space\nwaitfor Press [ F1 ]\nwait 30\nkey '\nwait 5\n";
const std::string kBowl = "key up\nwait 56\nkey up\nwait 20\n";

// An end of eight bowls by hand: a snapshot NAME-7 once the seventh has been
// counted, NAME when the measure shows, NAME-over when the end has closed
// (`closed` shows).
std::string handEnd(const std::string& name, const std::string& closed = "End over") {
  std::string s;
  for (int i = 1; i <= 8; ++i) {
    s += kBowl;
    if (i < 8) s += "waitfor Your turn\nwait 10\n";
    if (i == 7) s += "wait 200\nsnap " + name + "-7\n";
  }
  return s + "waitfor MEASURE:\nsnap " + name + "\nwaitfor " + closed + "\nwait 5\nsnap " + name +
         "-over\n";
}

struct Measure {
  bool found = false;
  std::string side, other;
  int shots = 0, gap = -1, otherGap = -1;  // -1: no counting bowl
};

Measure readMeasure(const e2e::Snapshot& s) {
  Measure out;
  const std::string row = s.row(24);
  const size_t at = row.find(" MEASURE: ");
  if (at == std::string::npos) return out;
  char side[8] = "", first[8] = "", other[8] = "", last[16] = "";
  int shots = 0, gap = 0;
  if (std::sscanf(row.c_str() + at, " MEASURE: %7s %d SHOT%*[S]  %7s %dcm  %7s %15s", side, &shots,
                  first, &gap, other, last) != 6 &&
      std::sscanf(row.c_str() + at, " MEASURE: %7s %d SHOT  %7s %dcm  %7s %15s", side, &shots,
                  first, &gap, other, last) != 6)
    return out;
  out.found = true;
  out.side = side;
  out.other = other;
  out.shots = shots;
  out.gap = gap;
  EXPECT_STREQ(first, side) << "the holding side's distance first: " << row;
  const std::string l = last;
  out.otherGap = l == "NONE" ? -1 : std::stoi(l);
  EXPECT_TRUE(l == "NONE" || (l.size() > 2 && l.substr(l.size() - 2) == "cm")) << row;
  EXPECT_TRUE(out.side == "BLUE" || out.side == "RED") << row;
  EXPECT_TRUE(shots >= 1 && shots <= 4) << row;
  return out;
}

// The totals at the right of row 1 once an end is over: blue, red.
std::pair<int, int> totals(const e2e::Snapshot& s) {
  const std::string row = s.row(1);
  EXPECT_NE(row.find("Total"), std::string::npos) << row;
  return {std::stoi(row.substr(52, 2)), std::stoi(row.substr(56, 2))};
}

TEST(Measure, SaysWhatTheScoreThenAddsAndTheCardListsEachEnd) {
  Session run("measure");
  ASSERT_EQ(run.play("kxbowls", kStart + handEnd("e1") + "key n\nwait 30\n" + handEnd("e2") +
                                    "key s\nwait 5\nsnap card\nkey s\nwait 5\nsnap hidden\n"),
            0)
      << run.stderrText();
  std::pair<int, int> before{0, 0};
  std::vector<Measure> ends;
  for (const char* end : {"e1", "e2"}) {
    SCOPED_TRACE(end);
    const std::string name = end;
    EXPECT_FALSE(run.snap(name + "-7").has("MEASURE:")) << "not before the last bowl";
    const Measure m = readMeasure(run.snap(name));
    ASSERT_TRUE(m.found) << run.snap(name).row(24);
    EXPECT_NE(m.side, m.other);
    if (m.otherGap >= 0) {
      EXPECT_LE(m.gap, m.otherGap) << "the holder lies nearer";
    }
    EXPECT_FALSE(run.snap(name + "-over").has("MEASURE:")) << "gone once the end is added";
    // the score changes by what the measure said, for the side it named
    const std::pair<int, int> after = totals(run.snap(name + "-over"));
    const bool blue = m.side == "BLUE";
    EXPECT_EQ(after.first - before.first, blue ? m.shots : 0);
    EXPECT_EQ(after.second - before.second, blue ? 0 : m.shots);
    before = after;
    ends.push_back(m);
  }
  // the card: a line per end with its shots and the score after it
  const e2e::Snapshot card = run.snap("card");
  EXPECT_NE(card.row(11).find("SCORE CARD"), std::string::npos) << card.row(11);
  int blue = 0, red = 0;
  for (size_t i = 0; i < ends.size(); ++i) {
    const bool b = ends[i].side == "BLUE";
    (b ? blue : red) += ends[i].shots;
    char line[64];
    std::snprintf(line, sizeof line, " %3zu  %4s  %3s  %3d-%-3d", i + 1,
                  b ? std::to_string(ends[i].shots).c_str() : "-",
                  b ? "-" : std::to_string(ends[i].shots).c_str(), blue, red);
    EXPECT_NE(card.row(13 + static_cast<int>(i)).find(line), std::string::npos)
        << "end " << i + 1 << ": " << card.row(13 + static_cast<int>(i));
  }
  EXPECT_EQ(card.row(13 + static_cast<int>(ends.size())).find_first_not_of(' '), std::string::npos)
      << "no line beyond the ends played";
  EXPECT_FALSE(run.snap("hidden").has("SCORE CARD")) << "S again hides it";
  EXPECT_FALSE(run.snap("hidden").has("END  BLUE"));
}

TEST(Measure, AWonGameShowsItsCardAndANewGameClearsIt) {
  Session run("card");
  std::vector<float> settings = Session::shippedSettings();
  settings[15 - 1] = 1;  // a game to one shot
  run.saveSettings(settings);
  ASSERT_EQ(run.play("kxbowls", kStart + handEnd("e1", "Game complete") +
                                    "wait 5\nsnap won\n"
                                    "key r\nwait 30\nsnap fresh\n"),
            0)
      << run.stderrText();
  const Measure m = readMeasure(run.snap("e1"));
  ASSERT_TRUE(m.found);
  const e2e::Snapshot won = run.snap("won");
  EXPECT_TRUE(won.has("SCORE CARD")) << "the card comes up by itself";
  EXPECT_NE(won.row(13).find(m.side == "BLUE" ? "   1     1    -" : "   1     -    1"),
            std::string::npos)
      << won.row(13);
  EXPECT_FALSE(run.snap("fresh").has("SCORE CARD"));
}

}  // namespace
