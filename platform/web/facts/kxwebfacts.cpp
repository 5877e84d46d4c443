// kxwebfacts: writes kx-facts.js, the ES module the page takes the console's
// facts from: the screen's size, the key queue, the programs, the keys'
// bytes, the shift-state bits, where the text cells lie, the sound event
// kinds and the EGA colours.
// Every value comes from the compiler, out of the headers the programs are
// built with, so the page cannot drift from them.
//
//   kxwebfacts OUT.js
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "contract/contract.h"
#include "platform/console/console_runtime.h"
#include "platform/console_state.h"
#include "platform/files.h"
#include "platform/keys.h"
#include "platform/linux/mixer.h"
#include "platform/platform.h"

namespace {

struct NamedKey {
  const char* name;
  std::string_view bytes;
};

// Every key keys.h names, under its name there.
const NamedKey kKeys[] = {
    {"Esc", kx::key::Esc},   {"Enter", kx::key::Enter}, {"Tab", kx::key::Tab},
    {"Backspace", kx::key::Backspace}, {"Space", kx::key::Space},
    {"Home", kx::key::Home}, {"Up", kx::key::Up},       {"PgUp", kx::key::PgUp},
    {"Left", kx::key::Left}, {"Right", kx::key::Right}, {"End", kx::key::End},
    {"Down", kx::key::Down}, {"PgDn", kx::key::PgDn},   {"Ins", kx::key::Ins},
    {"Del", kx::key::Del},
};

struct NamedBit {
  const char* name;
  int bit;
};

const NamedBit kShiftBits[] = {
    {"Right", kx::shift::Right},       {"Left", kx::shift::Left},
    {"Ctrl", kx::shift::Ctrl},         {"Alt", kx::shift::Alt},
    {"ScrollLock", kx::shift::ScrollLock}, {"NumLock", kx::shift::NumLock},
    {"CapsLock", kx::shift::CapsLock}, {"Insert", kx::shift::Insert},
};

std::string number(long v) { return std::to_string(v); }

std::string bytesOf(std::string_view key) {
  std::string s = "[";
  for (size_t i = 0; i < key.size(); ++i) s += (i ? ", " : "") + number(static_cast<unsigned char>(key[i]));
  return s + "]";
}

std::string hex6(uint32_t v) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "0x%06x", unsigned(v));
  return buf;
}

std::string keysTable() {
  std::string s = "export const KEYS = Object.freeze({\n";
  for (const NamedKey& k : kKeys) s += "  " + std::string(k.name) + ": " + bytesOf(k.bytes) + ",\n";
  for (int n = 1; n <= 12; ++n) s += "  F" + number(n) + ": " + bytesOf(kx::key::function(n)) + ",\n";
  return s + "});\n";
}

std::string shiftTable() {
  std::string s = "export const SHIFT = Object.freeze({\n";
  for (const NamedBit& b : kShiftBits) s += "  " + std::string(b.name) + ": " + number(b.bit) + ",\n";
  return s + "});\n";
}

std::string programList() {
  std::string s = "export const PROGRAMS = Object.freeze([";
  bool first = true;
  for (const char* p : kPrograms) {
    s += std::string(first ? "" : ", ") + "'" + p + "'";
    first = false;
  }
  return s + "]);\n";
}

std::string soundKinds() {
  using kx::SoundKind;
  return "export const SOUND = Object.freeze({ Tone: " + number(long(SoundKind::Tone)) +
         ", Beep: " + number(long(SoundKind::Beep)) + ", Fm: " + number(long(SoundKind::Fm)) + " });\n";
}

// A value that reads back as the same double, or as the same float
// through Math.fround.
std::string exact(double v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.17g", v);
  return buf;
}
std::string exact(float v) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.9g", double(v));
  return buf;
}

std::string speakerFacts() {
  using namespace kx::rt::speaker;
  return "export const SPEAKER = Object.freeze({ ticksPerSecond: " + exact(kTicksPerSecond) +
         ", beepHz: " + exact(kBeepHz) + ", beepTicks: " + exact(kBeepTicks) +
         ", toneQueue: " + number(kToneQueue) + ", toneLevel: " + exact(kToneLevel) + " });\n";
}

std::string egaTable() {
  std::string s = "export const EGA_RGB = Object.freeze([";
  for (int c = 0; c < 64; ++c) s += std::string(c % 8 ? " " : "\n  ") + hex6(kx::rt::egaRgb(c)) + ",";
  return s + "\n]);\n";
}

// Where the text cells lie in a program's console state, for the page's
// reading of the screen's text (as the key script's waitfor reads it). No
// pointer or 64-bit field comes before them, so the offsets are the same in
// the 32-bit modules.
std::string textTable() {
  return "export const TEXT = Object.freeze({ pages: " + number(kx::kPages) + ", rows: " + number(kx::kTextRows) +
         ", cols: " + number(kx::kTextCols) + ", cells: " + number(long(offsetof(kx::ConsoleState, cells))) +
         ", visiblePage: " + number(long(offsetof(kx::ConsoleState, visiblePage))) + " });\n";
}

std::string module() {
  return "// The console's facts for the page, written by kxwebfacts from the C++\n"
         "// headers at build time: do not edit.\n\n"
         "// The screen in pixels, and the bytes the key queue holds.\n"
         "export const SCREEN_W = " + number(kx::kScreenW) + ";\n"
         "export const SCREEN_H = " + number(kx::kScreenH) + ";\n"
         "export const KEY_QUEUE = " + number(kx::kKeyQueueSize) + ";\n\n"
         "// The programs the page can run.\n" + programList() + "\n"
         "// The bytes inkey() gives for each named key: one character, or 0 and\n"
         "// the key's scan code.\n" + keysTable() + "\n"
         "// The bits of the shift-state byte.\n" + shiftTable() + "\n"
         "// The text cells of the console state: their offsets in it.\n" + textTable() + "\n"
         "// The kinds of sound event the programs send the mixer.\n" + soundKinds() + "\n"
         "// The speaker as the mixers play it (floats where they are floats).\n" + speakerFacts() + "\n"
         "// EGA colour 0..63 as 0xRRGGBB.\n" + egaTable();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: kxwebfacts OUT.js\n");
    return 2;
  }
  if (!kx::saveFile(argv[1], module(), false)) {
    std::fprintf(stderr, "kxwebfacts: %s could not be written\n", argv[1]);
    return 1;
  }
  return 0;
}
