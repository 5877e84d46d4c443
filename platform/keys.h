// The keys as inkey() returns them, named once for every program and for
// the key script. An ordinary key is its one character; a cursor, editing
// or function key is character 0 followed by the PC keyboard's scan code
// for it (Up is scan code 72, the letter "H"). Compare a key read from the
// keyboard with these, never with the bytes.
#pragma once

#include <string>
#include <string_view>

namespace kx::key {

// An extended key from its scan code: character 0, then the code.
inline std::string ext(int scan) { return std::string(1, '\0') + static_cast<char>(scan); }

inline constexpr std::string_view Esc = "\x1b";
inline constexpr std::string_view Enter = "\r";
inline constexpr std::string_view Tab = "\t";
inline constexpr std::string_view Backspace = "\b";
inline constexpr std::string_view Space = " ";

// Cursor and editing keys (scan codes 71..83).
inline constexpr std::string_view Home{"\0\x47", 2};
inline constexpr std::string_view Up{"\0\x48", 2};
inline constexpr std::string_view PgUp{"\0\x49", 2};
inline constexpr std::string_view Left{"\0\x4b", 2};
inline constexpr std::string_view Right{"\0\x4d", 2};
inline constexpr std::string_view End{"\0\x4f", 2};
inline constexpr std::string_view Down{"\0\x50", 2};
inline constexpr std::string_view PgDn{"\0\x51", 2};
inline constexpr std::string_view Ins{"\0\x52", 2};
inline constexpr std::string_view Del{"\0\x53", 2};

// Function keys: F1..F10 are scan codes 59..68; F11 and F12 came later and
// sit at 133 and 134.
inline constexpr std::string_view F1{"\0\x3b", 2};
inline constexpr std::string_view F2{"\0\x3c", 2};
inline constexpr std::string_view F3{"\0\x3d", 2};
inline constexpr std::string_view F4{"\0\x3e", 2};
inline constexpr std::string_view F5{"\0\x3f", 2};
inline constexpr std::string_view F6{"\0\x40", 2};
inline constexpr std::string_view F7{"\0\x41", 2};
inline constexpr std::string_view F8{"\0\x42", 2};
inline constexpr std::string_view F9{"\0\x43", 2};
inline constexpr std::string_view F10{"\0\x44", 2};
inline constexpr std::string_view F11{"\0\x85", 2};
inline constexpr std::string_view F12{"\0\x86", 2};

// Function key n, 1..12.
constexpr std::string_view function(int n) {
  constexpr std::string_view keys[] = {F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12};
  return keys[n - 1];
}

// True for every extended key: character 0 and a scan code.
inline bool isExtended(std::string_view key) { return key.size() == 2 && key[0] == '\0'; }

}  // namespace kx::key

// The bits of the shift-state byte (shiftState()), as the PC keeps them.
namespace kx::shift {

inline constexpr int Right = 1;  // right Shift held
inline constexpr int Left = 2;   // left Shift held
inline constexpr int Ctrl = 4;
inline constexpr int Alt = 8;
inline constexpr int ScrollLock = 16;
inline constexpr int NumLock = 32;
inline constexpr int CapsLock = 64;
inline constexpr int Insert = 128;  // insert mode, toggled by Ins

}  // namespace kx::shift
