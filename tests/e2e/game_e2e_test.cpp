// The play edition run as a player runs it: the real companions from dist/,
// key scripts on the virtual clock, snapshots and the saved settings.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "contract/contract.h"
#include "platform/numform.h"
#include "tests/e2e/e2e_support.h"
#include "tests/support/handoff.h"

namespace {

using e2e::Session;

// kxdetail's picture skipped with a key, then the game's first screen.
const std::string kStart = "wait 5\nkey space\nwaitfor Press [ F1 ]\n";

// A field of a saved record by its name in the hand-off record; -999 when
// the record is too short to hold it.
float field(const std::vector<float>& rec, const char* name) {
  // Positions count from 1. One below that also gives -999 instead of a read before the start of
  // the record.
  const int pos = handOffPosition(name);
  return pos >= 1 && rec.size() >= static_cast<size_t>(pos) ? rec[pos - 1] : -999;
}

// Starts from the shipped record, so a test differs from it only in the fields it names. A
// position outside the record makes at() throw.
std::vector<float> shippedWith(std::initializer_list<std::pair<const char*, float>> changes) {
  std::vector<float> rec = Session::shippedSettings();
  for (auto [name, v] : changes) rec.at(handOffPosition(name) - 1) = v;
  return rec;
}

// Eight deliveries in a two-player game, each swing held for the same time.
std::string playWholeEnd(const std::string& last) {
  // The ' key makes it a game for two players, so all eight bowls, four a side, are delivered by
  // the script. The first up starts a swing and the second ends it. Only seven waits for "Your
  // turn" are written, because no turn follows the eighth bowl; the caller says which text comes
  // then.
  std::string s = "key '\nwait 10\n";
  for (int i = 1; i <= 8; ++i) {
    s += "key up\nwait 56\nkey up\nwait 20\n";
    s += i < 8 ? "waitfor Your turn\nwait 10\n" : "waitfor " + last + "\n";
  }
  return s;
}

TEST(StartUp, CompanionsInOrderAndTheStartCount) {
  Session run("start");
  // No key leaves the game here. The end of the script closes the run, and the settings are still
  // packed, as the last call in the list shows.
  ASSERT_EQ(run.play("kxbowls", kStart + "snap start\n"), 0) << run.stderrText();
  // The tmp marks tell who made the hand-off file: it is absent when kxhelp is asked to unpack,
  // and present when the game has written it for packing. Scene 2 is the shipped scene offset 1
  // plus 1.
  EXPECT_EQ(run.calls(), (std::vector<std::string>{
                             "kxdetail  tmp=no",
                             "kxhelp " + kxtest::unpackTail() + " tmp=no",
                             "kxloader @  0 tmp=no",
                             "kxloader @  2 tmp=no",
                             "kxhelp " + kxtest::packTail() + " tmp=yes",
                         }));
  e2e::Snapshot start = run.snap("start");
  EXPECT_EQ(start.visible, 0);
  EXPECT_EQ(start.row(1).substr(0, 40), " Press [ F1 ] for HELP and instructions ");
  EXPECT_FALSE(run.exists("KXMENU.TMP"));
  // Unpacking runs the real kxhelp directly, so it adds no line to the calls; later tests can read
  // settings without shifting their indices.
  std::vector<float> saved = run.savedSettings();
  ASSERT_EQ(saved.size(), 33u);
  EXPECT_EQ(field(saved, "start_count"), 1);

  // The same folder again, so the count goes on from the saved 1.
  ASSERT_EQ(run.play("kxbowls", kStart), 0);
  EXPECT_EQ(field(run.savedSettings(), "start_count"), 2);
}

TEST(StartUp, WithoutTheDetailMarkTheGameBeepsAndEnds) {
  Session run("nodetail");
  std::string before = run.read("KXMENU.CFG");
  run.replaceCompanion("kxdetail", "exit 0\n");
  EXPECT_EQ(run.play("kxbowls", "wait 5\nkey space\nwait 200\n"), 0);
  EXPECT_NE(run.soundLog().find(" beep"), std::string::npos);
  EXPECT_TRUE(run.calls().empty()) << "no companion after the failed check";
  EXPECT_EQ(run.read("KXMENU.CFG"), before);

  // With no kxdetail at all the start is a run-time error.
  Session gone("detailgone");
  gone.removeCompanion("kxdetail");
  EXPECT_NE(gone.play("kxbowls", "wait 5\n"), 0);
  EXPECT_NE(gone.stderrText().find("Error 53 at pgm-ctr:"), std::string::npos);
}

// F2, end score changed to 5 in the editor, then left with ESC or saved.
std::string editEndScore(bool save) {
  // One step down reaches the end score, ENTER opens it and ENTER closes it again. The F1 after
  // the editor is there for the log: it calls kxhelp without a tail, and the tmp mark of that call
  // shows whether the editor's hand-off file was left behind.
  return "key f2\nwaitfor GAME-SETTINGS\nkey down\nkey enter\nwait 5\ntype 5\nkey enter\nwait 5\n" +
         std::string(save ? "key space\nkey enter\n" : "key esc\n") +
         "wait 20\nkey f1\nwait 10\nkey esc\nwait 20\n";
}

TEST(SettingsEditor, EscKeepsTheSettingsAndLeavesNoHandOffFile) {
  Session run("f2esc");
  ASSERT_EQ(run.play("kxbowls", kStart + editEndScore(false)), 0) << run.stderrText();
  std::vector<std::string> calls = run.calls();
  // Calls 0 to 3 belong to the start, so 4 is the editor, 5 the help screen, and the packing at
  // the end makes seven.
  ASSERT_GE(calls.size(), 7u);
  EXPECT_EQ(calls[4], "kxmenu  tmp=yes");
  EXPECT_EQ(calls[5], "kxhelp  tmp=no");
  // 21 is the shipped end score; the 5 typed in the editor is gone.
  EXPECT_EQ(field(run.savedSettings(), "end_score"), 21);
}

TEST(SettingsEditor, SavedChangesComeBackToTheGame) {
  Session run("f2save");
  ASSERT_EQ(run.play("kxbowls", kStart + editEndScore(true)), 0) << run.stderrText();
  std::vector<std::string> calls = run.calls();
  ASSERT_GE(calls.size(), 7u);
  EXPECT_EQ(calls[5], "kxhelp  tmp=no");
  EXPECT_EQ(field(run.savedSettings(), "end_score"), 5);
}

TEST(SettingsEditor, WorldFileKeyEndsTheEditorAndTheGameKeepsItsSettings) {
  Session run("f2world");
  // 9 is neither the shipped 21 nor the 5 of the other tests, so settings that were kept can be
  // told from settings that fell back to the shipped ones.
  run.saveSettings(shippedWith({{"end_score", 9}}));
  ASSERT_EQ(run.play("kxbowls", kStart + "key f2\nwaitfor GAME-SETTINGS\nkey K\nwait 30\n"
                                         "key f1\nwait 10\nkey esc\nwait 20\n"),
            0)
      << run.stderrText();
  std::vector<std::string> calls = run.calls();
  ASSERT_GE(calls.size(), 6u);
  EXPECT_EQ(calls[4], "kxmenu  tmp=yes");
  EXPECT_EQ(calls[5], "kxhelp  tmp=no");
  EXPECT_EQ(field(run.savedSettings(), "end_score"), 9);
}

TEST(SettingsEditor, TournamentModeSwitchedOnResetsTheGame) {
  Session run("tournament");
  // Each field starts away from 0, so that the zeros below can only come from the reset. A start
  // adds one to the count: without the reset, 5 would come back as 6.
  run.saveSettings(shippedWith({{"start_count", 5}, {"score_side1", 2}, {"score_side4", 3}}));
  std::string toRow17;
  for (int i = 0; i < 12; ++i) toRow17 += "key down\n";
  ASSERT_EQ(run.play("kxbowls", kStart + "key f2\nwaitfor GAME-SETTINGS\n" + toRow17 +
                                    "key enter\nwait 5\ntype 1\nkey enter\nwait 5\n"
                                    "key space\nkey enter\nwait 30\n"),
            0)
      << run.stderrText();
  std::vector<float> saved = run.savedSettings();
  EXPECT_EQ(field(saved, "tournament_mode"), 1);
  EXPECT_EQ(field(saved, "start_count"), 0) << "the reset clears the start count";
  EXPECT_EQ(field(saved, "score_side1"), 0);
  EXPECT_EQ(field(saved, "score_side4"), 0);
}

// Odd scene number of the last pair of play scenes shipped.
int lastScenePair() {
  auto exists = [](int n) {
    char name[32];
    std::snprintf(name, sizeof name, "/KX-SCN%02d.BMP", n);
    return std::filesystem::exists(std::string(KX_DIST) + name);
  };
  int last = 0;
  for (int n = 1; n < 78 && exists(n) && exists(n + 1); n += 2) last = n;
  return last;
}

// numToText puts a blank before a positive number, so scene 2 reads "kxloader @  2" with two
// blanks, as in the log.
std::string loaderCall(int scene) { return "kxloader @ " + kx::numToText(scene) + " tmp=no"; }

TEST(Scenes, F3OnTheLastPairWrapsToTheFirstAndShortensThePcWait) {
  // "c" gives the first bowl to the PC; F3 follows at once. After the
  // rewind the PC's four-second wait has only two seconds left.
  const std::string script = kStart + "key c\nwait 10\nkey f3\nwait 150\nsnap after\n";
  const int last = lastScenePair();
  ASSERT_GE(last, 3) << "at least two scene pairs are shipped";
  Session wrap("f3wrap");
  wrap.saveSettings(shippedWith({{"scene_offset", static_cast<float>(last)}}));
  ASSERT_EQ(wrap.play("kxbowls", script), 0) << wrap.stderrText();
  std::vector<std::string> calls = wrap.calls();
  ASSERT_GE(calls.size(), 6u);
  // With 7 as the last pair the start loads scene 8, F3 then asks for scene 10, which does not
  // exist, and the game goes back to scene 2. The offset saved is 1 again.
  EXPECT_EQ(calls[3], loaderCall(last + 1));
  EXPECT_EQ(calls[4], loaderCall(last + 3));
  EXPECT_EQ(calls[5], loaderCall(2));
  EXPECT_EQ(field(wrap.savedSettings(), "scene_offset"), 1);
  EXPECT_NE(wrap.snap("after").row(1).find("Total"), std::string::npos)
      << "the PC's bowl should be rolling: " << wrap.snap("after").row(1);

  // The same script from the shipped first pair, where F3 finds scene 4 and nothing wraps. The
  // snapshot is taken after the same waits, so the missing "Total" shows that the shorter wait
  // above comes from the rewind and not from F3 as such.
  Session next("f3next");
  ASSERT_EQ(next.play("kxbowls", script), 0);
  calls = next.calls();
  ASSERT_GE(calls.size(), 5u);
  EXPECT_EQ(calls[4], loaderCall(4));
  EXPECT_EQ(field(next.savedSettings(), "scene_offset"), 3);
  EXPECT_EQ(next.snap("after").row(1).find("Total"), std::string::npos)
      << "the PC still waits: " << next.snap("after").row(1);
}

TEST(DoubleEnds, AnEndAbandonedAfterABowlStillChangesEnds) {
  // Two players; "n" in practice abandons the end. Once a bowl has been
  // delivered the next end is played from the other end, other side first.
  const struct {
    const char* name;
    std::string bowls;
    bool changes;
  } cases[] = {
      {"no bowl yet", "", false},
      {"one bowl out", "key up\nwait 56\nkey up\nwait 20\nwaitfor Player-2, Your turn\n", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Session run("abandon");
    ASSERT_EQ(run.play("kxbowls", kStart + "key '\nwait 10\n" + c.bowls + "key n\nwait 60\nsnap next\n"),
              0)
        << run.stderrText();
    std::vector<std::string> calls = run.calls();
    ASSERT_GE(calls.size(), 5u);
    // The start loaded scene 2 as call 3, so a change of ends shows as scene 1 in the next call.
    // Without a change, call 4 must be something else, and this one comparison covers both cases.
    EXPECT_EQ(calls[4] == loaderCall(1), c.changes) << calls[4];
    EXPECT_EQ(run.snap("next").row(1).substr(1, 19),
              c.changes ? "Player-2, Your turn" : "Player-1, Your turn");
  }
}

TEST(WholeGame, AWonGameLeftWithTheSpaceBarStartsTheNextRunAtNilAll) {
  Session run("won");
  // With a target of 1 the first end that scores wins the game, so eight bowls are enough.
  run.saveSettings(shippedWith({{"end_score", 1}}));
  ASSERT_EQ(run.play("kxbowls", kStart + playWholeEnd("Game complete") +
                                    "snap won\nkey esc\nwait 5\nkey space\nwait 100\n"),
            0)
      << run.stderrText();
  e2e::Snapshot won = run.snap("won");
  // Either side may win, so both texts are accepted. The shorter one is filled up with blanks to
  // the same 44 characters, which also shows that nothing of an earlier message remains behind it.
  std::string line = won.row(1).substr(1, 44);
  EXPECT_TRUE(line == "!!! I win !!! Game complete, (R)esetGame.   " ||
              line == "!!! You win !!! Game complete, (R)esetGame. ")
      << line;
  std::vector<float> saved = run.savedSettings();
  EXPECT_EQ(field(saved, "score_side1"), 0);
  EXPECT_EQ(field(saved, "score_side4"), 0);
  EXPECT_EQ(field(saved, "vs_pc"), 0);

  // An unfinished game carries its totals into the next run.
  Session open("open");
  // One end of four bowls a side cannot bring 21 shots, so the game is still open when the run
  // ends.
  open.saveSettings(shippedWith({{"end_score", 21}}));
  ASSERT_EQ(open.play("kxbowls", kStart + playWholeEnd("End over!") +
                                     "snap over\nkey esc\nwait 5\nkey space\nwait 100\n"),
            0)
      << open.stderrText();
  saved = open.savedSettings();
  // The sum is checked because either side may have scored the end.
  EXPECT_GE(field(saved, "score_side1") + field(saved, "score_side4"), 1);
}

TEST(WholeGame, AWinAgainstThePcIsHandedToTheEditorForRatingOnce) {
  // Both sides are bowled by hand. A first run finds which side wins; the
  // replay (same seed, same keys) then gives that side to the player and
  // turns the game into one against the PC before the end closes. With
  // these two seeds red wins the end once and blue once.
  for (int seed : {1, 2}) {
    SCOPED_TRACE(seed);
    const std::vector<float> settings = shippedWith({{"end_score", 1}});
    Session probe("probe");
    probe.saveSettings(settings);
    ASSERT_EQ(probe.play("kxbowls", kStart + playWholeEnd("Game complete") + "snap won\n", seed), 0);
    const bool redWon = probe.snap("won").has("!!! I win !!!");  // red is pc_side in the record

    Session run("rated");
    run.saveSettings(settings);
    // Waits for "Calculating" and not for the end of the game, as the sides must be changed while
    // the head is still being counted.
    std::string script = kStart + playWholeEnd("Calculating");
    // The PC holds red unless told otherwise. If red is going to win, c moves the PC to the other
    // side first; if blue is, the player already has the winning side. The ' key then turns the
    // two-player game into one against the PC, so that the win counts as the player's.
    if (redWon) script += "key c\nwait 4\n";
    script += "key '\nwait 600\nsnap rating\n";
    // ENTER four times takes the editor to its end. The wait for "Game complete" that follows
    // makes sure the game has the screen again before the snapshot.
    for (int i = 0; i < 4; ++i) script += "key enter\nwait 30\n";
    script += "waitfor Game complete\nwait 100\nsnap won\nkey esc\nwait 5\nkey space\n";
    ASSERT_EQ(run.play("kxbowls", script, seed), 0) << run.stderrText();
    EXPECT_TRUE(run.snap("rating").has("WORLD RANKING", 1));
    EXPECT_EQ(run.snap("won").row(1).substr(1, 43), "!!! You win !!! Game complete, (R)esetGame.");
    // Counts the lines that begin with kxmenu. A second one would mean that the same win had been
    // handed over again when the game was left.
    int menuCalls = 0;
    for (const std::string& c : run.calls())
      if (c.rfind("kxmenu", 0) == 0) ++menuCalls;
    EXPECT_EQ(menuCalls, 1);
    std::vector<float> saved = run.savedSettings();
    EXPECT_GT(field(saved, "practice_best"), 0) << "practice best from the rating";
    EXPECT_EQ(field(saved, "result_pending"), 0);
    EXPECT_EQ(field(saved, "score_side1"), 0);
    EXPECT_EQ(field(saved, "score_side4"), 0);
  }
}

TEST(DamagedSettings, TheGameStartsFromTheShippedOnesAndKeepsTheBadFile) {
  // Packs two records that unpack without trouble but hold a value the game refuses: a pc_side of
  // 3, and an even scene offset, where an offset has to be the odd first scene of a pair. Each
  // file is read before the next save overwrites it. The session is separate, so the folders under
  // test hold nothing but the damaged file.
  Session packer("packer");
  packer.saveSettings(shippedWith({{"pc_side", 3}}));
  const std::string outOfRange = packer.read("KXMENU.CFG");
  packer.saveSettings(shippedWith({{"scene_offset", 2}}));
  const std::string evenScene = packer.read("KXMENU.CFG");
  const std::string firstLine = outOfRange.substr(0, outOfRange.find('\n') + 1);
  const struct {
    const char* name;
    std::string cfg;
  } cases[] = {
      {"garbage", std::string("\x01\x02 not a settings file at all \xff\xfe\r\n\r\n")},
      {"one line", firstLine},
      {"empty", ""},
      {"pc side 3", outOfRange},
      {"even scene offset", evenScene},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Session run("damaged");
    run.write("KXMENU.CFG", c.cfg);
    ASSERT_EQ(run.play("kxbowls", "wait 5\nkey space\nwaitfor Settings reset: KXMENU.BAD kept\n"
                                  "snap notice\nkey x\nwait 10\n"),
              0)
        << run.stderrText();
    EXPECT_TRUE(run.snap("notice").has("Settings reset: KXMENU.BAD kept"));
    // The bad file must be kept byte for byte, and the empty one too.
    EXPECT_EQ(run.read("KXMENU.BAD"), c.cfg);
    std::vector<float> saved = run.savedSettings();
    // A full record with a start count of 1 shows that the game went on from the shipped settings
    // and saved them over the damaged ones.
    ASSERT_EQ(saved.size(), 33u);
    EXPECT_EQ(field(saved, "pc_side"), 4);
    EXPECT_EQ(field(saved, "scene_offset"), 1);
    EXPECT_EQ(field(saved, "end_score"), 21);
    EXPECT_EQ(field(saved, "start_count"), 1);
  }

  // With no settings file there is nothing to keep, so the notice is a different one and
  // KXMENU.BAD must not appear. The run still counts as the first start and leaves a new
  // KXMENU.CFG.
  Session missing("nocfg");
  std::remove(missing.path("KXMENU.CFG").c_str());
  ASSERT_EQ(missing.play("kxbowls", "wait 5\nkey space\nwaitfor Settings reset: no KXMENU.CFG\n"),
            0);
  EXPECT_FALSE(missing.exists("KXMENU.BAD"));
  EXPECT_EQ(field(missing.savedSettings(), "start_count"), 1);
}

}  // namespace
