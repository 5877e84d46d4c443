// Shared by the kxmenu tests: a fresh folder as the current directory, a
// private headless console, a record with the suggested settings, and file
// helpers that insist on CR LF line ends.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "menu/menu.h"
#include "platform/platform.h"

namespace menutest {

namespace fs = std::filesystem;

// The settings kxmenu suggests (the values at the right of the labels), the
// computer on side 4, one player against it, handicap 0.
inline HandOffRecord suggestedRecord() {
  HandOffRecord r;
  r.auto_speed_set = 14;
  r.graphics_memory = 44;
  r.graphics_draw = 19;
  r.scene_offset = 1;
  r.scenery_mode = 1;
  r.wind_limit = 0.5f;
  r.wind_now = 0.5f;
  r.sound_system = 2;
  r.bias_side1 = 1;
  r.bias_side2 = 1;
  r.end_score = 21;
  r.pc_drive_jack_pct = 25;
  r.pc_point_gain_pct = 45;
  r.pc_remove_pct = 30;
  r.chip_odds = 3;
  r.pc_behind_pct = 60;
  r.pc_cross_pct = 40;
  r.grass_speed = 160;
  r.accuracy_player = 98;
  r.accuracy_pc = 98;
  r.wind_direction = 150;
  r.pc_side = 4;
  r.vs_pc = 1;
  return r;
}

inline void writeFile(const std::string& name, const std::string& bytes) {
  std::ofstream(name, std::ios::binary) << bytes;
}

inline std::string readFile(const std::string& name) {
  std::ifstream in(name, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// The lines of a file written by kxmenu; every line must end in CR LF.
inline std::vector<std::string> crlfLines(const std::string& name) {
  std::string s = readFile(name);
  std::vector<std::string> lines;
  size_t pos = 0;
  while (pos < s.size()) {
    size_t lf = s.find("\r\n", pos);
    if (lf == std::string::npos) {
      ADD_FAILURE() << name << ": last line without CR LF";
      lines.push_back(s.substr(pos));
      break;
    }
    lines.push_back(s.substr(pos, lf - pos));
    pos = lf + 2;
  }
  return lines;
}

// Text of `len` cells of a row of the active page (empty cells as blanks).
inline std::string cells(int row, int col, int len) {
  std::string s;
  for (int c = col; c < col + len; ++c) {
    int code = kx::screenChar(row, c);
    s += code == 0 ? ' ' : static_cast<char>(code);
  }
  return s;
}

// Each test in a fresh folder of its own.
class InTempDir : public ::testing::Test {
 protected:
  void SetUp() override {
    old_ = fs::current_path();
    char tmpl[] = "/tmp/kxmenu-test-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
    fs::current_path(dir_);
  }
  void TearDown() override {
    fs::current_path(old_);
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }
  fs::path dir_;
  fs::path old_;
};

// A folder and a headless console with kxmenu's screen, started from a
// record and a player.
class MenuTest : public InTempDir {
 protected:
  void SetUp() override {
    InTempDir::SetUp();
    kx::consoleStartHeadless();
    setUpScreen();
    start(suggestedRecord());
  }
  void start(const HandOffRecord& r) {
    startMenu(r, "Jo Bloggs", "Malta");
    drawEditorFrame();
  }
};

}  // namespace menutest
