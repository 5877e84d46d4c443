/*
 * Finds, reads and writes the small text file that carries the window's size, full screen and
 * scaling from one run to the next. Loading builds the path, reads the bytes and parses them line
 * by line over a set of defaults. Saving makes the folders, then hands the same text form to
 * saveFile. The parser and the writer must agree on the value names.
 */
#include "platform/linux/window_settings.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/console/console_runtime.h"
#include "platform/files.h"

namespace kx::rt {
namespace {

constexpr size_t kMaxFileBytes = 4096;

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

// A plain decimal number in [low, high]; -1 otherwise.
int number(std::string_view s, int low, int high) {
  // Six digits at most keep v well within an int: the largest is 999999. A sign or an inner blank
  // fails the digit test, so "-5" gives -1, while "0960" reads as 960.
  if (s.empty() || s.size() > 6) return -1;
  int v = 0;
  for (char c : s) {
    if (c < '0' || c > '9') return -1;
    v = v * 10 + (c - '0');
  }
  return v >= low && v <= high ? v : -1;
}

// XDG: a relative XDG_CONFIG_HOME is to be ignored.
std::string configHome() {
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg && xdg[0] == '/') return xdg;
  const char* home = std::getenv("HOME");
  if (home && home[0] == '/') return std::string(home) + "/.config";
  return {};
}


}  // namespace

std::string windowSettingsPath() {
  std::string home = configHome();
  return home.empty() ? home : home + "/kx-bowls/window.conf";
}

WindowSettings parseWindowSettings(std::string_view text) {
  WindowSettings s;
  int width = -1, height = -1;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view line = trim(text.substr(0, end));
    // On a last line without a newline `end` is npos. The whole text is dropped then, since npos +
    // 1 would wrap to 0, remove nothing and keep the loop running for ever.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    size_t eq = line.find('=');
    if (line.empty() || line[0] == '#' || eq == std::string_view::npos) continue;
    std::string_view name = trim(line.substr(0, eq));
    std::string_view value = trim(line.substr(eq + 1));
    // A later line of the same name wins, even a bad one: "width=800" and then "width=9" leaves
    // -1, and the size stays 960 x 720.
    if (name == "width") width = number(value, kWindowMinW, kWindowMaxSide);
    if (name == "height") height = number(value, kWindowMinH, kWindowMaxSide);
    if (name == "fullscreen" && (value == "0" || value == "1")) s.fullScreen = value == "1";
    if (name == "scaling" && value == "sharp") s.scaling = ScaleMode::Sharp;
    if (name == "scaling" && value == "nearest") s.scaling = ScaleMode::Nearest;
  }
  // A size is taken whole or not at all.
  if (width > 0 && height > 0) {
    s.width = width;
    s.height = height;
  }
  return s;
}

std::string windowSettingsText(const WindowSettings& s) {
  return "# The game's window as it was last left; delete this file for the defaults.\n"
         "width=" + std::to_string(s.width) + "\nheight=" + std::to_string(s.height) +
         "\nfullscreen=" + (s.fullScreen ? "1" : "0") +
         "\nscaling=" + (s.scaling == ScaleMode::Nearest ? "nearest" : "sharp") + "\n";
}

WindowSettings loadWindowSettings(std::string& unreadable) {
  unreadable.clear();
  std::string path = windowSettingsPath();
  std::vector<uint8_t> bytes;
  if (path.empty()) return {};
  if (!readBytes(path, bytes)) {
    // An empty reason leaves `unreadable` empty: the caller gets the defaults with nothing to
    // report.
    const std::string why = readFailure(path);
    if (!why.empty()) unreadable = path + " cannot be read: " + why;
    return {};
  }
  // Larger is no file of ours: damaged, and so the defaults.
  if (bytes.size() > kMaxFileBytes) return {};
  return parseWindowSettings(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

bool saveWindowSettings(const WindowSettings& s, std::string& why) {
  std::string path = windowSettingsPath();
  if (path.empty()) {
    why = "neither XDG_CONFIG_HOME nor HOME names a folder";
    return false;
  }
  std::string folder = path.substr(0, path.rfind('/'));
  std::string parent = folder.substr(0, folder.rfind('/'));
  // The parent comes first, as the folder is made inside it: ~/.config, then ~/.config/kx-bowls.
  for (const std::string& f : {parent, folder}) {
    if (!makeFolder(f)) {
      why = f + ": " + std::strerror(errno);
      return false;
    }
  }
  if (!saveFile(path, windowSettingsText(s))) {
    why = path + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace kx::rt
