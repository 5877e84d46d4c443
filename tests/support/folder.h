// Folders the tests run programs in: a new one under /tmp for each test,
// and a game folder made from dist/ the way a player's copy of the game
// looks, with room to plant files, links and scripts of the test's own.
#pragma once

#include <string>
#include <vector>

namespace kxtest {

// A new empty folder under /tmp, removed with all it holds when it goes;
// kept, and named on stderr, when the test failed or KX_KEEP_TEST_DIRS is
// set, so that a failure can be looked into.
class TempFolder {
 public:
  explicit TempFolder(const std::string& tag = "test");
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::string& dir() const { return dir_; }
  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  std::string operator/(const std::string& name) const { return path(name); }

  bool exists(const std::string& name) const;
  std::string read(const std::string& name) const;
  // As writeFile: a new file, never written through a link.
  void write(const std::string& name, const std::string& bytes) const;
  void remove(const std::string& name) const;
  // A shell script of our own under `name`, made executable.
  void writeScript(const std::string& name, const std::string& body) const;
  // The same file from another folder, or removed here when it has none.
  void takeFrom(const TempFolder& other, const std::string& name) const;
  // Names that start with "." (a save's unfinished temporary files), sorted;
  // the game's lock file, which every run of the game leaves, aside.
  std::vector<std::string> hiddenFiles() const;

 private:
  std::string dir_;
};

// The build's dist/: the programs and data as a player gets them.
const std::string& distDir();

// A temporary folder holding `files` from dist/ (or from `from`): the
// programs hard-linked (copied across file systems), the rest copied, so
// that no save and no write of the test reaches the build.
class GameFolder : public TempFolder {
 public:
  GameFolder(const std::string& tag, const std::vector<std::string>& files,
             const std::string& from = distDir());

  // `program` moved to real/ (once), and a shell script `body` put under its
  // name; the script reaches the real one as "$(dirname "$0")/real/NAME".
  void wrapProgram(const std::string& program, const std::string& body) const;
};

// Every file of dist/ (no folders), sorted.
std::vector<std::string> distFiles();

// A new empty folder under /tmp that lasts until the test program ends,
// for tests that only need a place of their own; then removed, unless a
// test failed or KX_KEEP_TEST_DIRS is set.
std::string freshDir();

}  // namespace kxtest
