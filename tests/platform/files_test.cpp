#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cfloat>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "platform/numform.h"

namespace kx {
namespace {

namespace fs = std::filesystem;

// Each test runs in a fresh empty folder of its own.
class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    old_ = fs::current_path();
    char tmpl[] = "/tmp/kx-files-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    fs::current_path(dir_);
  }
  void TearDown() override {
    fs::current_path(old_);
    fs::remove_all(dir_);
  }
  static void put(const std::string& name, const std::string& bytes) {
    std::ofstream(name, std::ios::binary) << bytes;
  }
  static std::string get(const std::string& name) {
    std::ifstream in(name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  static int entries() { return int(std::distance(fs::directory_iterator("."), fs::directory_iterator())); }

  fs::path old_, dir_;
};

TEST_F(FilesTest, ItemsAsTheyAreWritten) {
  TextIn in;
  in.openText("\"Smith, J\",12,-3.5\r\n  hello world  ,x\r\n1 2   3\n4\r\n,,7\nnext line\r\n");
  EXPECT_EQ(in.readString(), "Smith, J");  // quoted: keeps the comma
  EXPECT_EQ(in.readNumber(), 12);
  EXPECT_EQ(in.readNumber(), -3.5f);
  EXPECT_EQ(in.readString(), "hello world");  // unquoted: blanks trimmed
  EXPECT_EQ(in.readString(), "x");
  EXPECT_EQ(in.readNumber(), 1);  // numbers end at blanks too
  EXPECT_EQ(in.readNumber(), 2);
  EXPECT_EQ(in.readNumber(), 3);
  EXPECT_EQ(in.readNumber(), 4);  // LF alone ends a line
  EXPECT_EQ(in.readNumber(), 0);  // empty items
  EXPECT_EQ(in.readNumber(), 0);
  EXPECT_EQ(in.readNumber(), 7);
  EXPECT_EQ(in.readLine(), "next line");  // the item took its line end
  EXPECT_TRUE(in.eof());
  EXPECT_FALSE(in.pastEnd());
  EXPECT_EQ(in.readNumber(), 0);
  EXPECT_TRUE(in.pastEnd());
  EXPECT_EQ(in.readString(), "");
  EXPECT_EQ(in.readLine(), "");
}

TEST_F(FilesTest, DamagedItems) {
  TextIn in;
  in.openText("abc,5\r\n12abc 7\r\n\"open quote\r\n8,\"ab\"cd,9\r\n1e999,-1e999\x1A");
  EXPECT_EQ(in.readNumber(), 0);  // not a number: 0, consumed to its comma
  EXPECT_EQ(in.readNumber(), 5);
  EXPECT_EQ(in.readNumber(), 12);
  EXPECT_EQ(in.readNumber(), 7);
  EXPECT_EQ(in.readString(), "open quote");  // an open quote ends with its line
  EXPECT_EQ(in.readNumber(), 8);
  EXPECT_EQ(in.readString(), "ab");  // text after the closing quote dropped
  EXPECT_EQ(in.readNumber(), 9);
  EXPECT_EQ(in.readNumber(), FLT_MAX);
  EXPECT_EQ(in.readNumber(), -FLT_MAX);
  EXPECT_TRUE(in.eof());  // a DOS end mark is no data
  EXPECT_FALSE(in.pastEnd());
}

TEST_F(FilesTest, LinesWithAnyEnds) {
  TextIn in;
  in.openText("a\r\nb\n\r\nlast");
  EXPECT_EQ(in.readLine(), "a");
  EXPECT_EQ(in.readLine(), "b");
  EXPECT_EQ(in.readLine(), "");
  EXPECT_FALSE(in.eof());
  EXPECT_EQ(in.readLine(), "last");
  EXPECT_TRUE(in.eof());
  EXPECT_FALSE(in.pastEnd());
  EXPECT_EQ(in.readLine(), "");
  EXPECT_TRUE(in.pastEnd());
}

// Garbage of every kind reads as some items and then the end, in at most one
// read per byte.
TEST_F(FilesTest, AnyBytesEndInBoundedReads) {
  std::mt19937 rng(7);
  const std::string alphabet = std::string("0123456789.,-+eE \"\r\n\t\x1A", 22) + std::string(1, '\0') + "xy\xFF";
  for (int round = 0; round < 400; ++round) {
    std::string data(rng() % 300, '\0');
    for (char& c : data) c = round % 2 ? char(rng()) : alphabet[rng() % alphabet.size()];
    TextIn in;
    in.openText(data);
    size_t reads = 0;
    while (!in.pastEnd()) {
      switch (reads++ % 3) {
        case 0: in.readNumber(); break;
        case 1: in.readString(); break;
        default: in.readLine(); break;
      }
      ASSERT_LE(reads, data.size() + 2) << "round " << round;
    }
    EXPECT_TRUE(in.eof());
  }
  TextIn in;
  in.openText(std::string(2 << 20, '9'));  // one huge item, no line end
  EXPECT_EQ(in.readNumber(), FLT_MAX);
  EXPECT_TRUE(in.eof());
  EXPECT_FALSE(in.pastEnd());
}

TEST_F(FilesTest, WrittenItemsReadBack) {
  const float numbers[] = {21, -3, 0.5f, 1e9f, -2.5e-12f, 0.1f, 3.1415927f};
  {
    TextOut out("ITEMS.TXT");
    out.write(quoted("Smith, J \"Jr\""));
    for (float v : numbers) out.write("," + writeForm(v));
    out.writeLine("");
    out.writeLine(quoted("second"));
    EXPECT_FALSE(fs::exists("ITEMS.TXT"));  // nothing lands before the close
  }  // the destructor closes
  EXPECT_EQ(get("ITEMS.TXT"), "\"Smith, J 'Jr'\",21,-3,.5,1E+09,-2.5E-12,.1,3.1415927\r\n\"second\"\r\n");
  TextIn in("items.txt");
  EXPECT_EQ(in.readString(), "Smith, J 'Jr'");  // quotes inside become apostrophes
  for (float v : numbers) EXPECT_EQ(in.readNumber(), v);
  EXPECT_EQ(in.readString(), "second");
  EXPECT_TRUE(in.eof());
  EXPECT_EQ(entries(), 1);  // no temporary file left
}

TEST_F(FilesTest, NamesMatchWithoutCase) {
  put("KX-World.txt", "one\r\n");
  EXPECT_EQ(findFile("kx-world.TXT"), "KX-World.txt");
  EXPECT_EQ(findFile("missing.txt"), "missing.txt");
  EXPECT_TRUE(fileExists("KX-WORLD.TXT"));
  EXPECT_EQ(fileLength("kx-world.txt"), 5);
  EXPECT_EQ(fileLength("nothing"), -1);
  TextIn in("kx-WORLD.txt");
  EXPECT_EQ(in.readLine(), "one");

  {
    TextOut out("KX-WORLD.TXT");  // replaces the file that is there
    out.writeLine("two");
  }
  EXPECT_EQ(get("KX-World.txt"), "two\r\n");
  EXPECT_EQ(entries(), 1);

  put("a.txt", "lower");
  put("A.TXT", "upper");
  EXPECT_EQ(findFile("a.txt"), "a.txt");  // an exact match first
  EXPECT_EQ(findFile("A.TXT"), "A.TXT");
  EXPECT_EQ(findFile("a.Txt"), "A.TXT");  // else the same one every time
  deleteFile("KX-world.TXT");
  EXPECT_FALSE(fs::exists("KX-World.txt"));
  deleteFile("KX-world.TXT");  // gone already: no error

  std::vector<uint8_t> bytes;
  EXPECT_TRUE(readBytes("A.txt", bytes));
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "upper");
  EXPECT_FALSE(readBytes("none", bytes));
  EXPECT_TRUE(writeBytes("a.TXT", {'x', 0, 'y'}));
  EXPECT_EQ(get("A.TXT"), std::string("x\0y", 3));
  EXPECT_EQ(entries(), 2);
}

TEST_F(FilesTest, MissingFiles) {
  TextIn in;
  EXPECT_FALSE(in.open("NOFILE.DAT", true));
  EXPECT_FALSE(in.isOpen());
  EXPECT_EXIT(TextIn("NOFILE.DAT"), [](int st) { return WIFEXITED(st) && WEXITSTATUS(st) != 0; },
              "Error 53 at pgm-ctr:");
}

TEST_F(FilesTest, OpenSavesCloseAtProgramEnd) {
  TextOut out("END.TXT");
  out.writeLine("kept");
  closeAllFiles();
  EXPECT_EQ(get("END.TXT"), "kept\r\n");
  EXPECT_FALSE(out.close());  // already closed
}

int runWriter(const std::string& file, int lines, int crashAfter) {
  pid_t pid = fork();
  if (pid == 0) {
    if (crashAfter > 0) setenv("KX_CRASH_AFTER_WRITES", std::to_string(crashAfter).c_str(), 1);
    else unsetenv("KX_CRASH_AFTER_WRITES");
    execl(KX_CRASH_WRITER, KX_CRASH_WRITER, file.c_str(), std::to_string(lines).c_str(), (char*)nullptr);
    _exit(127);
  }
  int st = 0;
  waitpid(pid, &st, 0);
  return st;
}

// A save killed half way leaves the old file as it was; the next save works.
TEST_F(FilesTest, SavesSurviveACrash) {
  put("kxmenu.cfg", "old content\r\n");
  int st = runWriter("KXMENU.CFG", 5, 3);
  ASSERT_TRUE(WIFSIGNALED(st));
  EXPECT_EQ(WTERMSIG(st), SIGKILL);
  EXPECT_EQ(get("kxmenu.cfg"), "old content\r\n");

  st = runWriter("KXMENU.CFG", 2, 0);
  ASSERT_TRUE(WIFEXITED(st));
  EXPECT_EQ(WEXITSTATUS(st), 0);
  EXPECT_EQ(get("kxmenu.cfg"), "new line 1\r\nnew line 2\r\n");
  EXPECT_EQ(entries(), 1);

  st = runWriter("fresh.txt", 5, 5);  // killed on the last write: still nothing
  ASSERT_TRUE(WIFSIGNALED(st));
  EXPECT_FALSE(fs::exists("fresh.txt"));
}

}  // namespace
}  // namespace kx
