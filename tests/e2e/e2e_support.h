// Whole runs of the game through the console automation: a game folder of
// the session's own, key scripts, snapshots, the sound log, and a log of
// every companion call (each companion is wrapped by a small script that
// notes its command tail and whether KXMENU.TMP exists at that moment, then
// runs the real one).
#pragma once

#include <map>
#include <string>
#include <vector>

#include "tests/support/folder.h"

namespace e2e {

struct Snapshot {
  std::vector<std::string> page[2];  // 25 rows each, UTF-8
  int visible = 0;
  bool has(const std::string& text, int pageNo = 0) const;
  std::string row(int r, int pageNo = 0) const { return page[pageNo][r - 1]; }
};

class Session {
 public:
  // A game folder of its own; removed afterwards unless the test failed.
  explicit Session(const std::string& tag);
  const std::string& dir() const { return dir_; }
  std::string path(const std::string& name) const { return dir_ + "/" + name; }

  // Runs `program` (kxbowls, kxlearn) with the key script; exit status.
  int play(const std::string& program, const std::string& script, int seed = 1);
  // Companion calls since the folder was made, one line each:
  // "kxloader @  2 tmp=no".
  std::vector<std::string> calls() const;
  void clearCalls() const;
  Snapshot snap(const std::string& name) const;
  std::string soundLog() const;
  std::string stderrText() const;

  // The saved settings, unpacked by kxhelp (empty when there are none).
  std::vector<float> savedSettings() const;
  // Packs the 33 numbers into KXMENU.CFG with kxhelp.
  void saveSettings(const std::vector<float>& fields) const;
  static std::vector<float> shippedSettings();

  // A companion replaced by a shell script body of our own.
  void replaceCompanion(const std::string& name, const std::string& body) const;
  void removeCompanion(const std::string& name) const;

  bool exists(const std::string& name) const;
  std::string read(const std::string& name) const;
  void write(const std::string& name, const std::string& text) const;

  // Page 0 of a snapshot as attributes, 640 x 350.
  std::vector<unsigned char> pagePixels(const std::string& snapName, int page = 0) const;

 private:
  int runHere(const std::string& exe, const std::vector<std::string>& args,
              const std::map<std::string, std::string>& env) const;
  int runTool(const std::string& program, const std::string& tail) const;
  kxtest::GameFolder folder_;
  std::string dir_;
  mutable std::string stderr_;  // of every run of the session, in order
};

std::string handOffText(const std::vector<float>& fields);

}  // namespace e2e
