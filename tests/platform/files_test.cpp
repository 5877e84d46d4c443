#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cfloat>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <string>

#include "platform/numform.h"
#include "tests/support/process.h"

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

// The crash writer saving `lines` lines to `file` here; killed after its
// `crashAfter`th write when that is above 0.
kxtest::Outcome runWriter(const std::string& file, int lines, int crashAfter) {
  kxtest::Command c;
  c.exe = KX_CRASH_WRITER;
  c.args = {file, std::to_string(lines)};
  c.dir = fs::current_path().string();
  if (crashAfter > 0) c.env["KX_CRASH_AFTER_WRITES"] = std::to_string(crashAfter);
  return kxtest::run(c);
}

// A save killed half way leaves the old file as it was; the next save works.
TEST_F(FilesTest, SavesSurviveACrash) {
  put("kxmenu.cfg", "old content\r\n");
  kxtest::Outcome o = runWriter("KXMENU.CFG", 5, 3);
  ASSERT_NE(o.signal, 0) << kxtest::describe(o);
  EXPECT_EQ(o.signal, SIGKILL);
  EXPECT_EQ(get("kxmenu.cfg"), "old content\r\n");

  o = runWriter("KXMENU.CFG", 2, 0);
  ASSERT_TRUE(!o.timedOut && o.signal == 0) << kxtest::describe(o);
  EXPECT_EQ(o.exitStatus, 0);
  EXPECT_EQ(get("kxmenu.cfg"), "new line 1\r\nnew line 2\r\n");
  EXPECT_EQ(entries(), 1);

  o = runWriter("fresh.txt", 5, 5);  // killed on the last write: still nothing
  ASSERT_NE(o.signal, 0) << kxtest::describe(o);
  EXPECT_FALSE(fs::exists("fresh.txt"));
}

TEST_F(FilesTest, LinesEndAtCrLfOrCrLf) {
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  } cases[] = {
      {"a\rb\r\rc", {"a", "b", "", "c"}},         // CR alone, as old Macs wrote
      {"a\r\nb\nc\r", {"a", "b", "c"}},           // all three, one file
      {"a\n\rb", {"a", "", "b"}},                 // LF CR is two ends
      {"\r\n\r\n", {"", ""}},
      {"\r", {""}},
      {"only", {"only"}},
  };
  for (const Case& c : cases) {
    TextIn in;
    in.openText(c.text);
    std::vector<std::string> got;
    while (!in.eof()) got.push_back(in.readLine());
    EXPECT_EQ(got, c.lines) << testing::PrintToString(c.text);
    EXPECT_FALSE(in.pastEnd());
  }
  TextIn in;  // items over CR-only lines, then a whole line after them
  in.openText("1,\"x, y\"\r2\rthe rest\r");
  EXPECT_EQ(in.readNumber(), 1);
  EXPECT_EQ(in.readString(), "x, y");
  EXPECT_EQ(in.readNumber(), 2);
  EXPECT_EQ(in.readLine(), "the rest");
  EXPECT_TRUE(in.eof());
}

// ------------------------------------------------------------ hostile files

bool isLink(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

bool isRegular(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

constexpr int kNobody = 65534;

// Runs `call` in a child process, as user `as` when given, that an alarm
// ends after two seconds: "yes" or "no" for what it gave, "hung" when it
// blocked (a reader waiting on a FIFO), so that such a fault fails the test
// instead of hanging it.
std::string inChild(const std::function<bool()>& call, int as = -1) {
  pid_t pid = fork();
  if (pid == 0) {
    alarm(2);
    if (as >= 0 && (setgid(gid_t(as)) != 0 || setuid(uid_t(as)) != 0)) _exit(2);
    _exit(call() ? 0 : 1);
  }
  int st = 0;
  waitpid(pid, &st, 0);
  if (WIFSIGNALED(st)) return WTERMSIG(st) == SIGALRM ? "hung" : "signal " + std::to_string(WTERMSIG(st));
  return WEXITSTATUS(st) == 0 ? "yes" : WEXITSTATUS(st) == 1 ? "no" : "no such user";
}

// Every reader's answer for `name`: "open bytes exists length", each yes/no/hung.
std::string readersOf(const std::string& name, int as = -1) {
  std::string out;
  out += inChild([&] { return TextIn().open(name, true); }, as) + " ";
  out += inChild([&] {
    std::vector<uint8_t> bytes;
    return readBytes(name, bytes);
  }, as) + " ";
  out += inChild([&] { return fileExists(name); }, as) + " ";
  out += inChild([&] { return fileLength(name) >= 0; }, as);
  return out;
}

// Special files are not read, whatever their name, no reader waits on
// them, and they are no missing files: readFailure() says why.
TEST_F(FilesTest, OnlyRegularFilesAreRead) {
  ASSERT_EQ(mkfifo("KXMENU.CFG", 0600), 0);
  ASSERT_EQ(mkfifo("pipe", 0600), 0);
  fs::create_directory("kx-world.inf");
  ASSERT_EQ(symlink("/dev/zero", "KXPLAYER.ID"), 0);
  ASSERT_EQ(symlink("pipe", "kx-world.txt"), 0);
  ASSERT_EQ(symlink("/etc/passwd", "KXBOWLS.INI"), 0);  // a system file, root's
  put("plain.txt", "fine\r\n");
  // Root follows no link at all; another player follows his own links.
  const bool root = geteuid() == 0;
  const std::string link = root ? "a link, not read as root" : "a link to a file not yours";
  const std::pair<const char*, std::string> cases[] = {
      {"KXMENU.CFG", "not a regular file"},
      {"kx-world.inf", "a folder"},
      {"KXPLAYER.ID", root ? link : "not a regular file"},
      {"kx-world.txt", root ? link : "not a regular file"},
      {"KXBOWLS.INI", link},
  };
  for (const auto& [name, why] : cases) {
    EXPECT_EQ(readersOf(name), "no no no no") << name;
    EXPECT_EQ(inChild([&] { return readFailure(name) == why; }), "yes") << name << ": " << why;
  }
  EXPECT_EQ(readersOf("PLAIN.TXT"), "yes yes yes yes");
  EXPECT_EQ(readFailure("PLAIN.TXT"), "");
  EXPECT_EQ(fileLength("plain.txt"), 6);
}

// A file that is there but cannot be read is told from a missing one, by
// name in any case, for a player who is not root (the test runs as nobody
// when it runs as root, who reads any mode).
TEST_F(FilesTest, AFileThatCannotBeReadSaysWhy) {
  const bool root = geteuid() == 0;
  const int as = root ? kNobody : -1;
  const struct {
    const char* what;
    std::function<bool()> make;  // makes F.CFG
    std::string why;
    bool reads;
  } cases[] = {
      {"missing", [] { return true; }, "", false},
      {"readable", [] { return put("F.CFG", "fine\r\n"), true; }, "", true},
      {"empty", [] { return put("F.CFG", ""), true; }, "", true},
      {"mode 000", [] { return put("F.CFG", "settings\r\n"), chmod("F.CFG", 0) == 0; }, "permission denied", false},
      {"write only", [] { return put("F.CFG", "x\r\n"), chmod("F.CFG", 0200) == 0; }, "permission denied", false},
      {"a link to nothing", [] { return symlink("gone.cfg", "F.CFG") == 0; }, "a link to nothing", false},
      {"too large", [] { return put("F.CFG", ""), truncate("F.CFG", (off_t(64) << 20) + 1) == 0; }, "too large",
       false},
  };
  if (root) {
    ASSERT_EQ(chown(".", kNobody, kNobody), 0);
  }
  for (const auto& c : cases) {
    fs::remove("F.CFG");
    ASSERT_TRUE(c.make()) << c.what;
    if (root && fs::symlink_status("F.CFG").type() != fs::file_type::not_found) {
      ASSERT_EQ(lchown("F.CFG", kNobody, kNobody), 0);
    }
    EXPECT_EQ(inChild([&] { return readFailure("f.cfg") == c.why; }, as), "yes") << c.what << ": " << c.why;
    const std::string reads = c.reads ? "yes" : "no";
    EXPECT_EQ(readersOf("f.cfg", as), reads + " " + reads + " " + reads + " " + reads) << c.what;
  }
}

// A link, or a second hard name, may reach a file anywhere: it is read only
// when the file is the player's own, and root owns the system's files, so
// root reads through none.
TEST_F(FilesTest, LinksAreReadOnlyToThePlayersOwnFiles) {
  put("mine.cfg", "mine\r\n");  // the test's user owns it
  ASSERT_EQ(symlink("mine.cfg", "linked.cfg"), 0);
  ASSERT_EQ(link("mine.cfg", "second.cfg"), 0);
  const bool root = geteuid() == 0;
  const std::string asOwner = root ? "no no no no" : "yes yes yes yes";
  for (const char* name : {"linked.cfg", "second.cfg", "mine.cfg"}) EXPECT_EQ(readersOf(name), asOwner) << name;
  if (!root) return;  // the rest needs a second user

  // A player other than root: the player's own files through links, root's
  // never, and root's file under its one name (as an installed game has).
  put("shipped.dat", "shipped\r\n");
  ASSERT_EQ(chown(".", kNobody, kNobody), 0);
  ASSERT_EQ(inChild([] {
    std::ofstream("synced.cfg") << "synced\r\n";
    return symlink("synced.cfg", "KXMENU.CFG") == 0 && link("synced.cfg", "KXPLAYER.ID") == 0;
  }, kNobody), "yes");
  EXPECT_EQ(inChild([] {
    std::vector<uint8_t> bytes;
    return readBytes("kxmenu.cfg", bytes) && std::string(bytes.begin(), bytes.end()) == "synced\r\n";
  }, kNobody), "yes");
  for (const char* name : {"KXMENU.CFG", "KXPLAYER.ID", "shipped.dat"})
    EXPECT_EQ(readersOf(name, kNobody), "yes yes yes yes") << name;
  for (const char* name : {"linked.cfg", "second.cfg", "mine.cfg"})
    EXPECT_EQ(readersOf(name, kNobody), "no no no no") << name;
}

// A folder outside the game folder, as the target of planted links.
struct Outside {
  fs::path dir;
  Outside() {
    char tmpl[] = "/tmp/kx-outside-XXXXXX";
    if (mkdtemp(tmpl)) dir = tmpl;
  }
  ~Outside() { fs::remove_all(dir); }
  std::string at(const std::string& name) const { return (dir / name).string(); }
  // Every file there with its bytes, to compare before and after.
  std::map<std::string, std::string> contents() const {
    std::map<std::string, std::string> all;
    for (const auto& e : fs::directory_iterator(dir)) {
      std::ifstream in(e.path(), std::ios::binary);
      all[e.path().filename().string()] = std::string(std::istreambuf_iterator<char>(in), {});
    }
    return all;
  }
};

// The names the programs save under, each written both ways.
const char* const kSavedNames[] = {"kx-world.txt", "KXMENU.CFG", "KXPLAYER.ID", "KX-XDATA.TXT", "KXMENU.TMP", "kx-best.txt"};

bool save(const std::string& name, const std::string& bytes, bool asText) {
  if (!asText) return writeBytes(name, std::vector<uint8_t>(bytes.begin(), bytes.end()));
  TextOut out(name);
  out.write(bytes);
  return out.close();
}

// Links planted at the temporary names a save could use: the fixed one of
// old and the next ones it will try. Each either names an outside file or
// dangles into the outside folder; the save goes on under a name of its own.
TEST_F(FilesTest, PlantedLinksNeverRedirectASave) {
  Outside outside;
  for (const char* name : kSavedNames) {
    for (bool asText : {false, true}) {
      const std::string tag = std::string(name) + (asText ? " as text" : " as bytes");
      put(name, "old\r\n");
      std::ofstream(outside.at("victim")) << "precious\n";
      std::ofstream(outside.at("fixed")) << "precious too\n";
      const auto before = outside.contents();
      const std::string fixed = "." + std::string(name) + ".tmp";
      ASSERT_EQ(symlink(outside.at("fixed").c_str(), fixed.c_str()), 0);
      ASSERT_EQ(symlink(outside.at("victim").c_str(), ("." + std::string(name) + ".PLANT1.tmp").c_str()), 0);
      ASSERT_EQ(symlink(outside.at("created").c_str(), ("." + std::string(name) + ".PLANT2.tmp").c_str()), 0);
      presetTempSuffixes({"PLANT1", "PLANT2"});

      EXPECT_TRUE(save(name, "new\r\n", asText)) << tag;
      EXPECT_EQ(outside.contents(), before) << tag << ": a file outside the folder changed";
      EXPECT_TRUE(isRegular(name)) << tag;
      EXPECT_EQ(get(name), "new\r\n") << tag;
      EXPECT_TRUE(isLink(fixed)) << tag << ": the old name is not ours to touch";
      // The links at the new names went with the save, as leftovers do.
      EXPECT_EQ(entries(), 2) << tag;
      fs::remove(fixed);
      fs::remove(name);
    }
  }
}

// A save over a link replaces the link itself: the saved file lands in the
// folder, and what the link named stays as it was.
TEST_F(FilesTest, ASaveReplacesALinkAtItsNameAndLeavesWhatItNamed) {
  Outside outside;
  for (bool asText : {false, true}) {
    std::ofstream(outside.at("bashrc")) << "echo hi\n";
    ASSERT_EQ(symlink(outside.at("bashrc").c_str(), "kx-world.txt"), 0);
    ASSERT_EQ(symlink(outside.at("absent").c_str(), "KXMENU.CFG"), 0);  // dangling
    const auto before = outside.contents();
    EXPECT_TRUE(save("KX-WORLD.TXT", "list\r\n", asText));
    EXPECT_TRUE(save("kxmenu.cfg", "settings\r\n", asText));
    EXPECT_EQ(outside.contents(), before);
    EXPECT_TRUE(isRegular("kx-world.txt"));
    EXPECT_TRUE(isRegular("KXMENU.CFG"));
    EXPECT_EQ(get("kx-world.txt"), "list\r\n");
    EXPECT_EQ(get("KXMENU.CFG"), "settings\r\n");
    EXPECT_EQ(entries(), 2);
    fs::remove("kx-world.txt");
    fs::remove("KXMENU.CFG");
  }
}

// A replaced file keeps its mode; a new one, and one that stands in for a
// link, gets the mode the player's umask gives new files.
TEST_F(FilesTest, SavesKeepTheModeOfTheFileTheyReplace) {
  struct Case {
    int before;  // -1: no file, -2: a link
    mode_t umask;
    int after;
  } cases[] = {{0644, 077, 0644}, {0640, 0, 0640}, {0604, 022, 0604}, {0600, 0, 0600},
               {-1, 022, 0644}, {-1, 077, 0600}, {-1, 027, 0640}, {-2, 022, 0644}, {-2, 077, 0600}};
  const mode_t old = umask(0);
  for (const Case& c : cases) {
    umask(c.umask);
    for (bool asText : {false, true}) {
      fs::remove("F.TXT");
      fs::remove("target");
      if (c.before >= 0) {
        put("F.TXT", "old");
        ASSERT_EQ(chmod("F.TXT", mode_t(c.before)), 0);
      }
      if (c.before == -2) {
        put("target", "old");
        ASSERT_EQ(chmod("target", 0644), 0);
        ASSERT_EQ(symlink("target", "F.TXT"), 0);
      }
      ASSERT_TRUE(save("F.TXT", "new", asText));
      struct stat st;
      ASSERT_EQ(lstat("F.TXT", &st), 0);
      EXPECT_EQ(st.st_mode & 07777, mode_t(c.after))
          << std::oct << c.before << " umask " << c.umask << (asText ? " as text" : "");
    }
  }
  umask(old);
}

// A save that cannot land says so, with errno telling why, and leaves the
// folder as it was.
TEST_F(FilesTest, AFailedSaveSaysSoAndLeavesNothingBehind) {
  for (bool asText : {false, true}) {
    fs::create_directory("KXMENU.CFG");
    put("KXMENU.CFG/inside", "kept");
    errno = 0;
    EXPECT_FALSE(save("KXMENU.CFG", "new", asText));
    EXPECT_EQ(errno, EISDIR);
    EXPECT_EQ(get("KXMENU.CFG/inside"), "kept");
    EXPECT_EQ(entries(), 1);  // no temporary file left
    EXPECT_FALSE(save("no-folder/F.TXT", "new", asText));
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(entries(), 1);
    fs::remove_all("KXMENU.CFG");
  }
  TextOut out;
  EXPECT_FALSE(out.create("no-folder/F.TXT"));
  out.writeLine("goes nowhere");
  EXPECT_FALSE(out.close());
}

// What killed saves left goes with the next save of the same file; nothing
// else is touched.
TEST_F(FilesTest, LeftoversOfKilledSavesGoWithTheNextSave) {
  const char* const gone[] = {".kx-world.txt.Ab12Cd.tmp", ".kx-world.txt.zzzzzz.tmp"};
  const char* const kept[] = {".kx-world.txt.tmp", ".KXMENU.CFG.Ab12Cd.tmp", ".kx-world.txt.Ab12Cde.tmp",
                              ".kx-world.txt.Ab12Cd.bak", "kx-world.txt.Ab12Cd.tmp"};
  for (const char* n : gone) put(n, "half a save");
  for (const char* n : kept) put(n, "not ours");
  ASSERT_TRUE(writeBytes("kx-world.txt", {'x'}));
  for (const char* n : gone) EXPECT_FALSE(fs::exists(n)) << n;
  for (const char* n : kept) EXPECT_EQ(get(n), "not ours") << n;
}

}  // namespace
}  // namespace kx
