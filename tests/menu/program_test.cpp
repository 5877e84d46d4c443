// Whole runs of kxmenu from dist/: a key script on the virtual clock, then
// the snapshot cells and the files it left, line by line.
#include <cstdio>
#include <cstring>

#include "menu_fixture.h"
#include "tests/support/folder.h"
#include "tests/support/handoff.h"
#include "tests/support/process.h"
#include "tests/support/snapshot.h"

using namespace menutest;

namespace {

using kxtest::handOffRecord;

// Text of the shipped settings, built by the shared support code. The tests hand it over unchanged
// and then compare what comes back with records built the same way, each naming just the fields it
// expects to differ.
const std::string kDefaultTmp = kxtest::handOffText();

// A won tournament game: suggested settings, handicap 0, 21 to 10.
const HandOffRecord kWon = handOffRecord({{"pc_handicap", 0}, {"start_count", 4}, {"score_side1", 21},
                                          {"score_side4", 10}, {"graphics_memory", 44}, {"tournament_mode", 1},
                                          {"result_pending", 1}});
// Has to stay below kWon: objects at this level of one source file are built in the order they are
// defined, so further up it would be made from a record not yet filled in.
const std::string kWonTmp = kxtest::handOffText(kWon);

// The won game as kxmenu hands it back once rated, up to the rating (the
// last item) it adds.
std::vector<std::string> ratedWonGame() {
  // The second argument is the record the changes are laid over, so the whole of kWon stays except
  // the pending mark, which kxmenu clears in what it writes.
  std::vector<std::string> lines = handOffLines(handOffRecord({{"result_pending", 0}}, kWon));
  // Cuts behind the last comma and keeps the comma itself: a second line ending in "4,1,0" becomes
  // one ending in "4,1,". A test can then append the rating text directly, or compare just this
  // much when the rating is checked elsewhere.
  lines[1].erase(lines[1].rfind(',') + 1);
  return lines;
}

using kxtest::Snapshot;

// A snapshot in this folder by its file name; a failure when there is none.
Snapshot readSnapshot(const std::string& file) {
  // The support reader wants the name without its ending, so "editor.txt" is passed on as
  // "editor". A name without ".txt" passes whole, since rfind then gives npos and substr takes
  // everything.
  Snapshot s = kxtest::readSnapshot(".", file.substr(0, file.rfind(".txt")));
  // This marks the test as failed but does not stop it: the caller goes on with whatever the
  // reader returned, so more failures may follow from the one missing snapshot.
  if (!s.ok) ADD_FAILURE() << file << " is not a snapshot";
  return s;
}

// Runs the built program as a separate process in the test's own folder. A test may call run()
// more than once; whatever files one run leaves are there for the next, so later runs must set up
// or remove what they depend on.
class Program : public InTempDir {
 protected:
  // Runs kxmenu here with the key script; the exit status, or -1.
  int run(const std::string& script) {
    // Replaces the script of an earlier run in the same test, as writeFile truncates the file.
    writeFile("keys.txt", script);
    kxtest::Command c;
    c.exe = kxtest::distDir() + "/kxmenu";
    c.dir = fs::current_path().string();
    // The names are relative to c.dir, the test's folder. That is where readSnapshot(".") and
    // soundLogHas look afterwards, so a name changed here has to change there too.
    c.env = {{"KX_VIDEO", "none"},      {"KX_CLOCK", "virtual"}, {"KX_SEED", "1"},
             {"KX_KEYS", "keys.txt"},   {"KX_SNAPDIR", "."},     {"KX_SOUNDLOG", "sound.log"}};
    c.timeLimitSeconds = 60;
    const kxtest::Outcome o = kxtest::run(c);
    if (o.timedOut) ADD_FAILURE() << "kxmenu did not end";
    std::fputs(o.stderrText.c_str(), stderr);  // in the test's log, as before
    // A run that hung or was killed has no exit status worth comparing. The tests ask for 0 or for
    // 1, so -1 fails either way.
    return o.timedOut || o.signal ? -1 : o.exitStatus;
  }

  // Call it once per folder, or remove the two copies first: copy_file without options throws when
  // the target is already there. KXMENU.TMP is simply overwritten. A second run that needs just
  // new settings writes that file alone.
  void handOver(const std::string& tmp) {
    writeFile("KXMENU.TMP", tmp);
    fs::copy_file(KX_DIST "/KXPLAYER.ID", "KXPLAYER.ID");
    fs::copy_file(KX_DIST "/kx-world.txt", "kx-world.txt");
  }

  // Plain substring search, so " tone 200 1" would also be found in a tone whose last number
  // merely starts with 1. A log that was never written reads as empty text and gives false.
  bool soundLogHas(const std::string& what) {
    return readFile("sound.log").find(what) != std::string::npos;
  }
};

}  // namespace

// Snapshot positions are page, row, column and length, counted from 1, and the length is in screen
// cells, not bytes: "≈" is one cell though it takes several bytes. The editor is on page 1; at the
// end page 0 is visible, and the ">" is still looked up on page 1. With the hand-off file deleted
// as it is read and none written on Esc, nothing is left of it.
TEST_F(Program, EscLeavesTheMarkAndNoHandOffFile) {
  handOver(kDefaultTmp);
  ASSERT_EQ(run("waitfor GAME-SETTINGS\nsnap editor\nkey esc\n"), 0);
  Snapshot editor = readSnapshot("editor.txt");
  EXPECT_EQ(editor.visible, 1);
  EXPECT_EQ(editor.text(1, 1, 18, 15), "MYRATING:   0.0");
  EXPECT_EQ(editor.text(1, 8, 2, 30), " AUTOMATIC SPEED SET A,B,C    ");
  EXPECT_EQ(editor.text(1, 8, 64, 15), "             14");
  EXPECT_EQ(editor.text(1, 16, 63, 1), "≈");
  EXPECT_EQ(editor.text(1, 16, 52, 1), "±");
  EXPECT_EQ(editor.text(1, 24, 12, 1), "↑");
  Snapshot last = readSnapshot("final.txt");
  EXPECT_EQ(last.visible, 0);
  EXPECT_EQ(last.text(1, 1, 1, 1), ">");
  EXPECT_FALSE(fs::exists("KXMENU.TMP"));
  EXPECT_EQ(readFile("KXPLAYER.ID"), "Player\r\nAustralia\r\n");
}

// Two ways to have no usable settings, with the same end: no file at all, then one with 3 of the
// 33 items. Both runs still report success, and the short file must be gone afterwards.
TEST_F(Program, StartedByHandEndsAsAfterEsc) {
  ASSERT_EQ(run(""), 0);
  EXPECT_EQ(readSnapshot("final.txt").text(1, 1, 1, 1), ">");
  EXPECT_FALSE(fs::exists("KXMENU.TMP"));
  EXPECT_FALSE(fs::exists("KXPLAYER.ID"));  // nothing to write it from
  // a damaged hand-off file: deleted, and the same end
  writeFile("KXMENU.TMP", "14,0,0\r\n");  // three items: short on purpose
  fs::copy_file(KX_DIST "/KXPLAYER.ID", "KXPLAYER.ID");
  ASSERT_EQ(run(""), 0);
  EXPECT_EQ(readSnapshot("final.txt").text(1, 1, 1, 1), ">");
  EXPECT_FALSE(fs::exists("KXMENU.TMP"));
}

// Takes one run through text that is no number, values out of range, a decimal and a scaled row,
// then checks the saved record as a whole.
TEST_F(Program, NumberEntryChecksAndSave) {
  handOver(kDefaultTmp);
  std::string down13;
  for (int i = 0; i < 13; ++i) down13 += " down";
  // The cursor starts on row 5, so four ups reach row 1, two downs row 3 and thirteen more row 16.
  // Row 1 takes the 0 that "abc" reads as; row 3 turns down 0 and 2.5 and stays open until 60
  // arrives. Adding a row to the editor or moving the start row shifts these counts, and those in
  // the other scripts.
  ASSERT_EQ(run("waitfor GAME-SETTINGS\n"
                "key up up up up enter\n"       // row 1
                "waitfor Typing nothing\n"
                "type abc\n"                     // no number: 0
                "key enter\n"
                "key down down enter\n"          // row 3
                "waitfor Typing nothing\n"
                "snap prompt\n"
                "type abc\n"                     // 0 is below 5
                "key enter\n"
                "waitfor ERROR! Keep within number range\n"
                "snap error\n"
                "type 2.5\n"
                "key enter\n"
                "wait 5\n"
                "type 60\n"
                "key enter\n"
                "key" + down13 + " enter\n"      // row 16
                "waitfor Typing nothing\n"
                "type 35\n"
                "key enter\n"
                "key space enter\n"),
            0);
  Snapshot prompt = readSnapshot("prompt.txt");
  EXPECT_EQ(prompt.text(1, 20, 2, 57), " Enter Number between 5 and 164 - Use no decimals.       ");
  // the input's stop mark, and nothing of the status text after it
  EXPECT_EQ(prompt.text(1, 21, 2, 78),
            " Typing nothing + ENTER keeps original." + std::string(11, ' ') + "|-- Stop" + std::string(20, ' '));
  // Settings row 3 is on screen row 6: the table starts three lines down. The old value 38 still
  // shows while the entry is open.
  EXPECT_EQ(prompt.text(1, 6, 63, 16), "-->           38");
  Snapshot error = readSnapshot("error.txt");
  EXPECT_EQ(error.text(1, 23, 2, 38), " ERROR! Keep within number range...   ");
  EXPECT_TRUE(soundLogHas(" tone 200 1"));
  std::vector<std::string> tmp = crlfLines("KXMENU.TMP");
  ASSERT_EQ(tmp.size(), 2u);
  // Whole lines are compared, so a field nobody typed must come back as shipped. Row 16 holds ten
  // times the wind, which makes the typed 35 a 3.5, and it goes into both wind fields.
  EXPECT_EQ(tmp, handOffLines(handOffRecord(
                     {{"sound_system", 0}, {"graphics_memory", 60}, {"wind_limit", 3.5f}, {"wind_now", 3.5f}})));
  EXPECT_EQ(readFile("KXPLAYER.ID"), "Player\r\nAustralia\r\n");
  // Tells this end from the one after Esc, which leaves ">" in this cell.
  EXPECT_NE(readSnapshot("final.txt").text(1, 1, 1, 1), ">");
}

// Three ups from row 5 reach row 2, the delay. A float cannot hold 999999999: the nearest one is
// 1000000000, which is why the limit is shown as 1E+09 and why the typed number still counts as
// within it. The delay is the second item of the file, so comparing the first line is enough.
TEST_F(Program, DelayMaximumIsPromptedInExponentForm) {
  handOver(kDefaultTmp);
  ASSERT_EQ(run("waitfor GAME-SETTINGS\nkey up up up enter\nwaitfor Typing nothing\n"
                "snap prompt\ntype 999999999\nkey enter\nkey space enter\n"),
            0);
  EXPECT_EQ(readSnapshot("prompt.txt").text(1, 20, 2, 34), " Enter Number between 0 and 1E+09 ");
  std::vector<std::string> tmp = crlfLines("KXMENU.TMP");
  ASSERT_EQ(tmp.size(), 2u);
  EXPECT_EQ(tmp[0], handOffLines(handOffRecord({{"delay_loops", 999999999.0f}}))[0]);
}

// Hands over scores of 5 and 3, switches tournament mode on and off again, and expects the shipped
// record with both scores at 0: going back to practice does not bring them back.
TEST_F(Program, TournamentSwitchClearsScoresAndLocks) {
  handOver(kxtest::handOffText({{"score_side1", 5}, {"score_side4", 3}}));
  std::string down12;
  for (int i = 0; i < 12; ++i) down12 += " down";
  // Twelve downs from row 5 reach row 17. The Enter on row 16 is meant to open no entry, so there
  // is no text to wait for and the script waits a fixed time before the snapshot.
  ASSERT_EQ(run("waitfor GAME-SETTINGS\n"
                "key" + down12 + " enter\n"    // row 17
                "waitfor Typing nothing\n"
                "type 1\nkey enter\n"
                "key up enter\n"                // row 16: locked now
                "wait 10\nsnap locked\n"
                "key down enter\n"
                "waitfor Typing nothing\n"
                "type 0\nkey enter\n"           // back to practice
                "key space enter\n"),
            0);
  Snapshot locked = readSnapshot("locked.txt");
  // Without an input prompt on the page, the Enter on the locked row was refused.
  EXPECT_FALSE(locked.pageHas(1, "Typing nothing"));
  EXPECT_EQ(locked.text(1, 19, 63, 2), "+ ");
  EXPECT_EQ(locked.text(1, 21, 53, 20), " V S80 B1 W150 T0-0 ");
  std::vector<std::string> tmp = crlfLines("KXMENU.TMP");
  ASSERT_EQ(tmp.size(), 2u);
  EXPECT_EQ(tmp, handOffLines(shippedSettings()));  // scores stay 0
}

// Speed set 0 on row 5 also changes rows above it: the snapshot shows 0, 5 and 2 on screen rows 5
// to 7, which are settings rows 2 to 4. The expected record names the memory and draw fields but
// not the delay, because that is 0 in the shipped settings already.
TEST_F(Program, SpeedSetToZero) {
  handOver(kDefaultTmp);
  ASSERT_EQ(run("waitfor GAME-SETTINGS\nkey enter\nwaitfor Typing nothing\n"
                "type 0\nkey enter\nwait 3\nsnap after\nkey space enter\n"),
            0);
  Snapshot after = readSnapshot("after.txt");
  EXPECT_EQ(after.text(1, 5, 64, 15), "              0");
  EXPECT_EQ(after.text(1, 6, 64, 15), "              5");
  EXPECT_EQ(after.text(1, 7, 64, 15), "              2");
  std::vector<std::string> tmp = crlfLines("KXMENU.TMP");
  ASSERT_EQ(tmp.size(), 2u);
  EXPECT_EQ(tmp, handOffLines(handOffRecord({{"auto_speed_set", 0}, {"graphics_draw", 2}, {"graphics_memory", 5}})));
}

TEST_F(Program, WonGameIsRatedAndEntersTheWorldList) {
  handOver(kWonTmp);
  // Five backspaces leave "P" of "Player", which is refused, so the old name stands. Nine clear
  // "Australia", and of the new text the quote and the "<" are dropped, which leaves "Chile".
  ASSERT_EQ(run("waitfor Congratulations\n"
                "snap congratulations\n"
                "key space\n"
                "wait 3\n"
                "snap name\n"
                // name cut down to "P": too short, the name stays
                "key backspace backspace backspace backspace backspace enter\n"
                "wait 3\n"
                "key backspace backspace backspace backspace backspace backspace backspace "
                "backspace backspace\n"
                "type Ch\"i<le\n"
                "key enter\n"
                "wait 3\n"
                "snap ranked\n"
                "key space\n"),
            0);
  Snapshot name = readSnapshot("name.txt");
  EXPECT_EQ(name.text(1, 8, 3, 3), " 3 ");
  EXPECT_EQ(name.text(1, 8, 9, 9), "Player<  ");
  // The screen shows one decimal; the files carry more digits, which is why their rating is read
  // back below instead of being written out here.
  EXPECT_EQ(name.text(1, 8, 70, 7), "  998.0");
  EXPECT_EQ(name.text(1, 17, 4, 11), "N    Player");
  Snapshot ranked = readSnapshot("ranked.txt");
  EXPECT_EQ(ranked.text(1, 8, 51, 6), "Chile ");
  EXPECT_EQ(ranked.text(1, 8, 9, 7), "Player ");
  std::vector<std::string> w = crlfLines("kx-world.txt");
  // Position n of the list stands at index n + 9: the second entry is w[11] and the new third one
  // w[12].
  ASSERT_EQ(w.size(), 91u);
  EXPECT_EQ(w[3].substr(0, 6), " 998.0");
  EXPECT_EQ(w[4].substr(0, 14), "10,21,0,1,0,4,");
  EXPECT_EQ(w[11], "2,\"Hamish McCrae\",\"Scotland\",1018.7");
  std::vector<std::string> tmp = crlfLines("KXMENU.TMP");
  ASSERT_EQ(tmp.size(), 2u);
  // Taken from the hand-off file and then used to check the list, so both files must hold the
  // rating digit for digit.
  const std::string rating = tmp[1].substr(tmp[1].rfind(',') + 1);
  EXPECT_EQ(rating.substr(0, 5), "998.0");
  EXPECT_EQ(w[12], "3,\"Player\",\"Chile\"," + rating);
  EXPECT_EQ(w[13], "4,\"Pieter van Dijk\",\"Netherlands\",967.2");
  EXPECT_EQ(w[18], "9,\"Priya Raman\",\"Canada\",703.6");  // the ninth pushed out
  EXPECT_EQ(w[28], "Current position  3 ");
  std::vector<std::string> best = crlfLines("kx-best.txt");
  // The best file repeats the first 27 of the list's 91 lines. The line with the current position,
  // at index 28, is not among them.
  ASSERT_EQ(best.size(), 27u);
  for (int i = 0; i < 27; ++i) EXPECT_EQ(best[i], w[i]) << "line " << i + 1;
  EXPECT_EQ(tmp[0], ratedWonGame()[0]);
  EXPECT_EQ(tmp[1], ratedWonGame()[1] + rating);
  EXPECT_EQ(readFile("KXPLAYER.ID"), "Player\r\nChile\r\n");
  EXPECT_NE(readSnapshot("final.txt").text(1, 1, 1, 1), ">");
}

TEST_F(Program, PrintoutOnlyWithEnter) {
  handOver(kDefaultTmp);
  ASSERT_EQ(run("waitfor GAME-SETTINGS\nkey S\nwaitfor Create KX-XDATA.TXT\nsnap confirm\n"
                "key x\nwait 3\n"),
            0);
  EXPECT_FALSE(fs::exists("KX-XDATA.TXT"));
  EXPECT_TRUE(soundLogHas(" tone 600 0.4"));
  Snapshot confirm = readSnapshot("confirm.txt");
  EXPECT_EQ(confirm.text(1, 2, 2, 25), " SAVE DATA : MENU SCREEN ");
  EXPECT_EQ(confirm.text(1, 3, 2, 1), "▒");
  EXPECT_EQ(confirm.text(1, 9, 1, 22), " Create KX-XDATA.TXT ?");

  // The first run deleted the settings when it read them, so they are needed again. handOver would
  // throw here, as its other two files are still in the folder.
  writeFile("KXMENU.TMP", kDefaultTmp);
  ASSERT_EQ(run("waitfor GAME-SETTINGS\nkey s\nwaitfor Create KX-XDATA.TXT\nkey enter\n"
                "waitfor RESAVE-SETUP!\nkey esc\n"),
            0);
  std::vector<std::string> p = crlfLines("KX-XDATA.TXT");
  ASSERT_EQ(p.size(), 53u);
  // The same text is at column 18 of the screen, while offset 16 is the 17th character: the
  // printout has it one place further left.
  EXPECT_EQ(p[1].substr(16, 15), "MYRATING:   0.0");
  EXPECT_EQ(p[28].substr(0, 22), " KX-BOWL WORLD RANKING");
  EXPECT_EQ(p[32].substr(7, 15), "Margaret Thorne");
}

TEST_F(Program, ResetAndWorldFileKeys) {
  handOver(kDefaultTmp);
  writeFile("KXPLAYER.ID", "Kim\nKorea\n");  // LF only: a rewrite would show
  ASSERT_EQ(run("waitfor GAME-SETTINGS\nkey @\n"), 0);
  // Both best values were 0 in the settings handed over. Of the two saved lines only the second is
  // compared, the one that ends with the tournament best.
  std::vector<std::string> tmp = crlfLines("KXMENU.TMP");
  ASSERT_EQ(tmp.size(), 2u);
  EXPECT_EQ(tmp[1], handOffLines(handOffRecord({{"practice_best", 100}, {"tournament_best", 100}}))[1]);
  EXPECT_TRUE(soundLogHas(" tone 200 1"));
  EXPECT_EQ(readFile("KXPLAYER.ID"), "Kim\nKorea\n");

  fs::remove("kx-world.txt");
  // No new settings are handed over: this run reads the KXMENU.TMP the "@" run saved. The check
  // that the file is gone afterwards therefore shows that "K" writes none of its own.
  ASSERT_EQ(run("waitfor GAME-SETTINGS\nkey K\n"), 0);
  EXPECT_FALSE(fs::exists("KXMENU.TMP"));
  EXPECT_EQ(readFile("KXPLAYER.ID"), "Kim\nKorea\n");
  std::vector<std::string> w = crlfLines("kx-world.txt");
  ASSERT_EQ(w.size(), 91u);
  EXPECT_EQ(w[19], "0,\"Kim\",\"Korea\",100");
  // Like Esc, this key leaves no hand-off file, but without the ">" mark, so a missing file alone
  // does not tell the two ends apart.
  EXPECT_NE(readSnapshot("final.txt").text(1, 1, 1, 1), ">");
}

// The 7 was typed but never confirmed, so it must not reach any file: the run ends with status 0
// and the Esc mark.
TEST_F(Program, ClosingTheWindowDuringEntryEndsAsEsc) {
  handOver(kDefaultTmp);
  ASSERT_EQ(run("waitfor GAME-SETTINGS\nkey enter\nwaitfor Typing nothing\ntype 7\nclose\n"), 0);
  EXPECT_EQ(readSnapshot("final.txt").text(1, 1, 1, 1), ">");
  EXPECT_FALSE(fs::exists("KXMENU.TMP"));
}

// Closing the editor drops the settings, but a finished game must not be lost: the rating, the
// list entry and the player file are still written, with the name and country as they were handed
// over.
TEST_F(Program, ClosingDuringTheRatingStillHandsTheResultBack) {
  handOver(kWonTmp);
  // the window closes at the congratulations: every wait lets it through
  ASSERT_EQ(run("waitfor Congratulations\nclose\n"), 0);
  std::vector<std::string> tmp = crlfLines("KXMENU.TMP");
  ASSERT_EQ(tmp.size(), 2u);
  EXPECT_EQ(tmp[1].substr(0, ratedWonGame()[1].size()), ratedWonGame()[1]);
  std::vector<std::string> w = crlfLines("kx-world.txt");
  ASSERT_EQ(w.size(), 91u);
  EXPECT_EQ(w[12].substr(0, 27), "3,\"Player\",\"Australia\",998.");
  EXPECT_EQ(readFile("KXPLAYER.ID"), "Player\r\nAustralia\r\n");
}

TEST_F(Program, EqualRatingIsNotInsertedAndNamesItsPosition) {
  handOver(kWonTmp);
  // position 3 already holds exactly the rating this game earns
  std::vector<std::string> list = crlfLines("kx-world.txt");
  // Stops the test before list[12] is touched if the list came out too short; indexing past the
  // end of a vector is undefined.
  ASSERT_GE(list.size(), 20u);
  // Must be the exact rating kWon earns. If the rating or the digits written ever change, this
  // text has to follow, or the game no longer ties and the test checks something else.
  list[12] = "3,\"Twin\",\"Peru\",998.0409";
  std::string text;
  for (const std::string& l : list) text += l + "\r\n";
  writeFile("kx-world.txt", text);
  ASSERT_EQ(run("waitfor Well done\nsnap done\nkey space\n"), 0);
  EXPECT_EQ(readSnapshot("done.txt").text(1, 20, 4, 65),
            "!!! Well done !!!  You have equal position 3  - check kx-best.txt");
  std::vector<std::string> w = crlfLines("kx-world.txt");
  ASSERT_EQ(w.size(), 91u);
  EXPECT_EQ(w[12], "3,\"Twin\",\"Peru\",998.0409");
  // The shipped fourth entry is still fourth, so nothing was moved down, though the current
  // position is still recorded as 3.
  EXPECT_EQ(w[13], "4,\"Aroha Ngata\",\"New Zealand\",921.5");
  EXPECT_EQ(w[28], "Current position  3 ");
}

TEST_F(Program, NameEditStartsAfterTheWholeNameLeadingBlanksCounted) {
  handOver(kWonTmp);
  // a quoted name keeps its leading blanks; the list shows it without them
  writeFile("KXPLAYER.ID", "\"  Bo\"\r\n\" Fiji\"\r\n");
  // The name has four characters with its two blanks, so the mark stands four cells after column 9
  // although the list shows just "Bo", and the x lands there: "Bo  x". The country has five with
  // its one blank and becomes "Fiji y".
  ASSERT_EQ(run("waitfor Congratulations\nkey space\nwait 3\nsnap name\n"
                "type x\nkey enter\nwait 3\nsnap country\ntype y\nkey enter\n"
                "wait 3\nkey space\n"),
            0);
  EXPECT_EQ(readSnapshot("name.txt").text(1, 8, 9, 7), "Bo  <  ");
  EXPECT_EQ(readSnapshot("country.txt").text(1, 8, 51, 8), "Fiji <  ");
  EXPECT_EQ(crlfLines("kx-world.txt")[12].substr(0, 22), "3,\"Bo  x\",\"Fiji y\",998");
  EXPECT_EQ(readFile("KXPLAYER.ID"), "Bo  x\r\nFiji y\r\n");
}

// A folder under the name of a file kxmenu saves (whoever runs it): the
// printout's save cannot land, and a file of the player's that is there
// but cannot be read is not saved over. Each is named on the screen, kxmenu
// ends with a failure status, and nothing that was not saved is handed on
// as if it had been.
TEST_F(Program, FailedSavesAreNamedAndNothingUnsavedIsHandedOn) {
  // Goes through the rating without typing anything: Enter in both fields keeps the name and
  // country.
  const std::string rate = "waitfor Congratulations\nkey space\nwait 3\nkey enter\nwait 3\nkey enter\n"
                           "wait 3\nkey space\n";
  const std::string failed = "waitfor Press any key to go on.\nsnap failed\nkey space\n";
  const struct {
    const char* what;
    const char* folder;   // the name a folder takes
    std::string handOff;
    std::string keys;
    const char* best;     // field 33 handed back; "" when no file
    const char* mark;
    const char* said;     // the first line of the failures
  } cases[] = {
      {"kx-best.txt", "kx-best.txt", kWonTmp, rate + failed, "0", " ",
       "kx-best.txt cannot be read (a folder): the best is not saved"},
      {"kx-world.txt", "kx-world.txt", kWonTmp, rate + failed, "998.", " ",
       "kx-world.txt cannot be read (a folder): the list is not saved"},
      {"KXPLAYER.ID", "KXPLAYER.ID", kDefaultTmp, "waitfor GAME-SETTINGS\nkey space\nkey enter\n" + failed,
       "0", " ", "KXPLAYER.ID cannot be read (a folder): not saved"},
      {"KX-XDATA.TXT", "KX-XDATA.TXT", kDefaultTmp,
       "waitfor GAME-SETTINGS\nkey s\nwaitfor Create KX-XDATA.TXT\nkey enter\n"
       "waitfor Could not save KX-XDATA.TXT\nwait 3\nsnap editor\nkey esc\n" + failed,
       "", ">", "Could not save KX-XDATA.TXT: is a directory"},
      {"world file key", "kx-world.txt", kDefaultTmp, "waitfor GAME-SETTINGS\nkey K\n" + failed, "", " ",
       "kx-world.txt cannot be read (a folder): the list is not saved"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from an empty slate. remove_all clears plain files and the folder of the
    // case before alike, and handOver could not copy onto files still there.
    for (const char* f : {"KXMENU.TMP", "KXPLAYER.ID", "kx-world.txt", "kx-best.txt", "KX-XDATA.TXT"})
      fs::remove_all(f);
    handOver(c.handOff);
    // A shipped file of that name has to go before the folder can take its place; where there is
    // none, remove just returns false.
    fs::remove(c.folder);
    ASSERT_TRUE(fs::create_directory(c.folder));
    EXPECT_EQ(run(c.keys), 1) << "a failed save reported as a success";
    Snapshot shot = readSnapshot("failed.txt");
    const std::string file = std::string(c.folder);
    // Compares only the start of the row, two blanks and the message, so the rest of the row is
    // left open.
    EXPECT_EQ(shot.row(1, 5).substr(0, 2 + std::strlen(c.said)), "  " + std::string(c.said));
    EXPECT_FALSE(shot.pageHas(1, "Congratulations"));
    EXPECT_TRUE(fs::is_directory(c.folder));
    Snapshot last = readSnapshot("final.txt");
    EXPECT_EQ(last.text(1, 1, 1, 1), c.mark);
    // An empty text marks the cases that must leave no hand-off file. Otherwise the last item is
    // compared as far as the expected text goes: with kx-best.txt blocked it is still 0, while
    // with only kx-world.txt blocked the best was saved and 998. is handed on.
    if (*c.best) {
      std::vector<std::string> tmp = crlfLines("KXMENU.TMP");
      ASSERT_EQ(tmp.size(), 2u);
      EXPECT_EQ(tmp[1].substr(tmp[1].rfind(',') + 1).substr(0, std::string(c.best).size()), c.best)
          << "the best handed back must be the one kx-best.txt holds";
    } else {
      EXPECT_FALSE(fs::exists("KXMENU.TMP"));
    }
    // Otherwise a later case that never reached the failure screen would be checked against this
    // one's snapshot.
    fs::remove_all("failed.txt");
    if (file == "KX-XDATA.TXT") {
      // the hint of a saved printout is not shown; the reason stays below
      Snapshot editor = readSnapshot("editor.txt");
      // The three blanks in front rule out the "RESAVE-SETUP!" that a finished printout leaves.
      EXPECT_EQ(editor.text(1, 24, 65, 14), "   SAVE-SETUP!");
      EXPECT_EQ(editor.text(1, 25, 3, 29), "Could not save KX-XDATA.TXT: ");
    }
  }
}

// A missing, empty or one-line KXPLAYER.ID: the game is still rated, with
// what the file had and the empty text for the rest, and the file is
// written whole.
TEST_F(Program, PlayerFileMissingOrShortStillRatesAndIsWritten) {
  // A null pointer means no file and an empty text means an empty one. An empty name or country is
  // written as a pair of quotes, so that it reads back as an item and the next one does not slip
  // into its place.
  const struct {
    const char* what;
    const char* content;  // nullptr: no file
    const char* entry;
    const char* written;
  } cases[] = {
      {"missing", nullptr, "3,\"\",\"\",998.", "\"\"\r\n\"\"\r\n"},
      {"empty", "", "3,\"\",\"\",998.", "\"\"\r\n\"\"\r\n"},
      {"one line", "Kim\r\n", "3,\"Kim\",\"\",998.", "Kim\r\n\"\"\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // The run before has written all three files. The list must be the shipped one again, or the
    // equal rating already in it would keep this player out.
    fs::remove("KXPLAYER.ID");
    fs::remove("kx-world.txt");
    fs::remove("kx-best.txt");
    handOver(kWonTmp);
    // Takes away the copy handOver has just made, so that the case decides what the player file
    // holds.
    fs::remove("KXPLAYER.ID");
    if (c.content) writeFile("KXPLAYER.ID", c.content);
    ASSERT_EQ(run("waitfor Congratulations\nkey space\nwait 3\nkey enter\nwait 3\nkey enter\nwait 3\nkey space\n"),
              0);
    std::vector<std::string> w = crlfLines("kx-world.txt");
    ASSERT_EQ(w.size(), 91u);
    EXPECT_EQ(w[12].substr(0, std::string(c.entry).size()), c.entry);
    EXPECT_EQ(readFile("KXPLAYER.ID"), c.written);
    std::vector<std::string> tmp = crlfLines("KXMENU.TMP");
    ASSERT_EQ(tmp.size(), 2u);
    EXPECT_EQ(tmp[1].substr(tmp[1].rfind(',') + 1, 4), "998.");
    EXPECT_NE(readSnapshot("final.txt").text(1, 1, 1, 1), ">");
  }
  // and the editor opens for F2
  fs::remove("KXPLAYER.ID");
  writeFile("KXMENU.TMP", kDefaultTmp);
  ASSERT_EQ(run("waitfor GAME-SETTINGS\nkey space\nkey enter\n"), 0);
  EXPECT_TRUE(fs::exists("KXMENU.TMP"));
  EXPECT_EQ(readFile("KXPLAYER.ID"), "\"\"\r\n\"\"\r\n");
}

// ESC in the name or country field takes the typing back: the old text
// stays, on the screen and in the files. A closing window keeps it, as
// ENTER does.
TEST_F(Program, EscInTheNameEditorTakesTheTypingBack) {
  handOver(kWonTmp);
  writeFile("KXPLAYER.ID", "Kim\r\nAust\r\n");
  // Typing goes on behind the old text, so the field reads "KimLee" until Esc brings back "Kim".
  // Esc also moves on to the country, where "NZL" is taken back the same way.
  ASSERT_EQ(run("waitfor Congratulations\nkey space\nwait 3\ntype Lee\nkey esc\nwait 3\nsnap name\n"
                "type NZL\nkey esc\nwait 3\nsnap ranked\nkey space\n"),
            0);
  EXPECT_EQ(readSnapshot("name.txt").text(1, 8, 9, 7), "Kim    ");
  Snapshot ranked = readSnapshot("ranked.txt");
  EXPECT_EQ(ranked.text(1, 8, 9, 7), "Kim    ");
  EXPECT_EQ(ranked.text(1, 8, 51, 7), "Aust   ");
  EXPECT_EQ(crlfLines("kx-world.txt")[12].substr(0, 15), "3,\"Kim\",\"Aust\",");
  EXPECT_EQ(readFile("KXPLAYER.ID"), "Kim\r\nAust\r\n");

  // The first run has already put this player in the list. The second needs the shipped files
  // back, both for handOver's copies and for the entry to come in at position 3 again.
  for (const char* f : {"kx-world.txt", "kx-best.txt", "KXPLAYER.ID"}) fs::remove(f);
  handOver(kWonTmp);
  writeFile("KXPLAYER.ID", "Kim\r\nAust\r\n");
  ASSERT_EQ(run("waitfor Congratulations\nkey space\nwait 3\ntype Lee\nclose\n"), 0);
  // The closing window keeps the typed "Lee" in the name; the country was never reached and stays
  // as it was.
  EXPECT_EQ(crlfLines("kx-world.txt")[12].substr(0, 18), "3,\"KimLee\",\"Aust\",");
  EXPECT_EQ(readFile("KXPLAYER.ID"), "KimLee\r\nAust\r\n");
}
