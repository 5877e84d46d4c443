// Running a companion program from dist/ the way a player's session does it:
// in a fresh folder, headless, on the virtual clock, with a key script, and
// reading back the snapshots it leaves.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kxtest {

// A new empty folder under /tmp.
std::string freshDir();
void writeFile(const std::string& path, const std::string& bytes);
std::string readFile(const std::string& path);
bool exists(const std::string& path);
void copyFromDist(const std::string& dir, const std::string& name);

// Runs dist/<program> with `args` in `dir` (KX_KEYS = the script written to
// dir/keys.txt, snapshots into dir). Returns the exit status; -1 when it had
// to be killed or did not exit normally.
int runProgram(const std::string& dir, const std::string& program,
               const std::vector<std::string>& args, const std::string& script,
               const std::vector<std::string>& extraEnv = {});

struct Snapshot {
  bool ok = false;
  int visible = -1;
  int active = -1;
  int palette[16] = {};
  std::vector<std::string> rows[2];  // 25 rows of 80 UTF-8 characters

  // Row r (1..25) of a page as its UTF-8 text.
  const std::string& row(int page, int r) const { return rows[page][r - 1]; }
  // The character of one cell as UTF-8.
  std::string cell(int page, int r, int c) const;
  bool pageHas(int page, const std::string& text) const;
};
Snapshot readSnapshot(const std::string& dir, const std::string& name);

// Attributes of one page of a snapshot, 640 x 350, row-major.
struct Pixels {
  bool ok = false;
  std::vector<uint8_t> px;
  int at(int x, int y) const { return px[size_t(y) * 640 + size_t(x)]; }
};
Pixels readPixels(const std::string& dir, const std::string& name, int page);
// The attributes other than 0 painted in text cell (row, col).
std::vector<int> cellInk(const Pixels& p, int row, int col);

}  // namespace kxtest
