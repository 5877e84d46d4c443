/*
 * Moves whole files between disk and strings with no translation of line ends. Writing gives the
 * name a new inode, so other hard links to the old file keep their content. Write errors are
 * recorded as test failures and the caller carries on.
 */
#include "tests/support/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace kxtest {

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

namespace {

bool writeAll(int fd, const std::string& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // A return of 0 counts as failure too, or the loop could spin without progress.
    if (n <= 0) return false;
    done += size_t(n);
  }
  return true;
}

}  // namespace

void writeFile(const std::string& path, const std::string& bytes) {
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) {
    ADD_FAILURE() << "cannot replace " << path << ": " << std::strerror(errno);
    return;
  }
  // 0666: the umask decides, as for any new file of the test's
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) {
    ADD_FAILURE() << "cannot create " << path << ": " << std::strerror(errno);
    return;
  }
  const bool written = writeAll(fd, bytes);
  // Saved before close, which may change errno.
  const int writeErr = errno;
  if (::close(fd) != 0 || !written)
    ADD_FAILURE() << "cannot write " << path << ": " << std::strerror(written ? errno : writeErr);
}

bool exists(const std::string& path) { return std::filesystem::exists(path); }

std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  // The CR of a CRLF line stays: "a\r\nb\n" gives "a\r" and "b", with no empty line after the last
  // LF.
  for (std::string l; std::getline(in, l);) out.push_back(l);
  return out;
}

}  // namespace kxtest
