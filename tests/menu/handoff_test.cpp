// KXMENU.TMP and KXPLAYER.ID: what is read, what is written back, and what
// happens with files that are missing, short or damaged.
#include <cerrno>

#include "menu_fixture.h"
#include "platform/numform.h"

using namespace menutest;

namespace {

// The shipped settings as bytes on disk, written out: the reader and the
// writer are checked against these bytes, not against each other.
const char* const kDefaultTmp =
    "14,0,0,1,1,2,0,0,0,.5,.5\r\n"
    "2,1,1,21,25,30,45,0,40,60,98,3,19,160,38,150,0,98,0,4,1,0\r\n";

// Runs text through the same reader that a file would use. The record comes back even when parsing
// failed, so a test that cares has to pass ok and look at it.
HandOffRecord parsed(const std::string& text, bool* ok = nullptr) {
  kx::TextIn in;
  in.openText(text);
  HandOffRecord r;
  bool good = parseHandOff(in, r);
  if (ok) *ok = good;
  return r;
}

}  // namespace

TEST(HandOff, ReadsFieldsInFileOrderAndWritesTheSameTwoLines) {
  bool ok = false;
  HandOffRecord r = parsed(kDefaultTmp, &ok);
  ASSERT_TRUE(ok);
  EXPECT_EQ(r.auto_speed_set, 14);
  EXPECT_EQ(r.pc_handicap, 2);
  EXPECT_EQ(r.wind_limit, 0.5f);
  EXPECT_EQ(r.sound_system, 2);
  EXPECT_EQ(r.end_score, 21);
  EXPECT_EQ(r.pc_drive_jack_pct, 25);
  EXPECT_EQ(r.pc_remove_pct, 30);
  EXPECT_EQ(r.pc_point_gain_pct, 45);
  EXPECT_EQ(r.graphics_memory, 38);
  EXPECT_EQ(r.wind_direction, 150);
  EXPECT_EQ(r.pc_side, 4);
  EXPECT_EQ(r.vs_pc, 1);
  std::vector<std::string> lines = handOffLines(r);
  ASSERT_EQ(lines.size(), 2u);
  // handOffLines gives the lines without their ends, so these are added before comparing. Equal
  // text also proves the number format, such as .5 rather than 0.5.
  EXPECT_EQ(lines[0] + "\r\n" + lines[1] + "\r\n", kDefaultTmp);
}

// Fields are found by their order alone. The text mixes CR LF, a bare LF and commas, breaks the
// lines in other places, and has no line end after the last field, which must still be read.
TEST(HandOff, LineEndsAndCommasAreAlikeForTheReader) {
  // raw bytes on purpose: items split at CR LF, LF and commas alike
  HandOffRecord r = parsed(
      "14\r\n0,0\n1,1,2,0,0,0,.5,.5,2,1,1,21,25,30,45,0,40,60,98,3,19,160,38,150,"
      "0,98,0,4,1,7");
  EXPECT_EQ(r.tournament_best, 7);
  EXPECT_EQ(r.scene_offset, 1);
}

TEST(HandOff, ShortOrGarbageText) {
  bool ok = true;
  parsed(handOffLines(shippedSettings())[0] + "\r\n2,1,1\r\n", &ok);  // the second line cut short
  EXPECT_FALSE(ok);
  parsed("", &ok);
  EXPECT_FALSE(ok);
  // words where numbers belong read as 0, as the game's own reader does
  std::string words;
  for (int i = 0; i < kHandOffFields; ++i) words += i ? ",x" : "x";
  HandOffRecord r = parsed(words, &ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(r.auto_speed_set, 0);
  EXPECT_EQ(r.tournament_best, 0);
}

TEST(HandOff, WrittenRecordCarriesWhatKxmenuChanges) {
  HandOffRecord r = parsed(kDefaultTmp);
  // Both fields start with values that differ from the expected ones, so the 0 and the 812.5 below
  // can only have been put there by recordToWrite.
  r.result_pending = 1;
  r.tournament_best = 50;
  SettingsTable t = makeSettingsTable();
  loadTable(t, r);
  // a distinct value in every row shows which field each one lands in
  for (int row = 1; row <= 17; ++row) t[row].value = 100 + row;
  HandOffRecord w = recordToWrite(t, r, 812.5f);
  // Pairs a table row with its field, counted from 1: row 1 holds 101, which must arrive in field
  // 12. Row 16 is left out because it feeds both wind fields, divided by ten: 116 gives 11.6. This
  // list, the four fields checked by name and the list of untouched ones cover each of the 33
  // fields once; a new field needs a place in one of them.
  const struct {
    int row;
    int field;
  } map[] = {{1, 12}, {2, 2},   {3, 26},  {4, 24},  {5, 1},   {6, 15},
             {7, 16}, {8, 18},  {9, 17},  {10, 23}, {11, 21}, {12, 20},
             {13, 25}, {14, 22}, {15, 29}, {17, 28}};
  for (const auto& m : map)
    EXPECT_EQ(handOffField(w, m.field), 100 + m.row) << "row " << m.row;
  EXPECT_EQ(w.wind_limit, 11.6f);
  EXPECT_EQ(w.wind_now, 11.6f);
  EXPECT_EQ(w.result_pending, 0);
  EXPECT_EQ(w.tournament_best, 812.5f);
  // carried through untouched
  for (int field : {3, 4, 5, 6, 7, 8, 9, 13, 14, 19, 27, 31, 32})
    EXPECT_EQ(handOffField(w, field), handOffField(r, field)) << "field " << field;
}

TEST(HandOff, WindRowIsTenTimesTheField) {
  const struct {
    float row16;
    const char* written;
  } cases[] = {{35, "3.5"}, {5, ".5"}, {0, "0"}, {58, "5.8"}};
  HandOffRecord r = parsed(kDefaultTmp);
  SettingsTable t = makeSettingsTable();
  loadTable(t, r);
  EXPECT_EQ(t[16].value, 5);
  for (const auto& c : cases) {
    t[16].value = c.row16;
    std::vector<std::string> lines = handOffLines(recordToWrite(t, r, 0));
    // The two wind fields close the first line, so 35 must end it with ",3.5,3.5". The comma in
    // front keeps a number such as 13.5 from passing.
    std::string tail = std::string(",") + c.written + "," + c.written;
    EXPECT_EQ(lines[0].substr(lines[0].size() - tail.size()), tail) << lines[0];
  }
}

TEST(HandOff, LargestDelayRoundTripsInExponentForm) {
  HandOffRecord r = parsed(kDefaultTmp);
  SettingsTable t = makeSettingsTable();
  loadTable(t, r);
  // A float cannot hold 999999999 and stores 1000000000. The range check at the end must therefore
  // accept that value after it has been written and read back.
  t[2].value = 999999999.0f;
  std::vector<std::string> lines = handOffLines(recordToWrite(t, r, 0));
  EXPECT_NE(lines[0].find('E'), std::string::npos) << lines[0];
  HandOffRecord back = parsed(lines[0] + "\r\n" + lines[1] + "\r\n");
  EXPECT_EQ(back.delay_loops, 999999999.0f);
  SettingsTable t2 = makeSettingsTable();
  loadTable(t2, back);
  EXPECT_TRUE(entryAcceptable(t2[2], t2[2].value));
}

class HandOffFile : public InTempDir {};

TEST_F(HandOffFile, IsDeletedAtOnceAfterReadingEvenWhenShort) {
  HandOffRecord r;
  writeFile("KXMENU.TMP", kDefaultTmp);
  EXPECT_TRUE(readHandOffFile(r));
  EXPECT_FALSE(fs::exists("KXMENU.TMP"));
  writeFile("kxmenu.tmp", "1,2,3\r\n");  // three items: short on purpose
  EXPECT_FALSE(readHandOffFile(r));
  EXPECT_FALSE(fs::exists("kxmenu.tmp"));
  EXPECT_FALSE(readHandOffFile(r));  // missing
}

TEST_F(HandOffFile, WrittenWithCrLf) {
  HandOffRecord r = parsed(kDefaultTmp);
  ASSERT_TRUE(writeHandOffFile(r));
  EXPECT_EQ(readFile("KXMENU.TMP"), kDefaultTmp);
}

TEST_F(HandOffFile, PlayerFile) {
  std::string name, country;
  EXPECT_FALSE(readPlayerFile(name, country));  // missing
  writeFile("KXPLAYER.ID", "Only a name\r\n");
  EXPECT_FALSE(readPlayerFile(name, country));  // short, but what it has is given
  EXPECT_EQ(name, "Only a name");
  EXPECT_EQ(country, "");
  // The name still holds the text from the read before. A failed read has to clear both strings,
  // or a caller would show the old player.
  writeFile("KXPLAYER.ID", "");
  EXPECT_FALSE(readPlayerFile(name, country));
  EXPECT_EQ(name, "");
  EXPECT_EQ(country, "");
  writeFile("KXPLAYER.ID", "Smith, John\r\nEngland\r\n");
  ASSERT_TRUE(readPlayerFile(name, country));
  EXPECT_EQ(name, "Smith");  // a comma ends the item
  EXPECT_EQ(country, "England");  // and the rest of the name is not the country
  // What follows a comma depends on the rest of the file. Above, a second line supplied the
  // country and " John" was dropped; here there is no second line, so the text after the comma is
  // the country.
  writeFile("KXPLAYER.ID", "Ann Lee,Peru\r\n");  // both on one line: two items
  ASSERT_TRUE(readPlayerFile(name, country));
  EXPECT_EQ(name, "Ann Lee");
  EXPECT_EQ(country, "Peru");

  ASSERT_TRUE(writePlayerFile("Ann Lee", "Peru"));
  EXPECT_EQ(readFile("KXPLAYER.ID"), "Ann Lee\r\nPeru\r\n");
  ASSERT_TRUE(readPlayerFile(name, country));
  EXPECT_EQ(name, "Ann Lee");

  // an empty text still reads back as an item
  ASSERT_TRUE(writePlayerFile("Ann Lee", ""));
  // An empty country that was written counts as present and the read succeeds, unlike the file
  // above that held just a name.
  ASSERT_TRUE(readPlayerFile(name, country));
  EXPECT_EQ(name, "Ann Lee");
  EXPECT_EQ(country, "");
}

TEST_F(HandOffFile, PlayerTextsAreCutAndCleaned) {
  writeFile("KXPLAYER.ID", std::string(60, 'n') + "\r\nA\x01\x7f\"B" + std::string(40, 'c') + "\r\n");
  std::string name, country;
  ASSERT_TRUE(readPlayerFile(name, country));
  EXPECT_EQ(name, std::string(39, 'n'));
  // The limit is 19 characters and is counted after cleaning: "AB" and 17 letters. Cutting first
  // would have spent three places on the dropped characters and kept 14. The name's limit is 39.
  EXPECT_EQ(country, "AB" + std::string(17, 'c'));
}

// Error codes with the same meaning for the player share one wording, and code 0, where no reason
// is known, still gives a complete sentence.
TEST(SaveFailure, SaysWhichFileAndWhyInPlainWords) {
  const struct {
    int err;
    const char* text;
  } cases[] = {
      {ENOSPC, "Could not save kx-world.txt: disk full"},
      {EDQUOT, "Could not save kx-world.txt: disk full"},
      {EACCES, "Could not save kx-world.txt: permission denied"},
      {EPERM, "Could not save kx-world.txt: permission denied"},
      {EISDIR, "Could not save kx-world.txt: is a directory"},
      {EFBIG, "Could not save kx-world.txt: file too large"},
      {0, "Could not save kx-world.txt: the write failed"},
  };
  for (const auto& c : cases) EXPECT_EQ(saveFailureText("kx-world.txt", c.err), c.text) << c.err;
  // never wider than a screen row inside the frame
  EXPECT_LE(saveFailureText(std::string(90, 'x'), ENOSPC).size(), 76u);
}

// The limit applies to what is kept, and a text may come out empty. Bytes above 127 must stay,
// which needs care where char is signed: 0x82 is negative there, and a plain test for codes below
// the space would drop it with the control characters.
TEST(CleanText, DropsWhatTheFilesCannotCarry) {
  const struct {
    const char* in;
    size_t max;
    const char* out;
  } cases[] = {
      {"plain", 39, "plain"},
      {"say \"hi\"", 39, "say hi"},
      {"tab\there\r\n", 39, "tabhere"},
      {"abcdef", 3, "abc"},
      {"\"\"\"", 39, ""},
      {"caf\x82", 39, "caf\x82"},  // code page 437 letters stay
  };
  for (const auto& c : cases) EXPECT_EQ(cleanText(c.in, c.max), c.out) << c.in;
}
