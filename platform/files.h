// DOS-like files in the current directory.
//
// Names match case-insensitively ("KX-world.txt" opens "kx-world.txt"), text
// lines end in CR LF (a lone CR or LF is accepted when reading). Saves appear
// whole or not at all: the data goes to a new temporary file that replaces
// the real one only when it is complete and on the disk.
//
// Links and special files. Only regular files are read: a FIFO, a device or
// a folder is not. A file reached through a symbolic link, or one with more
// than one name, is read only when the player owns it (and never for root,
// who owns the system's files), so a link to a synced save still loads,
// while a link to a system file is not read. Such a name, like a file the
// player may not read, is no missing file: readFailure() says why it cannot
// be read, and the programs never save over it. A save never writes
// through a link: it replaces the link itself with the saved file, so
// nothing outside the folder changes. Temporary files get a name no one can
// plant in advance: a new one every time, created only if it did not exist.
// A saved file keeps the mode of the one it replaces; a new one gets the
// mode any new file of the player gets.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace kx {

// The name of the existing file in the current directory that matches
// `name` case-insensitively; `name` itself when none does.
std::string findFile(const std::string& name);
bool fileExists(const std::string& name);
long fileLength(const std::string& name);  // -1 when missing
void deleteFile(const std::string& name);  // no error when missing
// Whole file as bytes; false when it cannot be read.
bool readBytes(const std::string& name, std::vector<uint8_t>& out);
// Why the file `name` cannot be read, in plain words ("permission denied",
// "a folder", "not a regular file", "a link to a file not yours", "a link
// to nothing", "too large", ...); empty when it reads or is missing.
std::string readFailure(const std::string& name);
// Whole file replaced atomically (temporary file, then rename); false when
// any step failed, and then the old file is as it was.
bool writeBytes(const std::string& name, const std::vector<uint8_t>& data);
// The same at exactly `path`, in any folder (no matching of case). Not
// `durable`: nothing is synced, for files that need only appear whole
// (snapshots), not outlast a power cut. Every file the programs write goes
// through here or through TextOut.
bool saveFile(const std::string& path, std::string_view bytes, bool durable = true);
// A folder made when missing (private unless told); false (errno set) when
// there is none and none can be made, or something else has its name.
bool makeFolder(const std::string& path, mode_t mode = 0700);
// A log that every program of a run appends to (the sound log): -1 when it
// cannot be opened.
int openLog(const std::string& path);

// Sequential reader of items and lines (BASIC's INPUT # and LINE INPUT #).
class TextIn {
 public:
  TextIn() = default;
  explicit TextIn(const std::string& name) { open(name); }
  // Opens for reading; a file missing or not readable is run-time error 53
  // unless `optional`, in which case open() returns false (readFailure()
  // tells the two apart).
  bool open(const std::string& name, bool optional = false);
  // From memory, for tests and for readers of already-loaded bytes.
  void openText(std::string text);
  bool isOpen() const { return open_; }
  // Numeric item: blanks skipped, ends at a comma, blank or line end; the
  // separator is consumed. Past the end it gives 0 and sets pastEnd().
  float readNumber();
  // Text item: quoted (may hold commas) or up to the next comma or line end,
  // with surrounding blanks removed.
  std::string readString();
  // Whole line without its line end.
  std::string readLine();
  bool eof() const;       // nothing but nothing left
  bool pastEnd() const { return pastEnd_; }  // a read found nothing
  void close();

 private:
  void skipSeparatorAfterItem();
  std::string data_;
  size_t pos_ = 0;
  bool open_ = false;
  bool pastEnd_ = false;
};

// Sequential writer. Nothing reaches `name` until close() (or destruction),
// which renames the finished temporary file over it.
class TextOut {
 public:
  TextOut() = default;
  explicit TextOut(const std::string& name) { create(name); }
  ~TextOut();
  TextOut(const TextOut&) = delete;
  TextOut& operator=(const TextOut&) = delete;
  bool create(const std::string& name);
  void write(std::string_view text);      // as is
  void writeLine(std::string_view text);  // then CR LF
  bool close();                           // true when the file is in place
  // Test hook: KX_CRASH_AFTER_WRITES=N makes the process die (SIGKILL)
  // after the Nth write of any TextOut, to prove saves are crash-safe.
  // Its temporary file is ".NAME.XXXXXX.tmp" beside NAME, XXXXXX new each
  // time; the next save of NAME removes what a killed one left.

 private:
  std::string name_;
  std::string tmp_;
  std::FILE* f_ = nullptr;
};

// Test hook: the next temporary names take these suffixes, one per try,
// before random ones, so that a test can plant a file where a save looks.
void presetTempSuffixes(std::vector<std::string> suffixes);

// Closes every open TextOut, putting its file in place: for a normal
// program end (endProgram), never after a failure.
void closeAllFiles();

// One item in write form for item lists: "text" quoted.
std::string quoted(std::string_view text);

}  // namespace kx
