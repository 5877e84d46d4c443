// How the window looked when the game last ended: its size, full screen or
// not, and the scaling. Kept in ${XDG_CONFIG_HOME:-~/.config}/kx-bowls/
// window.conf, beside the game's folder and never in it: the player's game
// files are the game's own. Internal to platform/.
#pragma once

#include <string>
#include <string_view>

#include "platform/linux/scaler.h"

namespace kx::rt {

constexpr int kWindowMinW = 320;
constexpr int kWindowMinH = 240;
constexpr int kWindowMaxSide = 16384;

struct WindowSettings {
  int width = 960;  // the windowed size, also while full screen
  int height = 720;
  bool fullScreen = false;
  ScaleMode scaling = ScaleMode::Sharp;
};

// The file's path; "" when neither XDG_CONFIG_HOME nor HOME gives a place.
std::string windowSettingsPath();
// Lines "name=value"; whatever is damaged, unknown or out of range keeps
// its default.
WindowSettings parseWindowSettings(std::string_view text);
std::string windowSettingsText(const WindowSettings& s);
// From the file; the defaults when it is missing or damaged. A file that is
// there but cannot be read gives the defaults too, and `unreadable` says
// which and why: it is the player's, and is never saved over.
WindowSettings loadWindowSettings(std::string& unreadable);
// Creates the folder when needed; false with the reason when it fails.
bool saveWindowSettings(const WindowSettings& s, std::string& why);

}  // namespace kx::rt
