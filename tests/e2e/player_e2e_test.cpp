// What a player meets, run through the console automation: in the play
// edition a held delivery key, the weight meter, both quote keys, the end of
// a won game, demo ends, the plan map's heading and the information line; in
// the learning edition the order of the lessons and a fresh end for each.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/platform.h"
#include "tests/e2e/e2e_support.h"

namespace {

using e2e::Session;

// kxdetail's picture skipped, the first screen, and the opening roll of the
// jack over: from here a swing key starts a swing.
const std::string kStart = "wait 5\nkey space\nwaitfor Press [ F1 ]\nwait 30\n";
const std::string kBowl = "key up\nwait 56\nkey up\nwait 20\n";

enum Field { kAutoSpeed = 1, kScore1 = 8, kScore4 = 9, kEndScore = 15, kGrassSpeed = 25 };

float field(const std::vector<float>& rec, int pos) {
  return rec.size() >= static_cast<size_t>(pos) ? rec[pos - 1] : -999;
}

std::vector<float> shippedWith(std::initializer_list<std::pair<int, float>> changes) {
  std::vector<float> rec = Session::shippedSettings();
  for (auto [pos, v] : changes) rec[pos - 1] = v;
  return rec;
}

// Eight deliveries by hand (two players), the last one waited for with `last`.
std::string bowlsByHand(int n, const std::string& last) {
  std::string s;
  for (int i = 1; i <= n; ++i) s += kBowl + (i < n ? "waitfor Your turn\nwait 10\n" : "waitfor " + last + "\n");
  return s;
}

using Pixels = std::vector<unsigned char>;
unsigned char at(const Pixels& px, int x, int y) { return px[static_cast<size_t>(y) * 640 + x]; }

// The weight meter's reading in attribute `attr` (13 the bar, seen in its
// middle column; 7 the outline of the last delivery, seen in its left edge):
// the weight its top stands for, or -1 when it is not on the screen.
float meterWeight(const Pixels& px, int attr) {
  if (px.size() != 640u * 350u) return -1;
  const int column = attr == 13 ? 462 : 457;
  for (int y = 146; y <= 341; ++y)
    if (at(px, column, y) == attr) return 45 + (341 - y) / 2.8f;
  return -1;
}

TEST(Delivery, HoldingTheKeyBuildsWeightAndOnlyANewPressLetsTheBowlGo) {
  // Two seconds held: the auto-repeats from half a second on are no second
  // press, so the swing goes on (35 passes a second, 0.55 a pass).
  Session run("hold");
  ASSERT_EQ(run.play("kxbowls", kStart + "hold up 140\nwait 4\nsnap held\nkey up\nwait 4\n"
                                         "snap released\nwait 150\nsnap running\nwait 300\n"
                                         "snap pcwaits\nwaitfor Your bowl...\nwait 10\nsnap next\n"),
            0)
      << run.stderrText();
  const float held = meterWeight(run.pagePixels("held"), 13);
  EXPECT_GT(held, 80) << "the swing ended early";
  EXPECT_FALSE(run.snap("held").has("Total")) << "the bowl left while the key was held";
  EXPECT_TRUE(run.snap("released").has("Total")) << "the new press lets the bowl go";

  // The weight just bowled stays on the meter through the band sweeps, while
  // the bowl runs and through the PC's turn, until the next swing.
  EXPECT_TRUE(run.snap("running").has("Total"));
  EXPECT_FALSE(run.snap("pcwaits").has("Your bowl...")) << "already the player's turn";
  for (const char* snap : {"released", "running", "pcwaits", "next"}) {
    SCOPED_TRACE(snap);
    const float shown = meterWeight(run.pagePixels(snap), 7);
    EXPECT_GE(shown, held - 0.5f);
    EXPECT_LE(shown, held + 3) << "two more passes of the swing at most";
  }
}

// While a bowl runs the line shows the score, the eighth bowl's too: no
// turn message is left standing from before it.
TEST(Status, EveryRunningBowlShowsTheScoreLine) {
  Session run("eighth");
  ASSERT_EQ(run.play("kxbowls", kStart + "key '\nwait 10\n" + bowlsByHand(6, "Player-1, Your turn") +
                                    "wait 10\n" + kBowl + "snap seventh\nwaitfor Player-2, Your turn\n" +
                                    "wait 10\n" + kBowl + "snap eighth\nwaitfor Calculating\n"),
            0)
      << run.stderrText();
  for (const char* snap : {"seventh", "eighth"}) {
    SCOPED_TRACE(snap);
    const std::string line = run.snap(snap).row(1);
    EXPECT_NE(line.find("Total"), std::string::npos) << line;
    EXPECT_EQ(line.find("Your turn"), std::string::npos) << line;
  }
}

// " NEW GRASS CONDITIONS " at row 24 from column 3: its cells are painted
// whole, the glyphs in attribute 15 on 0, where the green would be.
bool grassNoticeShown(const Pixels& px) {
  if (px.size() != 640u * 350u) return false;
  int glyph = 0, ground = 0;
  for (int y = 322; y < 336; ++y)
    for (int x = 16; x < 16 + 22 * 8; ++x) {
      glyph += at(px, x, y) == 15;
      ground += at(px, x, y) == 0;
    }
  return glyph > 300 && glyph + ground == 14 * 22 * 8;
}

// With grass 160 every new end (first end, "n", F3, R) shows the notice for
// two seconds or more, gone after six; with a fixed grass never. The weight
// meter keeps the last delivery's mark through all of it, O included.
TEST(Grass, EveryNewEndAt160SaysSoAndTheMeterKeepsTheLastWeight) {
  const struct {
    float grass;
    bool notice;
  } cases[] = {{160, true}, {120, false}};
  const std::string twoSeconds = "wait 140\n";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.grass);
    Session run("grass");
    run.saveSettings(shippedWith({{kGrassSpeed, c.grass}}));
    const std::string script = "wait 5\nkey space\nwaitfor Press [ F1 ]\n" + twoSeconds + "snap start\n" +
                               "wait 300\nsnap startgone\n" + kBowl + "wait 10\nsnap bowled\n" +
                               "key n\n" + twoSeconds + "snap n\nwait 300\nsnap ngone\n" +
                               "key f3\n" + twoSeconds + "snap f3\nkey o\nwait 5\nsnap o\n" +
                               "key r\n" + twoSeconds + "snap r\n";
    ASSERT_EQ(run.play("kxbowls", script), 0) << run.stderrText();
    for (const char* snap : {"start", "n", "f3", "r"})
      EXPECT_EQ(grassNoticeShown(run.pagePixels(snap)), c.notice) << snap;
    for (const char* snap : {"startgone", "ngone"}) EXPECT_FALSE(grassNoticeShown(run.pagePixels(snap))) << snap;

    EXPECT_NEAR(meterWeight(run.pagePixels("startgone"), 7), 56, 0.5f) << "the set-up mark";
    const float bowled = meterWeight(run.pagePixels("bowled"), 7);
    EXPECT_GT(bowled, 52) << "a real swing, no stub";
    for (const char* snap : {"n", "ngone", "f3", "o", "r"})
      EXPECT_NEAR(meterWeight(run.pagePixels(snap), 7), bowled, 0.5f) << snap;
  }
}

TEST(Keys, EitherQuoteSwitchesToTwoPlayers) {
  const struct {
    const char* key;
    const char* turn;
  } cases[] = {{"x", "Your bowl...       "}, {"'", "Player-1, Your turn"}, {"\"", "Player-1, Your turn"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    Session run("quote");
    const std::string quote = "key " + std::string(c.key) + "\nwait 10\n";
    ASSERT_EQ(run.play("kxbowls", kStart + quote + "key n\nwait 60\nsnap next\n"), 0) << run.stderrText();
    EXPECT_EQ(run.snap("next").row(1).substr(1, 19), c.turn);
  }
}

// The map from below its heading to above the gauges.
int mapChanges(const Pixels& a, const Pixels& b) {
  if (a.size() != b.size() || a.size() != 640u * 350u) return -1;
  int n = 0;
  for (int y = 17; y <= 320; ++y)
    for (int x = 483; x <= 637; ++x) n += at(a, x, y) != at(b, x, y);
  return n;
}

TEST(WholeGame, NoBowlIsPlayedOnceTheGameIsWon) {
  // The PC leads 5 : 3; while the player's bowl runs, the target score is
  // lowered to 5 in the editor. The game is over at once: the PC, whose
  // bowl is next, does not play it.
  Session run("wonmidend");
  run.saveSettings(shippedWith({{kScore1, 3}, {kScore4, 5}}));
  const std::string toFive = "key f2\nwaitfor GAME-SETTINGS\nkey down\nkey enter\nwait 5\ntype 5\n"
                             "key enter\nwait 5\nkey space\nkey enter\nwait 20\n";
  ASSERT_EQ(run.play("kxbowls", kStart + kBowl + toFive + "waitfor Game complete\nwait 10\nsnap won\n"
                                                          "wait 1000\nsnap later\n"),
            0)
      << run.stderrText();
  EXPECT_EQ(run.snap("later").row(1).substr(1, 44), "!!! I win !!! Game complete, (R)esetGame.   ");
  EXPECT_EQ(mapChanges(run.pagePixels("won"), run.pagePixels("later")), 0) << "a bowl was played";
}

TEST(Demo, AnEndBegunInDemoModeNeverCounts) {
  // A demo end is played out, the next one begins in demo mode, and demo
  // mode is left at once: that end is finished by hand and closes 0 : 0.
  Session run("demoend");
  ASSERT_EQ(run.play("kxbowls", kStart + "key '\nwait 10\nkey d\nwaitfor Demo mode, Type\n"
                                         "waitfor Total\nkey d\nwait 30\n" +
                                         bowlsByHand(8, "End over!") + "wait 10\nsnap over\n"),
            0)
      << run.stderrText();
  EXPECT_EQ(run.snap("over").row(1).substr(45, 13), "Total   0   0");
  std::vector<float> saved = run.savedSettings();
  EXPECT_EQ(field(saved, kScore1), 0);
  EXPECT_EQ(field(saved, kScore4), 0);
}

TEST(PlanMap, BowlsInTheFarDitchLeaveTheHeadingWhole) {
  // Held to the greatest weight the bowl runs into the far ditch, which lies
  // under the heading: the mark shows only between the heading's letters.
  // A fast green of its own, not a random one, makes sure of the ditch.
  Session run("heading");
  run.saveSettings(shippedWith({{kGrassSpeed, 100}}));
  ASSERT_EQ(run.play("kxbowls", kStart + "snap start\nhold up 400\nwait 800\nsnap ditch\n"), 0)
      << run.stderrText();
  const Pixels before = run.pagePixels("start"), after = run.pagePixels("ditch");
  ASSERT_EQ(before.size(), 640u * 350u);
  ASSERT_EQ(after.size(), 640u * 350u);
  int damaged = 0, marked = 0;
  for (int y = 0; y <= 16; ++y)
    for (int x = 483; x <= 637; ++x) {
      if (at(before, x, y) != 3) damaged += at(after, x, y) != at(before, x, y);
      else marked += at(after, x, y) == 1 || at(after, x, y) == 9;  // the blue bowl
    }
  EXPECT_EQ(damaged, 0);
  EXPECT_GT(marked, 0) << "no bowl reached the ditch under the heading";
}

TEST(StatusLine, TheTotalsAreShownWhenNoEndIsInPlay) {
  const struct {
    const char* name;
    float endScore;
    const char* last;
    std::string message;
  } cases[] = {
      {"end over", 21, "End over!", "End over! (N)extend (R)esetGame"},
      {"game won", 1, "Game complete", " Game complete, (R)esetGame."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Session run("totals");
    run.saveSettings(shippedWith({{kEndScore, c.endScore}}));
    ASSERT_EQ(run.play("kxbowls", kStart + "key '\nwait 10\n" + bowlsByHand(8, c.last) + "wait 10\nsnap over\n"),
              0)
        << run.stderrText();
    const std::string line = run.snap("over").row(1);
    EXPECT_NE(line.substr(1, 44).find(c.message), std::string::npos) << line;
    ASSERT_EQ(line.substr(45, 5), "Total") << line;
    const int blue = std::stoi(line.substr(52, 2)), red = std::stoi(line.substr(56, 2));
    EXPECT_GE(blue + red, 1) << line;
    if (c.endScore == 1) {
      EXPECT_NE(line.find(blue > red ? "!!! You win !!!" : "!!! I win !!!"), std::string::npos) << line;
    } else {
      std::vector<float> saved = run.savedSettings();
      EXPECT_EQ(field(saved, kScore1), blue);
      EXPECT_EQ(field(saved, kScore4), red);
    }
  }
}

// Row 1 as the snapshot shows it, columns 1-45: `message` from column 2,
// and the shot-type label from column 22 when `label` is set.
std::string rowWith(const std::string& message, bool label) {
  std::string row(45, ' ');
  row.replace(1, message.size(), message);
  if (label) row.replace(21, 16, "    [ DRIVE ]   ");
  return row;
}

TEST(StatusLine, TheShotLabelNeverCoversAMessage) {
  // ENTER beside a short message, and over a long one: a long message gives
  // the line to the label alone for three seconds, then comes back.
  const struct {
    const char* name;
    std::string before, message;
    bool fits;
  } cases[] = {
      {"short message", "key x\nwait 10\nkey n\nwait 60\n", "Your bowl...", true},
      {"first key", "", "Press [ F1 ] for HELP and instructions", false},
      {"end over", "key '\nwait 10\n" + bowlsByHand(8, "End over!") + "wait 10\n",
       "End over! (N)extend (R)esetGame", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Session run("label");
    ASSERT_EQ(run.play("kxbowls", kStart + c.before + "snap before\nkey enter\nwait 4\nsnap label\n"
                                                     "wait 250\nsnap back\n"),
              0)
        << run.stderrText();
    EXPECT_EQ(run.snap("before").row(1).substr(0, 45), rowWith(c.message, false));
    EXPECT_EQ(run.snap("label").row(1).substr(0, 45), rowWith(c.fits ? c.message : "", true));
    // The F1 prompt is gone with the first key: the turn message follows it.
    const std::string back = c.message[0] == 'P' ? "Your bowl..." : c.message;
    EXPECT_EQ(run.snap("back").row(1).substr(0, 45), rowWith(back, c.fits));
  }
}

// ------------------------------------------------------ learning edition

const std::string kLearnStart = "wait 5\nwaitfor Your bowl...\nwait 30\n";

std::vector<std::string> sceneCalls(const Session& run) {
  std::vector<std::string> out;
  for (const std::string& c : run.calls())
    if (c.rfind("kxloader", 0) == 0) out.push_back(c);
  return out;
}

TEST(LearnScenes, AfterAResetTheLessonsKeepTheirOrder) {
  // "r" leaves the play edition's direction of play at -1; the lesson is
  // still the scene of scene_offset, and lesson 1 has nothing before it.
  Session run("learnreset");
  ASSERT_EQ(run.play("kxlearn", kLearnStart + "key r\nwait 20\nkey f3\nwait 20\nkey f4\nwait 20\n"
                                              "key f4\nwait 20\n"),
            0)
      << run.stderrText();
  EXPECT_EQ(sceneCalls(run), (std::vector<std::string>{
                                 "kxloader @  0 tmp=no",
                                 "kxloader @  80 tmp=no",
                                 "kxloader @  81 tmp=no",
                                 "kxloader @  80 tmp=no",
                                 "kxloader @  80 tmp=no",
                             }));
}

// "+" and "-" show the speed level and the three settings it gives, each
// after its letter in the settings editor (C band, B window, A delay), on
// the work page at row 9 from column 3, over nothing but the view.
TEST(SpeedReadout, NamesEachSettingByItsEditorLetter) {
  const struct {
    float level;
    const char* keys;
    const char* readout;
  } cases[] = {
      {14, "key +\n", "[ 15 ] C19 B50 A0   "},
      {2, "key -\n", "[ 1 ] C5 B8 A0      "},
      {33, "key +\n", "[ 34 ] C19 B124 A25 "},
      {1, "key -\nkey -\n", "[ 0 ] C2 B5 A0      "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.readout);
    Session run("readout");
    run.saveSettings(shippedWith({{kAutoSpeed, c.level}}));
    ASSERT_EQ(run.play("kxbowls", kStart + c.keys + "wait 5\nsnap readout\n"), 0)
        << run.stderrText();
    const std::string row = run.snap("readout").row(9, 1);
    EXPECT_EQ(row.substr(0, 22), "  " + std::string(c.readout)) << row;
  }
}

// Pixels of bowl marks (the side colours) on the green part of the map.
int bowlMarkPixels(const Pixels& px) {
  if (px.size() != 640u * 350u) return -1;
  int n = 0;
  for (int y = 18; y < 270; ++y)
    for (int x = 483; x < 636; ++x) {
      const unsigned char a = at(px, x, y);
      n += a == 1 || a == 4 || a == 9 || a == 12;
    }
  return n;
}

TEST(LearnScenes, EachLessonStartsAFreshEnd) {
  // A bowl is played and the PC's turn comes; F3 (and F4) go to another
  // lesson, where the player bowls first on an empty green.
  for (const char* key : {"f3", "f4"}) {
    SCOPED_TRACE(key);
    Session run("learnfresh");
    ASSERT_EQ(run.play("kxlearn", kLearnStart + kBowl + "waitfor Total\nwait 300\nsnap played\nkey " + key +
                                      "\nwait 900\nsnap lesson\n"),
              0)
        << run.stderrText();
    EXPECT_GT(bowlMarkPixels(run.pagePixels("played")), 0);
    EXPECT_EQ(bowlMarkPixels(run.pagePixels("lesson")), 0) << "the old end went on";
    // Eight bowls wait behind the mat again.
    const Pixels px = run.pagePixels("lesson");
    int waiting = 0;
    for (int b = 1; b <= 8; ++b) waiting += at(px, 560 - 45 + 10 * b, 344) != 3;
    EXPECT_EQ(waiting, 8);
  }
}

}  // namespace
