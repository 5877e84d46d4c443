// Files of the player's that are there but cannot be read: at mode 000, or
// with a folder under the name. Taken for missing ones, they were saved
// over: the settings reset and packed over at the exit, a world list of
// nine names rewritten by K, the player's name saved as "". Now each
// program names the file and why, leaves it exactly as it was, and ends
// with status 1. Mode 000 binds only a player who is not root, so a test
// run as root makes these runs as nobody, in a folder of nobody's own.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <map>

#include "tests/robustness/robust_support.h"

using namespace robust;

namespace {

namespace fs = std::filesystem;

constexpr int kNobody = 65534;

enum class Way { Mode000, Folder };

const char* reasonFor(Way way) { return way == Way::Mode000 ? "permission denied" : "a folder"; }

// What stands under a name: the same entry (inode), mode, size and time,
// and the same bytes (of the file, or of the one file in the folder).
struct Entry {
  ino_t inode = 0;
  mode_t mode = 0;
  off_t size = 0;
  long mtimeNs = 0;
  std::string bytes;
  bool operator==(const Entry&) const = default;
};

std::ostream& operator<<(std::ostream& os, const Entry& e) {
  return os << "inode " << e.inode << " mode " << std::oct << e.mode << std::dec << " size " << e.size
            << " bytes [" << e.bytes << "]";
}

Entry entryOf(const GameFolder& d, const std::string& name, Way way) {
  Entry e;
  struct stat st;
  if (::lstat(d.path(name).c_str(), &st) != 0) return e;
  e.inode = st.st_ino;
  e.mode = st.st_mode;
  e.size = st.st_size;
  e.mtimeNs = st.st_mtim.tv_sec * 1000000000L + st.st_mtim.tv_nsec;
  if (way == Way::Folder) {
    e.bytes = d.read(name + "/inside");
  } else {
    // Readable for a moment, for a test not run as root.
    ::chmod(d.path(name).c_str(), 0600);
    e.bytes = d.read(name);
    ::chmod(d.path(name).c_str(), st.st_mode & 07777);
  }
  return e;
}

void plant(const GameFolder& d, const std::string& name, const std::string& bytes, Way way) {
  d.remove(name);
  if (way == Way::Folder) {
    ASSERT_TRUE(fs::create_directory(d.path(name)));
    d.write(name + "/inside", bytes);
  } else {
    d.write(name, bytes);
    ASSERT_EQ(::chmod(d.path(name).c_str(), 0), 0);
  }
}

// As root, who reads any file, the run is made as nobody, whose folder and
// planted file it is.
void asPlayer(const GameFolder& d, const std::string& name, Launch& run) {
  if (::geteuid() != 0) return;
  ASSERT_EQ(::chown(d.dir().c_str(), kNobody, kNobody), 0);
  ASSERT_EQ(::lchown(d.path(name).c_str(), kNobody, kNobody), 0);
  run.uid = kNobody;
}

std::string lastItem(const std::string& text) {
  std::string item = text.substr(text.rfind(',') + 1);
  while (!item.empty() && (item.back() == '\r' || item.back() == '\n')) item.pop_back();
  return item;
}

struct Case {
  const char* what;
  const char* file;  // there but not readable
  const char* program;
  std::vector<std::string> args;
  std::string handOff;  // KXMENU.TMP before the run; none when empty
  std::string keys;
  const char* consequence;  // said after "FILE cannot be read (WHY): "
  bool onScreen;            // else on stderr
  std::vector<std::string> untouched;  // other files the run must not change
  const char* mark;  // page 1, row 1, column 1 at the end (kxmenu); null: not looked at
  const char* best;  // the tournament best handed back; null: not looked at
};

TEST(UnreadableFiles, AreNamedWithTheReasonLeftAsTheyWereAndEndWithAFailure) {
  const std::string then = "waitfor Press any key to go on.\nkey space\n";
  const std::string refused = "wait 5\nkey space\n";
  const Case cases[] = {
      {"game start", "KXMENU.CFG", "kxbowls", {}, "", refused, "the game cannot start", true,
       {"KXMENU.TMP", "KXMENU.BAD"}, nullptr, nullptr},
      {"learning edition start", "KXMENU.CFG", "kxlearn", {}, "", refused, "the game cannot start", true,
       {"KXMENU.TMP", "KXMENU.BAD"}, nullptr, nullptr},
      {"game start, left-over session", "KXMENU.TMP", "kxbowls", {}, plainHandOff(), refused,
       "the game cannot start", true, {"KXMENU.CFG", "KXMENU.BAD"}, nullptr, nullptr},
      {"pack", "KXMENU.CFG", "kxhelp", {kxtest::packTail()}, plainHandOff(), "", "nothing converted", false,
       {"KXMENU.TMP"}, nullptr, nullptr},
      {"unpack", "KXMENU.TMP", "kxhelp", {kxtest::unpackTail()}, plainHandOff(), "", "nothing converted", false,
       {"KXMENU.CFG"}, nullptr, nullptr},
      {"settings handed over", "KXMENU.TMP", "kxmenu", {}, plainHandOff(), then, "settings not saved", true,
       {"KXPLAYER.ID"}, ">", nullptr},
      {"settings saved", "KXPLAYER.ID", "kxmenu", {}, plainHandOff(),
       "waitfor GAME-SETTINGS\nkey space\nkey enter\n" + then, "not saved", true, {}, " ", nullptr},
      {"world file key", "kx-world.txt", "kxmenu", {}, plainHandOff(), "waitfor GAME-SETTINGS\nkey K\n" + then,
       "the list is not saved", true, {}, " ", nullptr},
      {"rating into the list", "kx-world.txt", "kxmenu", {}, kWonHandOff, kRateKeys + then,
       "the list is not saved", true, {}, " ", "998."},
      {"rating a new best", "kx-best.txt", "kxmenu", {}, kWonHandOff, kRateKeys + then, "the best is not saved",
       true, {}, " ", "0"},
      {"other players' ratings", "kx-world.inf", "kxmenu", {}, plainHandOff(),
       "waitfor GAME-SETTINGS\nkey esc\n" + then, "not in the list", true, {}, ">", nullptr},
  };
  for (const Case& c : cases) {
    for (Way way : {Way::Mode000, Way::Folder}) {
      const std::string what = std::string(c.what) + (way == Way::Folder ? ", a folder " : ", mode 000 ") + c.file;
      SCOPED_TRACE(what);
      const bool game = std::strcmp(c.program, "kxbowls") == 0 || std::strcmp(c.program, "kxlearn") == 0;
      std::vector<std::string> files = game ? gameFiles() : menuFiles();
      if (game) files.push_back("kxlearn");
      GameFolder d("unreadable", files);
      if (!c.handOff.empty()) d.write("KXMENU.TMP", c.handOff);
      const std::string bytes = d.exists(c.file) ? d.read(c.file) : std::string("kept as it is\r\n");
      plant(d, c.file, bytes, way);
      Launch run;
      run.args = c.args;
      run.keys = c.keys;
      asPlayer(d, c.file, run);
      const Entry before = entryOf(d, c.file, way);
      std::map<std::string, std::string> others;
      for (const std::string& name : c.untouched) others[name] = d.exists(name) ? d.read(name) : "(none)";

      Outcome o = runProgram(d, c.program, run);
      EXPECT_EQ(o.exitStatus, 1) << describe(o);
      const std::string said = std::string(c.file) + " cannot be read (" + reasonFor(way) + "): " + c.consequence;
      if (c.onScreen) {
        EXPECT_TRUE(snapshotShows(d, "final", said)) << said << "; " << describe(o);
      } else {
        EXPECT_NE(o.stderrText.find(said), std::string::npos) << said << "; " << describe(o);
      }
      EXPECT_EQ(entryOf(d, c.file, way), before) << "saved over";
      EXPECT_EQ(entryOf(d, c.file, way).bytes, bytes);
      for (const std::string& name : c.untouched)
        EXPECT_EQ(d.exists(name) ? d.read(name) : "(none)", others[name]) << name;
      if (c.mark) {
        EXPECT_EQ(kxtest::readSnapshot(d.dir(), "final").cell(1, 1, 1), c.mark);
      }
      if (c.best) {
        ASSERT_TRUE(d.exists("KXMENU.TMP"));
        EXPECT_EQ(lastItem(d.read("KXMENU.TMP")).substr(0, std::strlen(c.best)), c.best)
            << "a best handed back that kx-best.txt does not hold";
      }
      for (const std::string& hidden : d.hiddenFiles())
        EXPECT_NE(hidden.substr(hidden.size() - 4), ".tmp") << "an unfinished save left behind: " << hidden;
    }
  }
}

}  // namespace
