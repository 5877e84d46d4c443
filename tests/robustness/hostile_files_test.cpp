// The programs in a folder someone has prepared against them: links planted
// where saves put their temporary files, FIFOs and links to system files
// under the names the programs read, and a world list from a system whose
// lines end in CR alone. No save may change a file outside the folder, no
// read may block or bring a system file in, and no entry may be lost.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>

#include "platform/files.h"
#include "tests/robustness/robust_support.h"

using namespace robust;

namespace {

namespace fs = std::filesystem;

// A folder outside the run's folder, for planted links to point into.
class Outside : public kxtest::TempFolder {
 public:
  Outside() : TempFolder("outside") {}
  // Every file there with its bytes.
  std::map<std::string, std::string> contents() const {
    std::map<std::string, std::string> all;
    for (const auto& e : fs::directory_iterator(dir()))
      all[e.path().filename().string()] = read(e.path().filename().string());
    return all;
  }
};

bool isRegular(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// The file's identity: a save puts a new file in place, so it changes even
// when the bytes do not. 0 when there is none.
ino_t inode(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

bool isLink(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// The names the programs save under.
const char* const kSaved[] = {"kx-world.txt", "KXMENU.CFG", "KXPLAYER.ID", "KX-XDATA.TXT", "KXMENU.TMP", "kx-best.txt"};

struct SaveRun {
  std::string what;
  std::vector<std::string> files;
  std::string handOff;  // KXMENU.TMP before the run; none when empty
  std::string program;
  std::string keys;
  std::vector<std::string> saves;  // what the run must save
};

std::vector<SaveRun> saveRuns() {
  const std::string printAndSave = "waitfor GAME-SETTINGS\nkey s\nwait 5\nkey enter\nwait 5\nkey space\nkey enter\n";
  return {
      {"kxmenu rating", menuFiles(), kWonHandOff, "kxmenu", kRateKeys,
       {"kx-world.txt", "kx-best.txt", "KXMENU.TMP"}},
      {"kxmenu printout and save", menuFiles(), plainHandOff(), "kxmenu", printAndSave,
       {"KX-XDATA.TXT", "KXMENU.TMP", "KXPLAYER.ID"}},
      {"kxbowls exit", gameFiles(), "", "kxbowls", "wait 5\nkey space\nwaitfor Press [ F1 ]\nkey esc\nwait 5\nkey space\n",
       {"KXMENU.CFG"}},
  };
}

// A link at the fixed temporary name of every saved file (".NAME.tmp", as
// saves once used), to a file outside or dangling into the outside folder:
// each save goes on under a name of its own and nothing outside changes.
TEST(HostileFiles, NoSaveFollowsALinkPlantedAtATemporaryName) {
  for (const SaveRun& s : saveRuns()) {
    for (bool dangling : {false, true}) {
      const std::string what = s.what + (dangling ? ", dangling links" : ", links to files");
      GameFolder d("planted", s.files);
      if (!s.handOff.empty()) d.write("KXMENU.TMP", s.handOff);
      std::map<std::string, ino_t> before;
      // Each old file is held open, so that a save made after its deletion
      // (KXMENU.TMP is read and deleted first) cannot reuse its inode.
      std::vector<int> held;
      for (const std::string& name : s.saves) {
        before[name] = inode(d.path(name));
        int fd = ::open(d.path(name).c_str(), O_RDONLY | O_NOFOLLOW);
        if (fd >= 0) held.push_back(fd);
      }
      Outside outside;
      for (const char* name : kSaved) {
        if (!dangling) outside.write(name, std::string("precious ") + name + "\n");
        ASSERT_EQ(symlink(outside.path(name).c_str(), d.path("." + std::string(name) + ".tmp").c_str()), 0);
      }
      const auto outsideBefore = outside.contents();

      Launch run;
      run.keys = s.keys;
      Outcome o = runProgram(d, s.program, run);
      EXPECT_EQ(o.exitStatus, 0) << what << ": " << describe(o);
      EXPECT_EQ(outside.contents(), outsideBefore) << what << ": a file outside the folder changed";
      for (const std::string& name : s.saves) {
        EXPECT_TRUE(isRegular(d.path(name))) << what << ": " << name << " is no regular file";
        EXPECT_NE(inode(d.path(name)), before[name]) << what << ": " << name << " not saved";
      }
      for (const char* name : kSaved)
        EXPECT_TRUE(isLink(d.path("." + std::string(name) + ".tmp"))) << what << ": ." << name << ".tmp";
      for (int fd : held) ::close(fd);
    }
  }
}

struct FifoCase {
  std::string name;  // made a FIFO
  std::vector<std::string> files;
  std::string program;
  std::string keys;
};

// A FIFO under a name the programs read is no file: it blocks no program
// (nothing writes to it, so an open for reading would wait for ever), and
// as a name the player's folder holds it is named, never saved over, and
// the run ends with a failure.
TEST(HostileFiles, AFifoUnderAReadNameBlocksNoProgram) {
  const std::string ranking = "wait 10\nkey w\nwait 30\nkey space\nwait 10\nkey esc\nwait 5\nkey esc\n";
  const FifoCase cases[] = {
      {"KXMENU.CFG", gameFiles(), "kxbowls", "wait 5\nkey space\nwait 400\nkey esc\nwait 5\nkey space\n"},
      {"KXPLAYER.ID", menuFiles(), "kxmenu", ranking},
      {"kx-world.inf", menuFiles(), "kxmenu", ranking},
      {"kx-world.txt", menuFiles(), "kxmenu", ranking},
      {"KXMENU.TMP", menuFiles(), "kxmenu", ranking},
  };
  for (const FifoCase& c : cases) {
    GameFolder d("fifo", c.files);
    if (c.program == "kxmenu" && c.name != "KXMENU.TMP") d.write("KXMENU.TMP", plainHandOff());
    d.remove(c.name);
    ASSERT_EQ(mkfifo(d.path(c.name).c_str(), 0600), 0);
    Launch run;
    run.keys = c.keys;
    run.timeLimitSeconds = 30;
    Outcome o = runProgram(d, c.program, run);
    EXPECT_FALSE(o.timedOut) << c.program << " with a FIFO " << c.name << ": " << describe(o);
    EXPECT_EQ(o.exitStatus, 1) << c.program << " with a FIFO " << c.name << ": " << describe(o);
    EXPECT_TRUE(snapshotShows(d, "final", c.name + " cannot be read (not a regular file)")) << c.name;
    struct stat st;
    EXPECT_TRUE(::lstat(d.path(c.name).c_str(), &st) == 0 && S_ISFIFO(st.st_mode)) << c.name << " saved over";
  }
}

std::string firstLine(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

// KXPLAYER.ID linked to a system file: the system's lines never reach the
// world list that players exchange, the link is named and not saved over,
// and the system file stays as it was.
TEST(HostileFiles, APlayerFileLinkedToASystemFileStaysOutOfTheWorldList) {
  const std::string system = "/etc/passwd";
  const std::string line = firstLine(system);
  ASSERT_GE(line.size(), 6u);
  const std::string mark = line.substr(0, 6);  // "root:x" or the like
  std::ifstream sys(system, std::ios::binary);
  const std::string systemBefore((std::istreambuf_iterator<char>(sys)), {});

  GameFolder d("syslink", menuFiles());
  d.write("KXMENU.TMP", kWonHandOff);
  d.remove("KXPLAYER.ID");
  ASSERT_EQ(symlink(system.c_str(), d.path("KXPLAYER.ID").c_str()), 0);
  Launch run;
  run.keys = std::string(kRateKeys);
  Outcome o = runProgram(d, "kxmenu", run);
  EXPECT_FALSE(o.timedOut) << describe(o);
  EXPECT_EQ(o.exitStatus, 1) << describe(o);
  EXPECT_TRUE(isLink(d.path("KXPLAYER.ID")));
  for (const auto& e : fs::directory_iterator(d.dir())) {
    const std::string name = e.path().filename().string();
    if (e.is_symlink() || !e.is_regular_file() || name == "kxmenu" || name == "kxhelp") continue;
    EXPECT_EQ(d.read(name).find(mark), std::string::npos) << name << " holds a line of " << system;
  }
  std::ifstream after(system, std::ios::binary);
  EXPECT_EQ(std::string((std::istreambuf_iterator<char>(after)), {}), systemBefore);
}

// The entries of kx-world.txt, name by name, as kxmenu reads them.
std::vector<std::string> worldNames(const std::string& bytes) {
  kx::TextIn in;
  in.openText(bytes);
  for (int i = 0; i < 10; ++i) in.readLine();
  std::vector<std::string> names;
  for (int e = 1; e <= 9; ++e) {
    in.readNumber();
    std::string name = in.readString();
    in.readString();
    in.readNumber();
    if (in.pastEnd()) break;
    names.push_back(name);
  }
  return names;
}

// A world list whose lines end in CR alone (as an old Mac saves text) keeps
// all nine entries through a rating: the new rank goes in, the last one out.
TEST(HostileFiles, AWorldListWithCrLineEndsKeepsItsEntriesThroughARating) {
  GameFolder d("cr-world", menuFiles());
  std::string crOnly = d.read("kx-world.txt");
  const std::vector<std::string> shipped = worldNames(crOnly);
  ASSERT_EQ(shipped.size(), 9u);
  for (size_t p; (p = crOnly.find("\r\n")) != std::string::npos;) crOnly.erase(p + 1, 1);
  ASSERT_EQ(crOnly.find('\n'), std::string::npos);
  d.write("kx-world.txt", crOnly);
  d.write("KXMENU.TMP", kWonHandOff);
  Launch run;
  run.keys = kRateKeys;
  Outcome o = runProgram(d, "kxmenu", run);
  ASSERT_EQ(o.exitStatus, 0) << describe(o);

  std::vector<std::string> want(shipped.begin(), shipped.end() - 1);
  want.insert(want.begin() + 2, "Player");  // 998 comes third in the shipped list
  EXPECT_EQ(worldNames(d.read("kx-world.txt")), want);
  std::string error;
  EXPECT_TRUE(checkWorldText(d.read("kx-world.txt"), error)) << error;
}

}  // namespace
