// Files as the DOS programs saw them: names without case, CR LF lines, items
// separated by commas, and saves that either land whole or not at all.
//
// Readers take the whole file into memory and then parse it with bounds
// checks only, so any content (NUL bytes, no line ends, binary garbage) reads
// as some items and an end, never as a crash or a hang.
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>

#include "platform/numform.h"
#include "platform/platform.h"

namespace kx {

namespace {

// Larger files are no file of ours; what lies beyond is not read.
constexpr size_t kMaxReadBytes = size_t(64) << 20;

void splitPath(const std::string& name, std::string& dir, std::string& base) {
  size_t slash = name.rfind('/');
  if (slash == std::string::npos) {
    dir.clear();
    base = name;
  } else {
    dir = name.substr(0, slash + 1);
    base = name.substr(slash + 1);
  }
}

bool exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

bool readAll(const std::string& path, std::string& out) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st;
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    return false;
  }
  out.clear();
  char buf[65536];
  while (out.size() < kMaxReadBytes) {
    ssize_t n = ::read(fd, buf, std::min(sizeof buf, kMaxReadBytes - out.size()));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    out.append(buf, size_t(n));
  }
  ::close(fd);
  return true;
}

std::string tempNameFor(const std::string& target) {
  std::string dir, base;
  splitPath(target, dir, base);
  return dir + "." + base + ".tmp";
}

// Makes a finished temporary file the real one: data on the disk first, then
// the rename, then the folder entry.
bool commit(const std::string& tmp, const std::string& target) {
  if (::rename(tmp.c_str(), target.c_str()) != 0) {
    ::unlink(tmp.c_str());
    return false;
  }
  std::string dir, base;
  splitPath(target, dir, base);
  int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return true;
}

bool syncAndClose(std::FILE* f) {
  bool ok = std::fflush(f) == 0;
  ok = ::fsync(fileno(f)) == 0 && ok;
  return std::fclose(f) == 0 && ok;
}

// KX_CRASH_AFTER_WRITES=N: die after the Nth write of the process.
void countWrite() {
  static const long limit = [] {
    const char* v = std::getenv("KX_CRASH_AFTER_WRITES");
    return v ? std::atol(v) : 0L;
  }();
  static long writes = 0;
  if (limit > 0 && ++writes >= limit) std::raise(SIGKILL);
}

std::vector<TextOut*>& openOutputs() {
  static std::vector<TextOut*> list;
  return list;
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }
bool isLineEnd(char c) { return c == '\r' || c == '\n'; }

}  // namespace

// ------------------------------------------------------------- whole files

std::string findFile(const std::string& name) {
  if (name.empty() || exists(name)) return name;
  std::string dir, base;
  splitPath(name, dir, base);
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return name;
  std::string best;
  while (dirent* e = ::readdir(d)) {
    // The smallest matching name, so the choice does not depend on the
    // order of the folder.
    if (::strcasecmp(e->d_name, base.c_str()) == 0 && (best.empty() || best > e->d_name)) best = e->d_name;
  }
  ::closedir(d);
  return best.empty() ? name : dir + best;
}

bool fileExists(const std::string& name) { return exists(findFile(name)); }

long fileLength(const std::string& name) {
  struct stat st;
  if (::stat(findFile(name).c_str(), &st) != 0) return -1;
  return long(st.st_size);
}

void deleteFile(const std::string& name) { ::unlink(findFile(name).c_str()); }

bool readBytes(const std::string& name, std::vector<uint8_t>& out) {
  std::string data;
  if (!readAll(findFile(name), data)) return false;
  out.assign(data.begin(), data.end());
  return true;
}

bool writeBytes(const std::string& name, const std::vector<uint8_t>& data) {
  std::string target = findFile(name), tmp = tempNameFor(target);
  std::FILE* f = std::fopen(tmp.c_str(), "wb");
  if (!f) return false;
  bool ok = data.empty() || std::fwrite(data.data(), 1, data.size(), f) == data.size();
  ok = syncAndClose(f) && ok;
  if (!ok) {
    ::unlink(tmp.c_str());
    return false;
  }
  return commit(tmp, target);
}

// ------------------------------------------------------------------ reading

bool TextIn::open(const std::string& name, bool optional) {
  close();
  std::string data;
  if (!readAll(findFile(name), data)) {
    if (!optional) runtimeError(53, "open " + name);
    return false;
  }
  openText(std::move(data));
  return true;
}

void TextIn::openText(std::string text) {
  data_ = std::move(text);
  while (!data_.empty() && data_.back() == '\x1A') data_.pop_back();  // DOS end mark
  pos_ = 0;
  open_ = true;
  pastEnd_ = false;
}

void TextIn::close() {
  data_.clear();
  pos_ = 0;
  open_ = false;
  pastEnd_ = false;
}

bool TextIn::eof() const { return pos_ >= data_.size(); }

// Blanks, then one comma or one line end.
void TextIn::skipSeparatorAfterItem() {
  size_t n = data_.size();
  while (pos_ < n && isBlank(data_[pos_])) ++pos_;
  if (pos_ >= n) return;
  if (data_[pos_] == ',') {
    ++pos_;
  } else if (data_[pos_] == '\r') {
    ++pos_;
    if (pos_ < n && data_[pos_] == '\n') ++pos_;
  } else if (data_[pos_] == '\n') {
    ++pos_;
  }
}

float TextIn::readNumber() {
  size_t n = data_.size();
  while (pos_ < n && (isBlank(data_[pos_]) || isLineEnd(data_[pos_]))) ++pos_;
  if (pos_ >= n) {
    pastEnd_ = true;
    return 0.0f;
  }
  size_t start = pos_;
  while (pos_ < n && data_[pos_] != ',' && !isBlank(data_[pos_]) && !isLineEnd(data_[pos_])) ++pos_;
  float v = textToNum(std::string_view(data_).substr(start, pos_ - start));
  skipSeparatorAfterItem();
  return v;
}

std::string TextIn::readString() {
  size_t n = data_.size();
  while (pos_ < n && (isBlank(data_[pos_]) || isLineEnd(data_[pos_]))) ++pos_;
  if (pos_ >= n) {
    pastEnd_ = true;
    return {};
  }
  std::string item;
  if (data_[pos_] == '"') {
    // A quote left open ends with its line, so one damaged item cannot
    // swallow the rest of the file; anything after the closing quote up to
    // the separator is dropped.
    size_t start = ++pos_;
    while (pos_ < n && data_[pos_] != '"' && !isLineEnd(data_[pos_])) ++pos_;
    item = data_.substr(start, pos_ - start);
    if (pos_ < n && data_[pos_] == '"') ++pos_;
    while (pos_ < n && data_[pos_] != ',' && !isLineEnd(data_[pos_])) ++pos_;
  } else {
    size_t start = pos_;
    while (pos_ < n && data_[pos_] != ',' && !isLineEnd(data_[pos_])) ++pos_;
    size_t end = pos_;
    while (end > start && isBlank(data_[end - 1])) --end;
    item = data_.substr(start, end - start);
  }
  skipSeparatorAfterItem();
  return item;
}

std::string TextIn::readLine() {
  size_t n = data_.size();
  if (pos_ >= n) {
    pastEnd_ = true;
    return {};
  }
  size_t start = pos_;
  size_t lf = data_.find('\n', pos_);
  size_t end = lf == std::string::npos ? n : lf;
  pos_ = lf == std::string::npos ? n : lf + 1;
  if (end > start && data_[end - 1] == '\r') --end;
  return data_.substr(start, end - start);
}

// ------------------------------------------------------------------ writing

bool TextOut::create(const std::string& name) {
  close();
  name_ = findFile(name);
  tmp_ = tempNameFor(name_);
  f_ = std::fopen(tmp_.c_str(), "wb");
  if (!f_) return false;
  openOutputs().push_back(this);
  return true;
}

void TextOut::write(std::string_view text) {
  if (f_ && !text.empty()) std::fwrite(text.data(), 1, text.size(), f_);
  countWrite();
}

void TextOut::writeLine(std::string_view text) {
  if (f_) {
    if (!text.empty()) std::fwrite(text.data(), 1, text.size(), f_);
    std::fwrite("\r\n", 1, 2, f_);
  }
  countWrite();
}

bool TextOut::close() {
  if (!f_) return false;
  auto& list = openOutputs();
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
  bool ok = !std::ferror(f_);
  ok = syncAndClose(f_) && ok;
  f_ = nullptr;
  if (!ok) {
    ::unlink(tmp_.c_str());
    return false;
  }
  return commit(tmp_, name_);
}

TextOut::~TextOut() { close(); }

void closeAllFiles() {
  while (!openOutputs().empty()) openOutputs().back()->close();
}

std::string quoted(std::string_view text) {
  // The reader has no escape for a quote or a line end inside an item.
  std::string out = "\"";
  for (char c : text) out += c == '"' ? '\'' : isLineEnd(c) ? ' ' : c;
  return out + "\"";
}

}  // namespace kx
