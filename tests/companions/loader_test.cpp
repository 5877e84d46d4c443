// The scene loader: bitmap rows and runs drawn on a headless console, the
// check data and its rule, and the program's tails, marks and warning.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "loader/picture.h"
#include "loader/scene.h"
#include "platform/platform.h"
#include "tests/companions/run.h"
#include "tests/support/process.h"

namespace {

using kxtest::exists;
using kxtest::freshDir;
using kxtest::readFile;
using kxtest::Snapshot;
using kxtest::writeFile;

// A small scene 0: frame colour 6, a few runs in the picture and in the
// block that becomes the plan header.
const char* const kScene =
    "\"Test green\"\r\n"
    "1,6,0,0,0\r\n"
    "10,20,0,30\r\n"
    "50,30,12,0\r\n"
    "300,164,9,200\r\n"
    "307,170,4,0\r\n"
    "320,179,11,20\r\n";

// A bitmap: header, then `rows` rows of 472 bytes made by `byte(row, col)`.
template <class F>
std::string bitmap(int rows, F byte) {
  // The header is 1078 bytes of filler, so nothing in these tests depends on its content. Row 0
  // follows it directly and is the lowest row of the picture: it appears at y 138, row 1 at 137,
  // and so on upwards.
  std::string s(1078, '\x05');
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < 472; ++c) s += static_cast<char>(byte(r, c));
  return s;
}

class OnConsole : public ::testing::Test {
 protected:
  void SetUp() override {
    // The tests share one process and therefore one console. The static flag starts it for the
    // first test only; later tests just reset the pages and the picture.
    static bool started = false;
    if (!started) kx::consoleStartHeadless();
    started = true;
    dir_ = freshDir();
    // The drawing functions are given bare file names, so the fresh folder must be the current
    // directory. It also keeps the files of one test away from the next.
    ASSERT_EQ(chdir(dir_.c_str()), 0);
    kx::screen(0, 0);
    // Colour 5 is the background of these tests: a pixel that still reads 5 was not drawn on.
    // Expectations of 5 outside a picture or beside a run rest on this fill.
    kx::fillBox(0, 0, 639, 349, 5);
  }
  std::string dir_;
};

using PictureRowsTest = OnConsole;
using RunTest = OnConsole;
using CheckDataTest = OnConsole;

TEST_F(PictureRowsTest, BytesBecomeAttributesAndTheLastOfARowNeverShows) {
  std::string data = bitmap(3, [](int r, int c) {
    if (c == 471) return 7;  // never drawn
    if (r == 0) {
      // Only the low four bits of a byte count, except that byte 0 becomes 15. So 0, 12, 16, 255
      // and 1 give 15, 12, 0, 15 and 1: byte 16 stays colour 0, as the replacement looks at the
      // whole byte and not at its masked value.
      const int first[] = {0, 12, 16, 255, 1};
      return c < 5 ? first[c] : 1;
    }
    return r == 1 ? 3 : 4;
  });
  // These bytes would fill more than one further row with colour 9. The object was asked for three
  // rows, so y 135 must keep the background.
  data += std::string(2000, '\x09');  // a fourth row: not asked for
  std::vector<uint8_t> bytes(data.begin(), data.end());
  PictureRows rows{.left = 2, .firstY = 138, .rows = 3};
  uint8_t record[kRecordBytes];
  // The object remembers where it is between records, so they have to be passed in order from 0
  // until it is complete. A picture row may run across a record boundary. The limit of 20 turns an
  // object that never completes into a failure instead of an endless loop.
  for (int i = 0; !rows.complete(); ++i) {
    ASSERT_LT(i, 20);
    recordAt(bytes, i, record);
    rows.drawRecord(record);
  }
  struct Px {
    int x, y, attr;
  };
  // A row starts at x 2 and shows 471 of its 472 bytes, so 472 is the last x drawn. The points at
  // x 1 and 473 and at y 135 and 139 lie just outside the picture on each side.
  const Px expected[] = {
      {2, 138, 15}, {3, 138, 12}, {4, 138, 0}, {5, 138, 15}, {6, 138, 1}, {472, 138, 1},
      {473, 138, 5},  // the 472nd byte
      {2, 137, 3},  {472, 137, 3}, {473, 137, 5}, {2, 136, 4}, {2, 135, 5}, {2, 139, 5},
      {1, 138, 5},
  };
  for (const Px& p : expected) EXPECT_EQ(kx::point(p.x, p.y), p.attr) << p.x << "," << p.y;
}

TEST_F(PictureRowsTest, ShortBitmapDrawsTheMissingPixelsInColour15) {
  // Ten full rows fill y 138 up to 129. The 100 bytes left over belong to the row at y 128 and
  // cover x 2 to 101, so colour 15 begins at x 102 and fills the rest up to y 13.
  std::string data = bitmap(10, [](int, int) { return 12; }) + std::string(100, '\x0C');
  writeFile("KX-SCN09.BMP", data);
  ASSERT_TRUE(drawBitmapScene("KX-SCN09.BMP"));
  for (int y = 129; y <= 138; ++y) {
    EXPECT_EQ(kx::point(2, y), 12);
    EXPECT_EQ(kx::point(472, y), 12);
  }
  EXPECT_EQ(kx::point(101, 128), 12);
  EXPECT_EQ(kx::point(102, 128), 15);
  EXPECT_EQ(kx::point(472, 128), 15);
  EXPECT_EQ(kx::point(2, 13), 15);
  EXPECT_EQ(kx::point(2, 12), 5);  // outside the picture area
  for (int y = 13; y <= 138; ++y)
    for (int x = 2; x <= 472; ++x) ASSERT_NE(kx::point(x, y), 2) << x << "," << y;
}

TEST_F(PictureRowsTest, RowsBeyondTheLast126AreIgnored) {
  // Rows 0 to 125 hold 3 and the surplus rows 9. The last row used lands at 138 - 125 = 13; a
  // loader that read on would put colour 9 at y 12.
  writeFile("KX-SCN10.BMP", bitmap(200, [](int r, int) { return r < 126 ? 3 : 9; }));
  ASSERT_TRUE(drawBitmapScene("KX-SCN10.BMP"));
  EXPECT_EQ(kx::point(100, 13), 3);
  EXPECT_EQ(kx::point(100, 12), 5);
  EXPECT_EQ(kx::point(100, 139), 5);
}

TEST_F(PictureRowsTest, BitmapOfFewerThan8BytesIsDeletedAndMissing) {
  for (int size : {0, 1, 7}) {
    writeFile("KX-SCN03.BMP", std::string(size_t(size), '\x01'));
    EXPECT_FALSE(drawBitmapScene("KX-SCN03.BMP")) << size;
    EXPECT_FALSE(exists("KX-SCN03.BMP")) << size;
  }
  // A name with no file behind it must give false and leave no file: the size check may not create
  // an empty one.
  EXPECT_FALSE(drawBitmapScene("KX-SCN04.BMP"));
  EXPECT_FALSE(exists("KX-SCN04.BMP"));
  // Eight bytes is the smallest size that counts as a bitmap. It ends inside the header and has no
  // pixel bytes, so the picture is drawn in 15 throughout and the file is kept.
  writeFile("KX-SCN05.BMP", std::string(8, '\x01'));
  EXPECT_TRUE(drawBitmapScene("KX-SCN05.BMP"));
  EXPECT_TRUE(exists("KX-SCN05.BMP"));
  EXPECT_EQ(kx::point(200, 100), 15);
}

TEST_F(RunTest, RunsAsTheSceneFileGivesThem) {
  struct Case {
    float x, y, colour, length;
    std::vector<int> drawn;   // x of the pixels that take the colour
    int attr;
  };
  const float huge = 1e30f;
  // The length counts the pixels after the first, so 3 draws four of them, and a negative length
  // runs to the left: 20 with -3 gives 17 to 20. Runs are clipped at both edges: from -5 with
  // length 7 the end is 2, which leaves 0 to 2. Each case has a row of its own, so that no run
  // hides another.
  const Case cases[] = {
      {10, 20, 0, 0, {10}, 3},          // length 0: one pixel; colour 0 is 3
      {10, 21, 5, 3, {10, 11, 12, 13}, 5},
      {20, 22, 5, -3, {17, 18, 19, 20}, 5},
      {100, 25, 17, 0, {100}, 1},       // low four bits
      {100, 26, 16, 0, {100}, 0},       // only colour 0 stands for 3
      {100.4f, 27.4f, 4, 0, {100}, 4},
      {635, 28, 7, huge, {635, 636, 637, 638, 639}, 7},
      {-5, 29, 7, 7, {0, 1, 2}, 7},
  };
  for (const Case& c : cases) {
    drawRun(c.x, c.y, c.colour, c.length);
    const int y = static_cast<int>(std::lround(c.y));
    // The whole row is read, so a pixel too many fails as surely as one that is missing.
    for (int x = 0; x < 640; ++x) {
      const bool in = std::find(c.drawn.begin(), c.drawn.end(), x) != c.drawn.end();
      ASSERT_EQ(kx::point(x, y), in ? c.attr : 5) << "row " << y << " x " << x;
    }
  }
  // Absurd values draw what lies on the screen, and nothing else breaks.
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Some of these may draw on row 40, so that row is not compared. What counts is that the calls
  // return, since turning an infinite, NaN or huge float straight into an int is undefined in C++,
  // and that a pixel far from the runs keeps its 5.
  const float absurd[][4] = {{huge, 40, 1, huge},  {-huge, 40, 1, huge}, {5, huge, 1, 1},
                             {5, -huge, 1, 1},     {inf, 40, 1, 1},      {5, 40, nan, 1},
                             {5, 400, 1, 1000},    {5, 40, huge, -huge}, {nan, nan, nan, nan}};
  for (const auto& a : absurd) drawRun(a[0], a[1], a[2], a[3]);
  EXPECT_EQ(kx::point(200, 100), 5);
}

TEST_F(RunTest, BuiltInSceneFromAnyFileContent) {
  // The second number of the scene's second line, 6, colours the area behind the runs. The run
  // "10,20,0,30" covers x 10 to 40 in colour 3, because 0 stands for 3, and x 41 shows the frame
  // colour again. The run at 50,30 has length 0 and is one pixel.
  writeFile("KXSWAD.KXB", kScene);
  drawBuiltInScene();
  EXPECT_EQ(kx::point(100, 11), 3);
  EXPECT_EQ(kx::point(100, 12), 14);
  EXPECT_EQ(kx::point(100, 100), 6);  // frame colour
  EXPECT_EQ(kx::point(10, 20), 3);
  EXPECT_EQ(kx::point(40, 20), 3);
  EXPECT_EQ(kx::point(41, 20), 6);
  EXPECT_EQ(kx::point(50, 30), 12);
  EXPECT_EQ(kx::point(51, 30), 6);
  EXPECT_EQ(kx::point(307, 170), 4);

  std::string noise;
  // A fixed seed gives the same noise on each run with the same C library, so a failure can be
  // repeated.
  std::srand(7);
  for (int i = 0; i < 20000; ++i) noise += static_cast<char>(std::rand() & 255);
  std::string many = "T,1,2,0,0,0\r\n";
  for (int i = 0; i < 50000; ++i) many += "1e38,-1e38,99999,-99999999\r\n";
  // The unfinished group must stay last, because the check after the loop looks at what it left
  // behind: frame colour 9 at 10,20, where a group completed with some default length would have
  // put 3.
  const std::string files[] = {
      "",
      "\"only a title\"",
      "T,1,2",
      noise,
      many,
      "T,1,2,0,0,0,abc,def,ghi,jkl,\"x\",,,,\r\n",
      "T,1,9,0,0,0,10,20,3\r\n",  // an unfinished group draws nothing
  };
  for (const std::string& f : files) {
    writeFile("KXSWAD.KXB", f);
    drawBuiltInScene();
  }
  EXPECT_EQ(kx::point(10, 20), 9);
}

// The rule of KXloader.dat restated from the data model.
std::string expectedCheckLine(int line, int k, int colour) {
  const int c = line / 16, r = line % 16;
  return std::to_string(r + kCheckKeyFactor * k) + "," + std::to_string(colour + k) + "," +
         std::to_string(c + k);
}

TEST_F(CheckDataTest, FileFollowsTheKeyRuleAndAcceptsOnlyItsPicture) {
  // The block is 154 columns by 16 rows from x 483, which gives the 2464 lines expected below.
  // Stepping the colour by 7 per column and 1 per row makes neighbours differ, so swapped rows and
  // columns would not pass.
  for (int c = 0; c < 154; ++c)
    for (int r = 0; r < 16; ++r) kx::pset(483 + c, r, (c * 7 + r) % 16);
  ASSERT_TRUE(writeCheckData("KXloader.dat"));
  const std::string text = readFile("KXloader.dat");
  std::vector<std::string> lines;
  size_t start = 0;
  // start moves past each line end found. When the loop stops it equals the text size only if
  // nothing follows the last CR LF.
  for (size_t p; (p = text.find("\r\n", start)) != std::string::npos; start = p + 2)
    lines.push_back(text.substr(start, p - start));
  EXPECT_EQ(start, text.size());  // every line ends in CR LF
  ASSERT_EQ(lines.size(), 2464u);
  int k = kCheckKeyStart;
  int wraps = 0;
  for (int j = 0; j < 2464; ++j) {
    const int c = j / 16, r = j % 16;
    ASSERT_EQ(lines[size_t(j)], expectedCheckLine(j, k, (c * 7 + r) % 16)) << "line " << j + 1;
    // After the top value the key goes on from 1, not from kCheckKeyStart. The count of wraps
    // proves below that the 2464 lines were enough to reach this step.
    if (++k > kCheckKeyTop) {
      k = 1;
      ++wraps;
    }
  }
  EXPECT_GT(wraps, 0);
  EXPECT_TRUE(checkSceneBlock());

  // One wrong pixel must fail the check, and putting its colour back must pass it again, which
  // also shows that a failed check changes neither the block nor the file.
  kx::pset(483 + 100, 9, 0);  // was (700 + 9) % 16 = 5
  EXPECT_FALSE(checkSceneBlock());
  kx::pset(483 + 100, 9, 5);
  EXPECT_TRUE(checkSceneBlock());

  writeFile("KXloader.dat", text.substr(0, text.size() / 2));
  EXPECT_FALSE(checkSceneBlock());
  unlink("KXloader.dat");
  EXPECT_FALSE(checkSceneBlock());
}

TEST_F(CheckDataTest, SceneFileNameFromTheDigitsOnTheScreen) {
  struct Case {
    float n;
    const char* name;
  };
  // The number is padded to two digits and a minus sign is dropped, so -3 names the same file as
  // 3. After each call drawing goes to page 0 while page 1 is on view.
  const Case cases[] = {{0, "KX-SCN00.BMP"}, {5, "KX-SCN05.BMP"}, {12, "KX-SCN12.BMP"},
                        {80, "KX-SCN80.BMP"}, {-3, "KX-SCN03.BMP"}};
  for (const Case& c : cases) {
    EXPECT_EQ(prepareLoadScreen(c.n), c.name) << c.n;
    EXPECT_EQ(kx::activePage(), 0);
    EXPECT_EQ(kx::visiblePage(), 1);
  }
}

// ---------------------------------------------------------------- program

// A folder with the test scene 0 and the check data made for it.
std::string sceneFolder() {
  const std::string dir = freshDir();
  writeFile(dir + "/KXSWAD.KXB", kScene);
  // The generator makes its check data from the scene in the folder, so KXSWAD.KXB has to be
  // written first. A test that wants the check to fail changes one of the two files afterwards.
  kxtest::Command gen;
  gen.exe = KX_LOADERGEN;
  gen.args = {dir};
  gen.dir = dir;
  const kxtest::Outcome o = kxtest::run(gen);
  // EXPECT rather than ASSERT, because ASSERT returns without a value and cannot be used in a
  // function that returns a string.
  EXPECT_EQ(o.status(), 0) << kxtest::describe(o);
  EXPECT_TRUE(exists(dir + "/KXloader.dat"));
  return dir;
}

// Snapshots hold their cells as UTF-8, so the code page numbers of the two marks are converted
// once here for the comparisons.
const std::string kDoneMark = kx::utf8Of(240);
const std::string kMissingMark = kx::utf8Of(176);

TEST(Loader, SceneZeroWithoutTheLoadingBox) {
  const std::string dir = sceneFolder();
  ASSERT_EQ(kxtest::runCompanion(dir, "kxloader", {"@  0"}, "wait 1\n"), 0);
  const Snapshot s = kxtest::readSnapshot(dir, "final");
  ASSERT_TRUE(s.ok);
  EXPECT_EQ(s.visible, 1);
  EXPECT_EQ(s.active, 0);
  EXPECT_EQ(s.cell(0, 1, 2), kDoneMark);
  EXPECT_EQ(s.cell(0, 1, 1), " ");
  EXPECT_FALSE(s.pageHas(1, "LOADING SCENE"));
  EXPECT_FALSE(s.pageHas(1, "Warning"));
  EXPECT_EQ(s.row(1, 12), std::string(80, ' '));  // the number was cleared away
  EXPECT_EQ(s.palette[2], 16);
  EXPECT_EQ(s.palette[3], 0);

  const kxtest::Pixels p = kxtest::readPixels(dir, "final", 0);
  ASSERT_TRUE(p.ok);
  EXPECT_EQ(p.at(100, 11), 3);
  EXPECT_EQ(p.at(100, 12), 14);
  EXPECT_EQ(p.at(100, 100), 6);
  EXPECT_EQ(p.at(50, 30), 12);
  EXPECT_EQ(p.at(0, 100), 7);    // outer frame
  EXPECT_EQ(p.at(1, 100), 13);   // inner frame
  EXPECT_EQ(p.at(474, 300), 7);
  EXPECT_EQ(p.at(473, 300), 13);
  // The block at x 307, y 164 of the scene is copied to x 483, y 0. It is 155 columns wide, one
  // more than the check data cover. The run at 307,170 thus appears at 483,6, and the one starting
  // at 320,179 at 496,15.
  for (int r = 0; r < 16; ++r)
    for (int c = 0; c < 155; ++c) ASSERT_EQ(p.at(483 + c, r), p.at(307 + c, 164 + r)) << c << "," << r;
  EXPECT_EQ(p.at(483, 6), 4);
  EXPECT_EQ(p.at(483 + 13, 15), 11);
  const kxtest::Pixels p1 = kxtest::readPixels(dir, "final", 1);
  EXPECT_EQ(p1.at(0, 0), 0);  // no outline without the loading box
}

TEST(Loader, BitmapSceneWithTheLoadingBox) {
  const std::string dir = sceneFolder();
  // Values from 0 to 19 cover byte 0, which is drawn as 15, and the bytes from 16 to 19, which are
  // cut to 0 to 3.
  auto byte = [](int r, int c) { return (r * 3 + c) % 20; };
  writeFile(dir + "/KX-SCN07.BMP", bitmap(126, byte));
  // The block check fails for this picture, but only scene 0 says so.
  ASSERT_EQ(kxtest::runCompanion(dir, "kxloader", {"@  7"}, "wait 1\n"), 0);
  const Snapshot s = kxtest::readSnapshot(dir, "final");
  ASSERT_TRUE(s.ok);
  EXPECT_EQ(s.row(1, 12).substr(26, 18), " LOADING SCENE  7 ");
  EXPECT_EQ(s.cell(0, 1, 2), kDoneMark);
  EXPECT_FALSE(s.pageHas(1, "Warning"));
  const kxtest::Pixels p = kxtest::readPixels(dir, "final", 0);
  ASSERT_TRUE(p.ok);
  for (int r = 0; r < 126; r += 5)
    for (int c = 0; c < 471; c += 7) {
      // File row 125 is drawn at y 13, the last pixel line of the first text row, where the mark
      // in column 2 covers part of it. The rows below are not affected.
      if (r >= 125 && c < 16) continue;  // under the mark
      const int b = byte(r, c);
      ASSERT_EQ(p.at(2 + c, 138 - r), b == 0 ? 15 : b & 15) << r << "," << c;
    }
  const kxtest::Pixels p1 = kxtest::readPixels(dir, "final", 1);
  EXPECT_EQ(p1.at(0, 100), 2);
  EXPECT_EQ(p1.at(639, 339), 2);
}

TEST(Loader, TailWithoutAtIsShownInTextMode) {
  const std::vector<std::string> tails[] = {{"hello"}, {}, {"3"}};
  const char* shown[] = {">hello<", "><", ">3<"};
  for (int i = 0; i < 3; ++i) {
    const std::string dir = sceneFolder();
    // The bitmap is there so that the tail "3" could draw scene 3 if the "@" were not required.
    // The missing mark on page 0 shows that it did not.
    writeFile(dir + "/KX-SCN03.BMP", bitmap(126, [](int, int) { return 4; }));
    ASSERT_EQ(kxtest::runCompanion(dir, "kxloader", tails[i], "wait 3\nsnap t\nkey a\nwait 3\nsnap after\n"),
              0);
    const Snapshot s = kxtest::readSnapshot(dir, "t");
    ASSERT_TRUE(s.ok);
    EXPECT_EQ(s.row(s.active, 1).substr(0, std::string(shown[i]).size()), shown[i]);
    EXPECT_FALSE(exists(dir + "/after.txt")) << "a key ends it";
    const Snapshot f = kxtest::readSnapshot(dir, "final");
    EXPECT_NE(f.cell(0, 1, 2), kDoneMark);
  }
}

TEST(Loader, MissingOrTinyBitmapIsReportedOnBothPages) {
  struct Case {
    int size;  // -1: no file
    bool missing;
  };
  // The sizes lie on both sides of the limit of 8 bytes. A file that is too small is reported like
  // one that is absent, and is gone after the run.
  const Case cases[] = {{-1, true}, {0, true}, {7, true}, {8, false}};
  for (const Case& c : cases) {
    const std::string dir = sceneFolder();
    if (c.size >= 0) writeFile(dir + "/KX-SCN04.BMP", std::string(size_t(c.size), '\x03'));
    ASSERT_EQ(kxtest::runCompanion(dir, "kxloader", {"@  4"}, "wait 1\n"), 0);
    const Snapshot s = kxtest::readSnapshot(dir, "final");
    ASSERT_TRUE(s.ok);
    if (c.missing) {
      EXPECT_EQ(s.cell(0, 1, 1), kMissingMark) << c.size;
      EXPECT_EQ(s.cell(1, 1, 1), kMissingMark) << c.size;
      EXPECT_NE(s.cell(0, 1, 2), kDoneMark) << c.size;
      EXPECT_FALSE(exists(dir + "/KX-SCN04.BMP")) << c.size;
    } else {
      EXPECT_EQ(s.cell(0, 1, 2), kDoneMark);
      EXPECT_NE(s.cell(0, 1, 1), kMissingMark);
      EXPECT_TRUE(exists(dir + "/KX-SCN04.BMP"));
      const kxtest::Pixels p = kxtest::readPixels(dir, "final", 0);
      EXPECT_EQ(p.at(200, 100), 15);
    }
  }
}

TEST(Loader, FailedCheckOfSceneZeroWarnsUntilTilde) {
  enum class Damage { Scene, ShortCheckFile };
  for (Damage d : {Damage::Scene, Damage::ShortCheckFile}) {
    const std::string dir = sceneFolder();
    if (d == Damage::Scene) {
      std::string scene = kScene;
      // The changed run lies in the block that the check covers, and only its colour differs, so a
      // single pixel has to set off the warning. The replaced text is 11 characters long. The
      // check data were already made from the old scene.
      scene.replace(scene.find("307,170,4,0"), 11, "307,170,5,0");
      writeFile(dir + "/KXSWAD.KXB", scene);
    } else {
      // The first 5000 bytes hold valid lines but not all of them: 2464 lines of at least 7 bytes
      // need 17248. Data that match as far as they go must still fail.
      writeFile(dir + "/KXloader.dat", readFile(dir + "/KXloader.dat").substr(0, 5000));
    }
    // A letter, ESC and the space bar must leave the warning up, which "still" records. After "~"
    // the program ends, so "after" is never written.
    const std::string script =
        "waitfor !!! Warning !!!\nkey a\nkey esc\nkey space\nwait 5\nsnap still\nkey ~\nwait 5\nsnap after\n";
    ASSERT_EQ(kxtest::runCompanion(dir, "kxloader", {"@  0"}, script), 0);
    const Snapshot s = kxtest::readSnapshot(dir, "still");
    ASSERT_TRUE(s.ok);
    EXPECT_EQ(s.visible, 1);
    EXPECT_EQ(s.row(1, 8).substr(7, 65), "!!! Warning !!! These KX files may have been illegaly modified...");
    EXPECT_EQ(s.row(1, 10).substr(11, 56), "Please Re-Download the original at a DU-Viviz website...");
    EXPECT_EQ(s.cell(0, 1, 2), kDoneMark);  // written before the warning
    EXPECT_FALSE(exists(dir + "/after.txt")) << "\"~\" ends the warning";
  }
}

// A check file that is missing is a missing file, for every scene: the
// run-time error names it on the page shown, and no tampering warning waits
// for "~" with no hint.
TEST(Loader, MissingCheckFileIsARunTimeErrorNamingIt) {
  for (const char* tail : {"@  0", "@  1"}) {
    SCOPED_TRACE(tail);
    const std::string dir = sceneFolder();
    unlink((dir + "/KXloader.dat").c_str());
    // Scene 1 needs its bitmap in the folder, so that the check file is the one thing missing and
    // the error can come from nothing else.
    if (std::string(tail) == "@  1") kxtest::copyFromDist(dir, "KX-SCN01.BMP");
    EXPECT_EQ(kxtest::runCompanion(dir, "kxloader", {tail}, "wait 5\nkey ~\nwait 5\n"), 2);
    const Snapshot s = kxtest::readSnapshot(dir, "final");
    ASSERT_TRUE(s.ok);
    EXPECT_TRUE(s.pageHas(s.visible, "Error 53 at pgm-ctr:open KXloader.dat"));
    EXPECT_FALSE(s.pageHas(0, "illegaly modified") || s.pageHas(1, "illegaly modified"));
  }
}

TEST(Loader, ShippedSceneZeroPassesItsCheck) {
  // Scene data that were not built skip the test instead of failing it. When both files are there,
  // they are copied to a fresh folder, so the run cannot alter those in dist.
  const std::string dist = KX_DIST;
  if (!exists(dist + "/KXSWAD.KXB") || !exists(dist + "/KXloader.dat"))
    GTEST_SKIP() << "scene data not built in this tree";
  const std::string dir = freshDir();
  kxtest::copyFromDist(dir, "KXSWAD.KXB");
  kxtest::copyFromDist(dir, "KXloader.dat");
  ASSERT_EQ(kxtest::runCompanion(dir, "kxloader", {"@  0"}, "wait 1\n"), 0);
  const Snapshot s = kxtest::readSnapshot(dir, "final");
  ASSERT_TRUE(s.ok);
  EXPECT_FALSE(s.pageHas(1, "Warning"));
  EXPECT_EQ(s.cell(0, 1, 2), kDoneMark);
}

}  // namespace
