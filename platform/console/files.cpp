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
#include <ctime>

#include "platform/console/console_runtime.h"
#include "platform/numform.h"
#include "platform/platform.h"

namespace kx {

namespace {

// Larger files are no file of ours: they are not read at all.
constexpr size_t kMaxReadBytes = size_t(64) << 20;
constexpr size_t kTempSuffixLength = 6;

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

// Whether a file reached through another name (a symbolic link, or a second
// hard name) may be read: only the player's own. Root owns every system
// file, so for root no such file counts as the player's.
bool ownedByPlayer(const struct stat& st) {
  const uid_t me = ::geteuid();
  return me != 0 && st.st_uid == me;
}

// errno in plain words, as the programs show it: "permission denied".
std::string plainError(int err) {
  if (err == EACCES || err == EPERM) return "permission denied";
  std::string s = std::strerror(err);
  if (!s.empty() && s[0] >= 'A' && s[0] <= 'Z') s[0] = char(s[0] - 'A' + 'a');
  return s;
}

std::string linkRefused() {
  return ::geteuid() == 0 ? "a link, not read as root" : "a link to a file not yours";
}

// Why the file as it was opened may not be read; empty when it may: a
// regular file of a size of ours, and one that is the folder's own unless
// the player owns it.
std::string refusal(const struct stat& st, bool viaLink) {
  if (S_ISDIR(st.st_mode)) return "a folder";
  if (!S_ISREG(st.st_mode)) return "not a regular file";
  if ((viaLink || st.st_nlink > 1) && !ownedByPlayer(st)) return linkRefused();
  if (uint64_t(st.st_size) > kMaxReadBytes) return "too large";
  return "";
}

// A descriptor for reading `path`, or -1 with `why` saying why; `why` stays
// empty when there is no such file. FIFOs, devices and folders are never
// opened (a FIFO would block for ever, a device never end), and the check
// is made again on what was opened, so a name swapped in between gains
// nothing.
int openRegular(const std::string& path, std::string& why) {
  why.clear();
  struct stat st;
  if (::lstat(path.c_str(), &st) != 0) {
    if (errno != ENOENT && errno != ENOTDIR) why = plainError(errno);
    return -1;
  }
  const bool link = S_ISLNK(st.st_mode);
  if (link && !ownedByPlayer(st)) {
    why = linkRefused();
    return -1;
  }
  if (link && ::stat(path.c_str(), &st) != 0) {
    // A link to nothing is still a name the player made: not a missing file.
    why = errno == ENOENT ? "a link to nothing" : plainError(errno);
    return -1;
  }
  why = refusal(st, link);
  if (!why.empty()) return -1;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | (link ? 0 : O_NOFOLLOW));
  if (fd < 0) {
    why = plainError(errno);
    return -1;
  }
  why = ::fstat(fd, &st) != 0 ? plainError(errno) : refusal(st, link);
  if (!why.empty()) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// The whole of `path`; false with `why` empty when it is missing, else
// with `why` saying why it cannot be read.
bool readAll(const std::string& path, std::string& out, std::string& why) {
  int fd = openRegular(path, why);
  if (fd < 0) return false;
  out.clear();
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) why = plainError(errno);
    if (n <= 0) break;
    if (out.size() + size_t(n) > kMaxReadBytes) {
      why = "too large";  // it grew while it was read
      break;
    }
    out.append(buf, size_t(n));
  }
  ::close(fd);  // read only: nothing of ours is lost if this fails
  return why.empty();
}

// ------------------------------------------------------------ temporaries

std::vector<std::string>& presetSuffixes() {
  static std::vector<std::string> list;
  return list;
}

std::string randomSuffix() {
  if (!presetSuffixes().empty()) {
    std::string s = presetSuffixes().front();
    presetSuffixes().erase(presetSuffixes().begin());
    return s;
  }
  static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  uint8_t bytes[kTempSuffixLength];
  if (::getentropy(bytes, sizeof bytes) != 0) {
    // No entropy yet: the name need not be secret, only new, and O_EXCL
    // makes sure of that.
    static uint64_t x = uint64_t(::getpid()) << 32 ^ uint64_t(std::time(nullptr));
    for (uint8_t& b : bytes) {
      x = x * 6364136223846793005ull + 1442695040888963407ull;
      b = uint8_t(x >> 56);
    }
  }
  std::string s;
  for (uint8_t b : bytes) s += kChars[b % (sizeof kChars - 1)];
  return s;
}

// ".NAME.XXXXXX.tmp" beside the target.
std::string tempName(const std::string& dir, const std::string& base, const std::string& suffix) {
  return dir + "." + base + "." + suffix + ".tmp";
}

bool isTempOf(const std::string& entry, const std::string& base) {
  const size_t n = 1 + base.size() + 1 + kTempSuffixLength + 4;
  return entry.size() == n && entry[0] == '.' && entry.compare(1, base.size(), base) == 0 &&
         entry[1 + base.size()] == '.' && entry.compare(n - 4, 4, ".tmp") == 0;
}

// The mode the saved file gets: that of the regular file it replaces, else
// that of any new file (the player's umask decides who may read it).
mode_t savedMode(const std::string& target) {
  struct stat st;
  if (::lstat(target.c_str(), &st) == 0 && S_ISREG(st.st_mode)) return st.st_mode & 0777;
  const mode_t mask = ::umask(0);  // the only way to learn it; no other thread makes files
  ::umask(mask);
  return 0666 & ~mask;
}

// A new temporary file for `target`, made by us and by no one else: it
// cannot exist before (O_EXCL) and cannot be a link (O_NOFOLLOW), so a
// planted name only makes us try another. It starts private and then takes
// the mode the saved file is to have.
int createTemp(const std::string& target, std::string& tmp) {
  std::string dir, base;
  splitPath(target, dir, base);
  const mode_t mode = savedMode(target);
  for (int attempt = 0; attempt < 100; ++attempt) {
    tmp = tempName(dir, base, randomSuffix());
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 && errno == EEXIST) continue;
    if (fd < 0) return -1;
    // Some folders (FAT) keep no modes: the file then stays as it was made.
    (void)::fchmod(fd, mode);
    return fd;
  }
  errno = EEXIST;
  return -1;
}

// Removes an unfinished temporary file; errno still says why the save failed,
// for the message the program shows.
void discard(const std::string& tmp) {
  int saved = errno;
  ::unlink(tmp.c_str());
  errno = saved;
}

// What saves of `target` killed half way left behind.
void removeStaleTemps(const std::string& target) {
  std::string dir, base;
  splitPath(target, dir, base);
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return;
  std::vector<std::string> stale;
  while (dirent* e = ::readdir(d))
    if (isTempOf(e->d_name, base)) stale.push_back(dir + e->d_name);
  ::closedir(d);
  for (const std::string& s : stale) ::unlink(s.c_str());  // a link goes, never what it names
}

// The folder entry made by a rename lasts only once the folder is synced.
bool syncFolder(const std::string& dir) {
  int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd < 0) return true;  // a folder we may not read cannot be synced; the rename stands
  // Some file systems cannot sync a folder (EINVAL): the rename stands.
  bool ok = ::fsync(dfd) == 0 || errno == EINVAL;
  return ::close(dfd) == 0 && ok;
}

// Makes a finished temporary file the real one: data on the disk first, then
// the rename, then the folder entry. The rename replaces the target's own
// entry, so a target that was a link becomes the saved file, and what the
// link named is never written.
bool commit(const std::string& tmp, const std::string& target, bool durable = true) {
  if (::rename(tmp.c_str(), target.c_str()) != 0) {
    discard(tmp);
    return false;
  }
  removeStaleTemps(target);
  std::string dir, base;
  splitPath(target, dir, base);
  bool ok = !durable || syncFolder(dir);
  rt::folderChanged();
  return ok;
}

bool syncAndClose(std::FILE* f) {
  bool ok = std::fflush(f) == 0;
  ok = ::fsync(fileno(f)) == 0 && ok;
  return std::fclose(f) == 0 && ok;
}

// A stream over a new temporary file for `target`; null when none can be made.
std::FILE* openTemp(const std::string& target, std::string& tmp) {
  int fd = createTemp(target, tmp);
  if (fd < 0) return nullptr;
  std::FILE* f = ::fdopen(fd, "wb");
  if (!f) {
    discard(tmp);
    int saved = errno;
    ::close(fd);
    errno = saved;
  }
  return f;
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

bool fileExists(const std::string& name) { return fileLength(name) >= 0; }

long fileLength(const std::string& name) {
  std::string why;
  int fd = openRegular(findFile(name), why);
  if (fd < 0) return -1;
  struct stat st;
  long length = ::fstat(fd, &st) == 0 ? long(st.st_size) : -1;
  ::close(fd);
  return length;
}

void deleteFile(const std::string& name) {
  if (::unlink(findFile(name).c_str()) == 0) rt::folderChanged();
}

bool readBytes(const std::string& name, std::vector<uint8_t>& out) {
  std::string data, why;
  if (!readAll(findFile(name), data, why)) return false;
  out.assign(data.begin(), data.end());
  return true;
}

std::string readFailure(const std::string& name) {
  std::string data, why;
  readAll(findFile(name), data, why);
  return why;
}

bool writeBytes(const std::string& name, const std::vector<uint8_t>& data) {
  return saveFile(findFile(name), std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
}

bool saveFile(const std::string& path, std::string_view bytes, bool durable) {
  std::string tmp;
  std::FILE* f = openTemp(path, tmp);
  if (!f) return false;
  bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  ok = (durable ? syncAndClose(f) : std::fclose(f) == 0) && ok;
  if (!ok) {
    discard(tmp);
    return false;
  }
  return commit(tmp, path, durable);
}

bool makeFolder(const std::string& path, mode_t mode) {
  if (::mkdir(path.c_str(), mode) == 0) return true;
  // Only a folder will do: a file or a dangling link under the name is no place to save.
  struct stat st;
  const int err = errno;
  if (err == EEXIST && ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return true;
  errno = err == EEXIST ? ENOTDIR : err;
  return false;
}

int openLog(const std::string& path) {
  return ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOCTTY, 0644);
}

// ------------------------------------------------------------------ reading

bool TextIn::open(const std::string& name, bool optional) {
  close();
  std::string data, why;
  if (!readAll(findFile(name), data, why)) {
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
  // A line ends at CR, LF or CR LF: files from any system keep their lines.
  size_t start = pos_;
  size_t end = data_.find_first_of("\r\n", pos_);
  if (end == std::string::npos) {
    pos_ = n;
    return data_.substr(start);
  }
  pos_ = end + 1;
  if (data_[end] == '\r' && pos_ < n && data_[pos_] == '\n') ++pos_;
  return data_.substr(start, end - start);
}

// ------------------------------------------------------------------ writing

bool TextOut::create(const std::string& name) {
  close();
  name_ = findFile(name);
  f_ = openTemp(name_, tmp_);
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
    discard(tmp_);
    return false;
  }
  return commit(tmp_, name_);
}

TextOut::~TextOut() { close(); }

void presetTempSuffixes(std::vector<std::string> suffixes) { presetSuffixes() = std::move(suffixes); }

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
