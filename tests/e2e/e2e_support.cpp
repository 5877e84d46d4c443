/*
 * Gives each session a game folder with logging wrappers around the companions, runs programs
 * there headless on the virtual clock and reads back what they leave. The wrappers carry the
 * companions' names and the real programs lie in real/, so calls made by the game reach calls.log
 * while runTool goes past the log. The folder's files last from one play to the next, which lets a
 * second run go on from the settings of the first. Settings are read and written through
 * KXMENU.TMP, which is deleted afterwards so that the next run does not find it.
 */
#include "tests/e2e/e2e_support.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>

#include "platform/numform.h"
#include "tests/support/files.h"
#include "tests/support/handoff.h"
#include "tests/support/process.h"
#include "tests/support/snapshot.h"

namespace e2e {

namespace fs = std::filesystem;

namespace {

const char* const kCompanions[] = {"kxdetail", "kxhelp", "kxloader", "kxmenu"};

// Notes the command tail and whether KXMENU.TMP exists, then runs the real one.
std::string wrapper(const std::string& name) {
  // The test comes first because the companion may itself make or remove KXMENU.TMP. With exec the
  // companion takes the shell's place, so its exit status reaches the caller. An empty tail leaves
  // two blanks in the log, as in "kxdetail  tmp=no".
  return "if [ -f KXMENU.TMP ]; then t=yes; else t=no; fi\n"
         "echo \"" + name + " $* tmp=$t\" >> calls.log\n"
         "exec \"$(dirname \"$0\")/real/" + name + "\" \"$@\"\n";
}

}  // namespace

bool Snapshot::has(const std::string& text, int pageNo) const {
  // Rows are searched one by one, so a text that runs on into the next row is not found.
  for (const std::string& r : page[pageNo])
    if (r.find(text) != std::string::npos) return true;
  return false;
}

Session::Session(const std::string& tag) : folder_("e2e-" + tag, kxtest::distFiles()), dir_(folder_.dir()) {
  fs::create_directory(dir_ + "/real");
  fs::create_directory(dir_ + "/snaps");
  for (const char* c : kCompanions)
    if (exists(c)) folder_.wrapProgram(c, wrapper(c));
}

// Runs `exe` with `args` here on the headless console; exit status, -1 if
// it had to be stopped. Its stderr is kept for stderrText().
int Session::runHere(const std::string& exe, const std::vector<std::string>& args,
                     const std::map<std::string, std::string>& env) const {
  kxtest::Command c;
  c.exe = exe;
  c.args = args;
  c.dir = dir_;
  c.env = env;
  // Set after the caller's variables are copied, so these two win over them.
  c.env["KX_VIDEO"] = "none";
  c.env["KX_CLOCK"] = "virtual";
  c.timeLimitSeconds = 240;  // a safety net against a hung run, far beyond any normal one
  const kxtest::Outcome o = kxtest::run(c);
  stderr_ += o.stderrText;
  if (o.timedOut) ADD_FAILURE() << exe << " did not end";
  // A run ended by a signal also gives -1, but only a timeout records a failure here; for the rest
  // the caller must check the status.
  return o.timedOut || o.signal ? -1 : o.exitStatus;
}

int Session::play(const std::string& program, const std::string& script, int seed) {
  write("keys.txt", script);
  return runHere(path(program), {},
                 {{"KX_SEED", std::to_string(seed)}, {"KX_KEYS", path("keys.txt")},
                  {"KX_SNAPDIR", path("snaps")}, {"KX_SOUNDLOG", path("sound.log")}});
}

// The whole tail goes over as one argument, blanks included.
int Session::runTool(const std::string& program, const std::string& tail) const {
  return runHere(path("real/" + program), {tail}, {});
}

std::vector<std::string> Session::calls() const { return kxtest::lines(read("calls.log")); }
void Session::clearCalls() const { std::remove(path("calls.log").c_str()); }

Snapshot Session::snap(const std::string& name) const {
  Snapshot s;
  const kxtest::Snapshot read = kxtest::readSnapshot(path("snaps"), name);
  if (!read.ok) {
    // The test goes on after this failure, so both pages get 25 empty rows and row(1) to row(25)
    // still have something to return.
    ADD_FAILURE() << "no snapshot " << name;
    s.page[0].assign(25, "");
    s.page[1].assign(25, "");
    return s;
  }
  s.visible = read.visible;
  s.page[0] = read.rows[0];
  s.page[1] = read.rows[1];
  return s;
}

std::string Session::soundLog() const { return read("sound.log"); }
std::string Session::stderrText() const { return stderr_; }

std::vector<float> Session::savedSettings() const {
  // Removed first, so that a failed unpacking cannot pass off an older record as the saved one.
  std::remove(path("KXMENU.TMP").c_str());
  if (!exists("KXMENU.CFG")) return {};
  runTool("kxhelp", kxtest::unpackTail());
  std::string text = read("KXMENU.TMP");
  std::remove(path("KXMENU.TMP").c_str());
  std::vector<float> out;
  std::string item;
  // The added comma closes a last number that has no line end. Empty items are skipped, so
  // "21,4\r\n" gives just 21 and 4.
  for (char c : text + ",") {
    if (c == ',' || c == '\r' || c == '\n') {
      if (!item.empty()) out.push_back(kx::textToNum(item));
      item.clear();
    } else {
      item += c;
    }
  }
  return out;
}

// The fields in file order, as KXMENU.TMP.
std::string handOffText(const std::vector<float>& f) {
  HandOffRecord r;
  // Positions count from 1 and the vector from 0; at() throws when fewer than kHandOffFields
  // numbers are given.
  for (int pos = 1; pos <= kHandOffFields; ++pos) handOffField(r, pos) = f.at(size_t(pos) - 1);
  return kxtest::handOffText(r);
}

void Session::saveSettings(const std::vector<float>& fields) const {
  write("KXMENU.TMP", handOffText(fields));
  runTool("kxhelp", kxtest::packTail());
  std::remove(path("KXMENU.TMP").c_str());
}

std::vector<float> Session::shippedSettings() {
  std::vector<float> out;
  // The leading :: is needed: without it the name would find this member instead of the global
  // function.
  for (int pos = 1; pos <= kHandOffFields; ++pos) out.push_back(handOffField(::shippedSettings(), pos));
  return out;
}

void Session::replaceCompanion(const std::string& name, const std::string& body) const {
  folder_.writeScript(name, body);
}

void Session::removeCompanion(const std::string& name) const { folder_.remove(name); }

bool Session::exists(const std::string& name) const { return folder_.exists(name); }
std::string Session::read(const std::string& name) const { return folder_.read(name); }
void Session::write(const std::string& name, const std::string& text) const { folder_.write(name, text); }

std::vector<unsigned char> Session::pagePixels(const std::string& snapName, int page) const {
  // The pixel index is the attribute: the raw indices, not colours.
  kxtest::Pixels p = kxtest::readPixels(path("snaps"), snapName, page);
  if (!p.ok) ADD_FAILURE() << "cannot read page " << page << " of " << path("snaps/" + snapName);
  return p.px;
}

}  // namespace e2e
