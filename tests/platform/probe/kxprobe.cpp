// A small program on the console for the end-to-end tests of the console
// runtime. The first word of its command tail picks what it does; as a
// child of itself it leaves marks for its parent to read back.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/console/console_runtime.h"
#include "platform/console_state.h"
#include "platform/files.h"
#include "platform/platform.h"

namespace {

std::string firstWord(const std::string& s) { return s.substr(0, s.find(' ')); }

void out(const std::string& line) {
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

// Child: shows how it was started, leaves character 250 at row 10, column 1
// and attribute 12 at pixel (100, 200), lets five frames pass.
void child(int argc) {
  out("child argc=" + std::to_string(argc) + " tail=[" + kx::commandTail() + "] top=" +
      std::to_string(kx::isTopLevel()));
  kx::locate(10, 1);
  kx::print("\xFA");
  kx::pset(100, 200, 12);
  kx::waitFrames(5);
  kx::endProgram();
}

void parent() {
  kx::screen(0, 0);
  kx::cls();
  kx::print("PARENT");
  int status = kx::runChild("KXPROBE.EXE child @  3");
  out("mark=" + std::to_string(kx::screenChar(10, 1)) +
      " pixel=" + std::to_string(kx::point(100, 200)) + " status=" + std::to_string(status) +
      " frames=" + std::to_string(kx::frameCount()) + " top=" + std::to_string(kx::isTopLevel()));
  out("fail status=" + std::to_string(kx::runChild("kxprobe fail")));
  kx::runChild("NOSUCH.EXE 1 2");
  out("not reached");
}

// Echoes a line, then every key as its codes and the shift byte, until the
// run is closed.
void keys() {
  kx::screen(0, 0);
  kx::print("READY");
  kx::locate(2, 1);
  std::string line = kx::lineInput();
  kx::locate(3, 1);
  kx::print("LINE[" + line + "]");
  int row = 4;
  while (!kx::closeRequested()) {
    std::string k = kx::inkey();
    if (k.empty()) {
      kx::locate(25, 1);
      kx::print("SHIFT " + std::to_string(kx::shiftState()) + "  ");
      kx::waitFrame();
      continue;
    }
    std::string codes = "K";
    for (char c : k) codes += " " + std::to_string(uint8_t(c));
    kx::locate(row, 1);
    kx::print(codes);
    if (row < 20) ++row;
  }
  kx::locate(22, 1);
  kx::print("CLOSED " + kx::timeText() + " " + kx::dateText());
  kx::endProgram();
}

// Ends with a save still open: the normal end must put it in place.
void save() {
  kx::TextOut out("SAVED.TXT");
  out.writeLine("kept");
  kx::endProgram();
}

void idle() {
  kx::print("WAITING");
  while (!kx::closeRequested()) kx::waitFrame();
  kx::endProgram();
}

void sound() {
  kx::tone(38, 0.4f);
  kx::waitFrame();
  kx::tone(200, 1);
  kx::beep();
  kx::fmWrite(0xB0, 0x31);
  kx::waitFrames(2);
  kx::runChild("kxprobe childsound");
  kx::waitFrame();
  kx::tone(600, 2.75f);
  kx::endProgram();
}

// One held FM note: a plain sine carrier (modulator silenced), F-number 408 in
// block 4, which the chip plays at 408 * 49716 / 2^16 = 309.5 Hz.
void fmNote() {
  const int regs[][2] = {{0x01, 0x20}, {0x20, 0x21}, {0x40, 0x3F}, {0x60, 0xF0}, {0x80, 0x0F},
                         {0x23, 0x21}, {0x43, 0x00}, {0x63, 0xF0}, {0x83, 0x0F}, {0xC0, 0x01},
                         {0xA0, 0x98}, {0xB0, 0x31}};
  for (const auto& r : regs) kx::fmWrite(r[0], r[1]);
  kx::waitFrames(35);
  kx::fmWrite(0xB0, 0x11);
  kx::endProgram();
}

void childSound() {
  kx::waitFrame();
  kx::fmWrite(0x20, 1);
  kx::endProgram();
}

// How this program holds the console: its descriptor's target and mode.
void state(bool recurse) {
  int fd = kx::rt::consoleFd();
  char link[512] = {};
  std::string self = "/proc/self/fd/" + std::to_string(fd);
  ssize_t n = readlink(self.c_str(), link, sizeof link - 1);
  struct stat st {};
  fstat(fd, &st);
  char mode[8];
  std::snprintf(mode, sizeof mode, "%03o", unsigned(st.st_mode & 0777));
  out(std::string(recurse ? "parent" : "child") + " fd=" + std::to_string(fd) + " target=" +
      std::string(link, n > 0 ? size_t(n) : 0) + " mode=" + mode + " size=" +
      std::to_string(st.st_size));
  if (recurse) kx::runChild("kxprobe childstate");
  kx::endProgram();
}

// Four coloured quarters and a line of text, shown until the run closes.
void draw() {
  kx::screen(0, 0);
  kx::palette(14, 62);
  kx::fillBox(0, 0, 319, 174, 4);
  kx::fillBox(320, 0, 639, 174, 2);
  kx::fillBox(0, 175, 319, 349, 1);
  kx::fillBox(320, 175, 639, 349, 14);
  kx::locate(13, 35);
  kx::print("WINDOW");
  while (!kx::closeRequested()) kx::waitFrame();
  kx::endProgram();
}

// Edges everywhere: stripes of every width in all 16 attributes across,
// bands down, and text, shown until the run closes.
void pattern() {
  kx::screen(0, 0);
  kx::palette(14, 62);
  for (int y = 0; y < kx::kScreenH; ++y)
    for (int x = 0; x < kx::kScreenW; ++x) kx::pset(float(x), float(y), (x / (1 + y / 44) + y / 3) % 16);
  kx::color(15);
  kx::locate(13, 35);
  kx::print("PATTERN");
  while (!kx::closeRequested()) kx::waitFrame();
  kx::endProgram();
}

// A child that stops answering: it sets the close flag itself, as the
// window's close button does, and then neither polls nor ends, whatever
// signal it gets short of SIGKILL.
void hang() {
  out("hanging");
  kx::rt::storeShared(kx::con().closeRequested, 1);
  for (;;) pause();
}

// Runs the hanging child and tells how it came back, and how soon.
void hangChild() {
  int64_t start = kx::rt::monotonicNs();
  int status = kx::runChild("kxprobe hang");
  double seconds = double(kx::rt::monotonicNs() - start) / 1e9;
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.2f", seconds);
  out("child status=" + std::to_string(status) + " seconds=" + buf);
  kx::endProgram();
}

// A run that is closing, as the end of a key script closes it: no child is
// started, but the one its exit needs, and that one stuck is ended on time.
void afterClose() {
  kx::rt::storeShared(kx::con().closeRequested, 1);
  out("refused status=" + std::to_string(kx::runChild("kxprobe child @ 1")));
  out("exit child status=" + std::to_string(kx::runExitChild("kxprobe hang")));
  kx::endProgram();
}

// Draws on page 0 while page 1 is shown, as the scene loader does, and
// fails there.
void hiddenFail() {
  kx::screen(0, 1);
  kx::palette(15, 1);
  kx::color(2);
  kx::locate(5, 3);
  kx::print("HIDDEN");
  kx::runtimeError(53, "open MISSING.DAT");
}

}  // namespace

int main(int argc, char** argv) {
  kx::consoleStart(argc, argv);
  std::string mode = firstWord(kx::commandTail());
  if (mode == "child") child(argc);
  if (mode == "parent") parent();
  if (mode == "fail") kx::runtimeError(5, "PROBE");
  if (mode == "keys") keys();
  if (mode == "idle") idle();
  if (mode == "save") save();
  if (mode == "idlechild") {
    kx::print("PARENT");
    out("child status=" + std::to_string(kx::runChild("kxprobe idle")));
    kx::endProgram();
  }
  if (mode == "sound") sound();
  if (mode == "childsound") childSound();
  if (mode == "fm") fmNote();
  if (mode == "state") state(true);
  if (mode == "childstate") state(false);
  if (mode == "draw") draw();
  if (mode == "pattern") pattern();
  if (mode == "return") return 0;  // leaves main() without endProgram()
  if (mode == "hang") hang();
  if (mode == "hangchild") hangChild();
  if (mode == "afterclose") afterClose();
  if (mode == "hiddenfail") hiddenFail();
  std::fprintf(stderr, "kxprobe: unknown mode \"%s\"\n", mode.c_str());
  return 1;
}
