/*
 * Gives tests folders of their own under /tmp, fills them and decides at the end whether they go.
 * A TempFolder's directory ends with the object, one from freshDir() with the test program; a
 * failure or KX_KEEP_TEST_DIRS keeps them and prints their paths. GameFolder shares programs with
 * its source folder by hard link where it can, so a program must be replaced under its name, not
 * written into.
 */
#include "tests/support/folder.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "platform/platform.h"
#include "tests/support/files.h"

namespace kxtest {

namespace fs = std::filesystem;

namespace {

std::string makeTempDir(const std::string& tag) {
  std::string tmpl = "/tmp/kx-" + tag + "-XXXXXX";
  // mkdtemp fills in the six X in place, so `tmpl` holds the real path afterwards.
  if (!mkdtemp(tmpl.data())) {
    std::fprintf(stderr, "cannot make a folder %s: %s\n", tmpl.c_str(), std::strerror(errno));
    std::abort();  // nothing a test does could mean anything without it
  }
  return tmpl;
}

// Only the presence of the variable counts; set to "0" or to nothing, it still keeps the folders.
bool keepFolders() { return std::getenv("KX_KEEP_TEST_DIRS") != nullptr; }

bool isProgram(const fs::path& p) {
  std::error_code ec;
  const fs::file_status st = fs::status(p, ec);
  return !ec && (st.permissions() & fs::perms::owner_exec) != fs::perms::none;
}

// Folders of freshDir(), removed when the test program ends.
std::vector<std::string>& lastingDirs() {
  static std::vector<std::string> dirs;
  return dirs;
}

void removeLastingDirs() {
  // Failed() covers the whole run, so a single failed test keeps all of these folders.
  if (keepFolders() || testing::UnitTest::GetInstance()->Failed()) {
    for (const std::string& d : lastingDirs()) std::fprintf(stderr, "test folder kept: %s\n", d.c_str());
    return;
  }
  std::error_code ec;
  for (const std::string& d : lastingDirs()) fs::remove_all(d, ec);
}

}  // namespace

TempFolder::TempFolder(const std::string& tag) : dir_(makeTempDir(tag)) {}

TempFolder::~TempFolder() {
  // HasFailure() covers the current test so far: after a failure in one pass of a loop, the
  // folders of later passes stay too.
  if (testing::Test::HasFailure() || keepFolders()) {
    std::fprintf(stderr, "run folder kept: %s\n", dir_.c_str());
    return;
  }
  std::error_code ec;
  fs::remove_all(dir_, ec);
}

bool TempFolder::exists(const std::string& name) const { return kxtest::exists(path(name)); }
std::string TempFolder::read(const std::string& name) const { return readFile(path(name)); }
void TempFolder::write(const std::string& name, const std::string& bytes) const { writeFile(path(name), bytes); }
void TempFolder::remove(const std::string& name) const { std::remove(path(name).c_str()); }

void TempFolder::writeScript(const std::string& name, const std::string& body) const {
  write(name, "#!/bin/sh\n" + body);
  std::error_code ec;
  fs::permissions(path(name), fs::perms::owner_all, fs::perm_options::add, ec);
  if (ec) ADD_FAILURE() << "cannot make " << path(name) << " executable: " << ec.message();
}

// Absence is carried over as well, so no stale copy stays here. Only bytes are taken, not the file
// mode.
void TempFolder::takeFrom(const TempFolder& other, const std::string& name) const {
  if (other.exists(name)) write(name, other.read(name));
  else remove(name);
}

std::vector<std::string> TempFolder::hiddenFiles() const {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir_)) {
    const std::string name = e.path().filename().string();
    // The game's lock file is passed over, so a test can expect an empty list after a normal exit.
    if (name[0] == '.' && name != kx::kGameLockFile) names.push_back(name);
  }
  std::sort(names.begin(), names.end());
  return names;
}

GameFolder::GameFolder(const std::string& tag, const std::vector<std::string>& files, const std::string& from)
    : TempFolder(tag) {
  for (const std::string& name : files) {
    const fs::path src = fs::path(from) / name, dst = fs::path(dir()) / name;
    std::error_code ec;
    if (isProgram(src)) fs::create_hard_link(src, dst, ec);
    // Linking fails across file systems, for instance, and then the program is copied. Other files
    // are always copied, since a run may write to them and a link would change the source.
    if (!isProgram(src) || ec) {
      ec.clear();
      fs::copy_file(src, dst, fs::copy_options::overwrite_existing, ec);
      if (ec) ADD_FAILURE() << "cannot copy " << src << ": " << ec.message();
    }
  }
}

void GameFolder::wrapProgram(const std::string& program, const std::string& body) const {
  std::error_code ec;
  fs::create_directories(path("real"), ec);
  // On a second wrap real/ already holds the program and only the script is replaced; moving again
  // would put the old script over the real program.
  if (!exists("real/" + program)) fs::rename(path(program), path("real/" + program), ec);
  if (ec) ADD_FAILURE() << "cannot move " << program << " aside: " << ec.message();
  writeScript(program, body);
}

const std::string& distDir() {
  static const std::string dir = KX_DIST;
  return dir;
}

std::vector<std::string> distFiles() {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(distDir()))
    if (e.is_regular_file()) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::string freshDir() {
  // lastingDirs() builds its vector before atexit registers the handler. Exit undoes these in
  // reverse order, so the vector still exists when the handler reads it. Testing for empty
  // registers the handler just once.
  if (lastingDirs().empty()) std::atexit(removeLastingDirs);
  lastingDirs().push_back(makeTempDir("test"));
  return lastingDirs().back();
}

}  // namespace kxtest
