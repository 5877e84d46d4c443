// The game's formats as a player meets them: fewer bowls an end, a game
// over a set number of ends (kept between runs), the editor's format page,
// and a won game in another format left unrated.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "contract/contract.h"
#include "contract/game_format.h"
#include "tests/e2e/e2e_support.h"

namespace {

using e2e::Session;

const std::string kStart = "wait 5\nkey space\nwaitfor Press [ F1 ]\n";

std::vector<float> shippedWith(std::initializer_list<std::pair<const char*, float>> changes) {
  std::vector<float> rec = Session::shippedSettings();
  for (auto [name, v] : changes) rec.at(handOffPosition(name) - 1) = v;
  return rec;
}

std::string formatFile(int ends, int bowls, int played = 0) {
  return formatText(
      GameFormat{static_cast<float>(ends), static_cast<float>(bowls), static_cast<float>(played)});
}

// `bowls` deliveries by hand, each swing held for the same time, the last
// one waited for with `last`.
std::string deliveries(int bowls, const std::string& last) {
  std::string s;
  for (int i = 1; i <= bowls; ++i) {
    s += "key up\nwait 56\nkey up\nwait 20\n";
    s += i < bowls ? "waitfor Your turn\nwait 10\n" : "waitfor " + last + "\n";
  }
  return s;
}

const std::string kLeave = "key esc\nwait 5\nkey space\n";

TEST(Formats, FewerBowlsAPlayerMakeAShorterEnd) {
  for (int bowls : {2, 3}) {
    SCOPED_TRACE(bowls);
    Session run("bowls");
    run.write(kFormatFile, formatFile(0, bowls));
    // two players; after the end's last bowl the head is counted, not the
    // other player's turn
    ASSERT_EQ(
        run.play("kxbowls", kStart + "key '\nwait 10\n" + deliveries(2 * bowls, "Calculating") +
                                "snap last\nwaitfor End over!\nsnap over\n" + kLeave),
        0)
        << run.stderrText();
    EXPECT_TRUE(run.snap("last").has("Calculating Final score"));
    // the game has no more to bowl: up starts no swing
    EXPECT_TRUE(run.snap("over").has("End over! (N)extend"));
    EXPECT_EQ(run.read(kFormatFile), formatFile(0, bowls)) << "a game to the score writes nothing";
  }
}

TEST(Formats, AGameOverTwoEndsEndsAfterTwoEndsWhateverTheScoreAndKeepsItsEndsBetweenRuns) {
  Session run("ends");
  // a target of 1 would end the game after the first end that scores
  run.saveSettings(shippedWith({{"end_score", 1}}));
  run.write(kFormatFile, formatFile(2, 2));
  ASSERT_EQ(run.play("kxbowls", kStart + "key '\nwait 10\n" + deliveries(4, "End over!") +
                                    "snap first\n" + kLeave),
            0)
      << run.stderrText();
  EXPECT_FALSE(run.snap("first").has("Game complete"));
  EXPECT_EQ(run.read(kFormatFile), formatFile(2, 2, 1)) << "one end of two played, kept";

  // The next run goes on with the second end (two players are kept too).
  ASSERT_EQ(
      run.play("kxbowls", kStart + "key n\nwait 20\n" + deliveries(4, "GAME STATISTICS") +
                              "snap stats\nkey space\nwaitfor Game complete\nsnap won\n" + kLeave),
      0)
      << run.stderrText();
  EXPECT_TRUE(run.snap("stats").has("This game: 1 end", 1)) << "this run's ends only";
  const std::string won = run.snap("won").row(1);
  EXPECT_TRUE(won.find("!!! I win !!!") != std::string::npos ||
              won.find("!!! You win !!!") != std::string::npos ||
              won.find("!!! A drawn game !!!") != std::string::npos)
      << won;
  EXPECT_EQ(run.read(kFormatFile), formatFile(2, 2, 0)) << "a finished game leaves no ends played";
}

TEST(Formats, TheEditorsFormatPageIsSavedWithTheSettingsAndEscForgetsIt) {
  // The ends go up to 7 (a step below nought is refused), the bowls down
  // to 3 (a step above four is refused); ENTER goes back to the editor.
  const std::string change =
      "key f2\nwaitfor GAME-SETTINGS\nkey f\nwaitfor GAME FORMAT\nkey left right right right right "
      "right right "
      "right\nkey down right left\nwait 5\nsnap page\nkey enter\nwaitfor GAME-SETTINGS\nsnap "
      "editor\n";
  Session forgot("formatesc");
  ASSERT_EQ(forgot.play("kxbowls", kStart + change + "key esc\nwait 30\n" + kLeave), 0)
      << forgot.stderrText();
  EXPECT_TRUE(forgot.snap("page").has("The game is over 7 ends, 3 bowls a player.", 1));
  EXPECT_TRUE(forgot.snap("editor").has("FORMAT: OVER 7 ENDS, 3 BOWLS A PLAYER - NOT RATED", 1));
  EXPECT_FALSE(forgot.exists(kFormatFile));

  Session saved("formatsave");
  ASSERT_EQ(saved.play("kxbowls", kStart + change + "key space enter\nwait 30\n" + kLeave), 0)
      << saved.stderrText();
  EXPECT_EQ(saved.read(kFormatFile), formatFile(7, 3));

  // Saving other settings with the format unchanged writes no file.
  Session other("formatnone");
  ASSERT_EQ(
      other.play("kxbowls",
                 kStart + "key f2\nwaitfor GAME-SETTINGS\nkey space enter\nwait 30\n" + kLeave),
      0);
  EXPECT_FALSE(other.exists(kFormatFile));
}

// A win against the computer in two bowls a player: the computer is given
// the losing side before the end closes (a first game with the same seed
// shows which side wins), and kxmenu is never asked to rate it.
TEST(Formats, AWonGameInAnotherFormatIsNotRated) {
  Session probe("probe");
  probe.saveSettings(shippedWith({{"end_score", 1}}));
  probe.write(kFormatFile, formatFile(0, 2));
  ASSERT_EQ(probe.play("kxbowls", kStart + "key '\nwait 10\n" + deliveries(4, "GAME STATISTICS") +
                                      "key space\nwaitfor Game complete\nsnap won\n" + kLeave),
            0)
      << probe.stderrText();
  const bool redWon = probe.snap("won").has("!!! I win !!!");  // red is pc_side

  Session run("unrated");
  run.saveSettings(shippedWith({{"end_score", 1}}));
  run.write(kFormatFile, formatFile(0, 2));
  std::string script = kStart + "key '\nwait 10\n" + deliveries(4, "Calculating");
  if (redWon) script += "key c\nwait 4\n";
  script +=
      "key '\nwaitfor GAME STATISTICS\nsnap stats\nkey space\nwaitfor Game complete\nsnap won\n" +
      kLeave;
  ASSERT_EQ(run.play("kxbowls", script), 0) << run.stderrText();
  EXPECT_TRUE(run.snap("won").has("!!! You win !!!"));
  EXPECT_TRUE(run.snap("stats").has(
      "Not rated: only games to the score with 4 bowls a player are rated", 1));
  for (const std::string& c : run.calls()) EXPECT_NE(c.rfind("kxmenu", 0), 0u) << c;
}

}  // namespace
