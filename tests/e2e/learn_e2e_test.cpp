// The learning edition run as a player runs it, and both editions side by
// side from the same folder contents and the same keys.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "contract/contract.h"
#include "platform/platform.h"
#include "tests/e2e/e2e_support.h"
#include "tests/support/handoff.h"

namespace {

using e2e::Session;

const std::string kLearnStart = "wait 5\nwaitfor Your bowl...\n";

// A field of a saved record by its name in the hand-off record; -999 when
// the record is too short to hold it.
float field(const std::vector<float>& rec, const char* name) {
  const int pos = handOffPosition(name);
  return pos >= 1 && rec.size() >= static_cast<size_t>(pos) ? rec[pos - 1] : -999;
}

void setField(std::vector<float>& rec, const char* name, float v) {
  rec.at(handOffPosition(name) - 1) = v;
}

std::vector<std::string> loaderCalls(const Session& run) {
  std::vector<std::string> out;
  for (const std::string& c : run.calls())
    if (c.rfind("kxloader", 0) == 0 || c.rfind("kxmenu", 0) == 0) out.push_back(c);
  return out;
}

// The jack's plan mark: the only 3x3 block of attribute 15 on the map.
int jackMarkX(const Session& run, const std::string& snap) {
  std::vector<unsigned char> px = run.pagePixels(snap);
  if (px.size() != 640u * 350u) return -1;
  auto at = [&](int x, int y) { return px[static_cast<size_t>(y) * 640 + x]; };
  for (int y = 18; y < 320; ++y)
    for (int x = 483; x < 636; ++x) {
      bool block = true;
      for (int dy = -1; dy <= 1 && block; ++dy)
        for (int dx = -1; dx <= 1 && block; ++dx) block = at(x + dx, y + dy) == 15;
      if (block) return x;
    }
  return -1;
}

// Centres of bowl marks (attribute 9 or 12) on the green part of the map,
// above the mat, whose circles may take a bias colour.
int bowlMarkPixels(const Session& run, const std::string& snap) {
  std::vector<unsigned char> px = run.pagePixels(snap);
  if (px.size() != 640u * 350u) return -1;
  int n = 0;
  for (int y = 18; y < 270; ++y)
    for (int x = 483; x < 636; ++x) {
      unsigned char a = px[static_cast<size_t>(y) * 640 + x];
      if (a == 9 || a == 12) ++n;
    }
  return n;
}

TEST(LearnStartUp, NeedsNoDetailCheckAndStartsInTheLearningArea) {
  Session run("learnstart");
  run.removeCompanion("kxdetail");
  ASSERT_EQ(run.play("kxlearn", kLearnStart + "snap start\n"), 0) << run.stderrText();
  EXPECT_EQ(run.calls(), (std::vector<std::string>{
                             "kxhelp " + kxtest::unpackTail() + " tmp=no",
                             "kxloader @  0 tmp=no",
                             "kxloader @  80 tmp=no",
                             "kxhelp " + kxtest::packTail() + " tmp=yes",
                         }));
  EXPECT_TRUE(run.snap("start").has("Your bowl..."));
}

// F2 leaves the lesson where it was: the next F3 goes on from there.
TEST(LearnScenes, F4OnTheFirstSceneReloadsItAndF2KeepsTheLesson) {
  Session run("learnscenes");
  ASSERT_EQ(run.play("kxlearn", kLearnStart + "key f4\nwait 10\nkey f3\nwait 10\nkey f3\nwait 10\n"
                                              "key f2\nwaitfor GAME-SETTINGS\nkey esc\nwait 20\n"
                                              "key f3\nwait 10\n"),
            0)
      << run.stderrText();
  EXPECT_EQ(loaderCalls(run), (std::vector<std::string>{
                                  "kxloader @  0 tmp=no",
                                  "kxloader @  80 tmp=no",
                                  "kxloader @  80 tmp=no",
                                  "kxloader @  81 tmp=no",
                                  "kxloader @  82 tmp=no",
                                  "kxmenu  tmp=yes",
                                  "kxloader @  83 tmp=no",
                              }));
}

// The scene the learning edition starts on (its first load after the panel).
std::string firstLesson(const Session& run) {
  const std::vector<std::string> calls = loaderCalls(run);
  return calls.size() >= 2 ? calls[1] : "none";
}

// Left on a lesson (Esc, or the window closed), the next start is on it.
TEST(LearnLesson, TheNextStartIsOnTheLessonLeft) {
  Session run("learnlesson");
  const std::string f3 = "key f3\nwait 10\n";
  ASSERT_EQ(run.play("kxlearn", kLearnStart + f3 + f3 + f3 + "key esc\nwait 5\nkey space\n"), 0)
      << run.stderrText();
  EXPECT_EQ(loaderCalls(run).back(), "kxloader @  83 tmp=no") << "lesson 4";
  run.clearCalls();
  ASSERT_EQ(run.play("kxlearn", kLearnStart + "key f4\nwait 10\n"), 0) << run.stderrText();
  EXPECT_EQ(firstLesson(run), "kxloader @  83 tmp=no");
  run.clearCalls();
  ASSERT_EQ(run.play("kxlearn", kLearnStart), 0) << run.stderrText();
  EXPECT_EQ(firstLesson(run), "kxloader @  82 tmp=no") << "lesson 3, kept at the close";
  // the play edition's scenery is its own
  run.clearCalls();
  ASSERT_EQ(run.play("kxbowls", "wait 5\nkey space\nwaitfor Press [ F1 ]\n"), 0)
      << run.stderrText();
  EXPECT_EQ(firstLesson(run), "kxloader @  2 tmp=no");
}

// A lesson file another hand or a crash left is taken only when it names a
// lesson of the course; anything else starts on lesson 1 and is replaced.
TEST(LearnLesson, ADamagedLessonFileStartsOnTheFirstLesson) {
  const struct {
    const char* what;
    std::string text;
    const char* scene;
  } cases[] = {
      {"lesson 4", "4\r\n", "83"},
      {"lesson 8, a bare line end", "8\n", "87"},
      {"empty", "", "80"},
      {"lesson 0", "0\r\n", "80"},
      {"past the course", "9\r\n", "80"},
      {"negative", "-3\r\n", "80"},
      {"a leading zero", "04\r\n", "80"},
      {"blanks", " 4 \r\n", "80"},
      {"two numbers", "4,5\r\n", "80"},
      {"text", "Lesson 4\r\n", "80"},
      {"binary", std::string("\0\xff\x01\x80", 4), "80"},
      {"large", std::string(100000, '4'), "80"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Session run("learnlessonfile");
    run.write(kLessonFile, c.text);
    ASSERT_EQ(run.play("kxlearn", kLearnStart), 0) << run.stderrText();
    const std::string scene = c.scene;
    EXPECT_EQ(firstLesson(run), "kxloader @  " + scene + " tmp=no");
    if (scene == "80") {
      EXPECT_EQ(run.read(kLessonFile), "1\r\n") << "replaced";
    }
  }
}

// A lesson file that cannot be read is the player's: never saved over.
TEST(LearnLesson, AnUnreadableLessonFileIsLeftAlone) {
  Session run("learnlessonfolder");
  ASSERT_EQ(mkdir(run.path(kLessonFile).c_str(), 0700), 0);
  ASSERT_EQ(run.play("kxlearn", kLearnStart + "key f3\nwait 10\n"), 0) << run.stderrText();
  EXPECT_EQ(firstLesson(run), "kxloader @  80 tmp=no");
  struct stat st {};
  ASSERT_EQ(stat(run.path(kLessonFile).c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
}

TEST(LearnJack, KMovesTheJackBeforeTheFirstBowlOnly) {
  Session run("learnjack");
  ASSERT_EQ(run.play("kxlearn", kLearnStart + "wait 10\nsnap j0\n"
                                              "key k\nwait 6\nkey k\nwait 6\nkey K\nwait 10\nsnap j1\n"
                                              "key up\nwait 8\nkey up\nwait 20\n"
                                              "waitfor LEARNING AREA\nwait 10\nsnap j2\n"
                                              "key k\nwait 6\nkey k\nwait 10\nsnap j3\n"),
            0)
      << run.stderrText();
  int x0 = jackMarkX(run, "j0"), x1 = jackMarkX(run, "j1");
  ASSERT_GT(x0, 0);
  EXPECT_EQ(x1, x0 + 15);
  EXPECT_EQ(jackMarkX(run, "j3"), jackMarkX(run, "j2"));
}

const std::string kBowlThenTournamentOn = [] {
  std::string s = "key up\nwait 40\nkey up\nwait 20\nwaitfor Total\nwait 600\n"
                  "snap rolled\nkey f2\nwaitfor GAME-SETTINGS\n";
  for (int i = 0; i < 12; ++i) s += "key down\n";
  s += "key enter\nwait 5\ntype 1\nkey enter\nwait 5\nkey space\nkey enter\nwait 10\n"
       "snap back\nkey right\nwait 6\nsnap aim\n";
  return s;
}();

TEST(LearnHandOff, TournamentModeFromTheEditorHasNoEffectAndScoresStayHere) {
  Session run("learntournament");
  std::vector<float> rec = Session::shippedSettings();
  // the play edition's scene, start count and totals
  setField(rec, "scene_offset", 7);
  setField(rec, "start_count", 9);
  setField(rec, "score_side1", 3);
  setField(rec, "score_side4", 5);
  run.saveSettings(rec);
  ASSERT_EQ(run.play("kxlearn", kLearnStart + kBowlThenTournamentOn), 0) << run.stderrText();
  EXPECT_GT(bowlMarkPixels(run, "rolled"), 0);
  EXPECT_GT(bowlMarkPixels(run, "back"), 0) << "no reset: the delivered bowl is still on the map";
  EXPECT_EQ(run.snap("aim").row(1).substr(0, 60).find(kx::utf8Of(159)), std::string::npos);
  EXPECT_NE(run.snap("aim").row(1).find(kx::utf8Of(158)), std::string::npos);
  // The editor's switch is a shared setting: the play edition finds
  // tournament mode on and, as after its own switch, its totals cleared.
  std::vector<float> saved = run.savedSettings();
  EXPECT_EQ(field(saved, "scene_offset"), 7);
  EXPECT_EQ(field(saved, "start_count"), 9);
  EXPECT_EQ(field(saved, "score_side1"), 0);
  EXPECT_EQ(field(saved, "score_side4"), 0);
  EXPECT_EQ(field(saved, "tournament_mode"), 1);

  // The play edition, same keys: the reset clears the end.
  Session play("playtournament");
  ASSERT_EQ(play.play("kxbowls", "wait 5\nkey space\nwaitfor Press [ F1 ]\n" + kBowlThenTournamentOn),
            0)
      << play.stderrText();
  EXPECT_GT(bowlMarkPixels(play, "rolled"), 0);
  EXPECT_EQ(bowlMarkPixels(play, "back"), 0);
  EXPECT_EQ(field(play.savedSettings(), "tournament_mode"), 1);
}

TEST(BothEditions, EachBehavesAsItself) {
  // Same folder contents, same keys: "e" toggles the ends only in play.
  const std::string script = "wait 5\nkey space\nwait 300\nkey e\nwait 6\nkey right\nwait 6\nsnap s\n";
  Session play("bothplay"), learn("bothlearn");
  ASSERT_EQ(play.play("kxbowls", script), 0) << play.stderrText();
  ASSERT_EQ(learn.play("kxlearn", script), 0) << learn.stderrText();

  EXPECT_EQ(play.calls().front(), "kxdetail  tmp=no");
  EXPECT_EQ(learn.calls().front(), "kxhelp " + kxtest::unpackTail() + " tmp=no");
  EXPECT_EQ(loaderCalls(play)[1], "kxloader @  2 tmp=no");
  EXPECT_EQ(loaderCalls(learn)[1], "kxloader @  80 tmp=no");

  // Score line marks after "e": single ends in both, reached differently.
  const std::string single = kx::utf8Of(252);
  EXPECT_NE(play.snap("s").row(1).find(kx::utf8Of(158) + single), std::string::npos)
      << play.snap("s").row(1);
  EXPECT_NE(learn.snap("s").row(1).find(kx::utf8Of(158) + single), std::string::npos)
      << learn.snap("s").row(1);

  std::vector<float> p = play.savedSettings(), l = learn.savedSettings();
  EXPECT_EQ(field(p, "start_count"), 1) << "the play edition counts its starts";
  EXPECT_EQ(field(l, "start_count"), 0) << "the learning edition does not";
}

}  // namespace

namespace {

// The play edition's game going on: 3 : 5 in tournament mode, the PC on
// blue, two players, from scene pair 7 in its tenth run.
std::vector<float> playEditionGameGoingOn() {
  std::vector<float> rec = Session::shippedSettings();
  setField(rec, "scene_offset", 7);
  setField(rec, "start_count", 9);
  setField(rec, "score_side1", 3);
  setField(rec, "score_side4", 5);
  setField(rec, "tournament_mode", 1);
  setField(rec, "pc_side", 1);
  setField(rec, "vs_pc", 0);
  setField(rec, "wind_limit", 5);
  setField(rec, "wind_now", 2.5f);
  setField(rec, "wind_direction", 319);
  return rec;
}

}  // namespace

// A lesson, and a visit to the settings editor that saves, leave every field
// the learning edition sets for itself as the play edition left it (the
// wind too, which wanders through the lesson as it does in play; saving in
// the editor starts the wind's speed at its limit, in either edition); the
// lesson itself plays against the PC out of tournament mode.
TEST(LearnHandOff, APlayEditionGameGoingOnSurvivesALearningRun) {
  const std::string bowl = "key up\nwait 40\nkey up\nwait 20\nwaitfor Total\nwait 100\nsnap rolled\n";
  const struct {
    const char* what;
    std::string keys;
    float windNow;
  } runs[] = {
      {"a lesson", kLearnStart + bowl + "key esc\nwait 5\nkey space\n", 2.5f},
      {"the editor, saved",
       kLearnStart +
           "key f2\nwaitfor GAME-SETTINGS\nsnap editor\nkey space\nkey enter\n"
           "wait 10\n" +
           bowl + "key esc\nwait 5\nkey space\n",
       5},
  };
  for (const auto& r : runs) {
    SCOPED_TRACE(r.what);
    Session run("learnkeeps");
    const std::vector<float> rec = playEditionGameGoingOn();
    run.saveSettings(rec);
    ASSERT_EQ(run.play("kxlearn", r.keys), 0) << run.stderrText();
    const std::string line = run.snap("rolled").row(1);
    EXPECT_NE(line.find(kx::utf8Of(158)), std::string::npos) << "the lesson is not practice: " << line;
    std::vector<float> saved = run.savedSettings();
    ASSERT_EQ(saved.size(), 33u);
    for (const char* name :
         {"scene_offset", "start_count", "score_side1", "score_side4", "tournament_mode",
          "result_pending", "pc_side", "vs_pc", "wind_direction"})
      EXPECT_EQ(field(saved, name), field(rec, name)) << name;
    EXPECT_EQ(field(saved, "wind_now"), r.windNow);
  }
}
