// The window's remembered size, full screen and scaling: what the file may
// hold, and files that are damaged, planted or missing.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>

#include "console_harness.h"
#include "platform/linux/window_settings.h"

namespace kx::rt {
namespace {

TEST(WindowSettings, DamagedOrOddLinesKeepTheDefaults) {
  struct Case {
    const char* text;
    int width, height;
    bool full;
    ScaleMode scaling;
  } cases[] = {
      {"", 960, 720, false, ScaleMode::Sharp},
      {"width=1280\nheight=960\nfullscreen=1\nscaling=nearest\n", 1280, 960, true, ScaleMode::Nearest},
      {"width=1280\r\nheight=960\r\nfullscreen=1\r\n", 1280, 960, true, ScaleMode::Sharp},
      {"  width = 1000 \n\theight=600\n# comment=1\n", 1000, 600, false, ScaleMode::Sharp},
      {"width=1280\n", 960, 720, false, ScaleMode::Sharp},             // half a size
      {"width=99999999999999\nheight=960\n", 960, 720, false, ScaleMode::Sharp},
      {"width=-1280\nheight=960\n", 960, 720, false, ScaleMode::Sharp},
      {"width=12x0\nheight=960\n", 960, 720, false, ScaleMode::Sharp},
      {"width=100\nheight=100\n", 960, 720, false, ScaleMode::Sharp},  // below the least
      {"width=16385\nheight=800\n", 960, 720, false, ScaleMode::Sharp},
      {"fullscreen=2\nscaling=blurry\n", 960, 720, false, ScaleMode::Sharp},
      {"\x01\xff\xfe=\x80\n=\n==\nwidth\nheight=\n", 960, 720, false, ScaleMode::Sharp},
      {"width=800\nheight=600\nwidth=junk\n", 960, 720, false, ScaleMode::Sharp},  // the last word counts
  };
  for (const Case& c : cases) {
    WindowSettings s = parseWindowSettings(c.text);
    EXPECT_EQ(s.width, c.width) << c.text;
    EXPECT_EQ(s.height, c.height) << c.text;
    EXPECT_EQ(s.fullScreen, c.full) << c.text;
    EXPECT_EQ(s.scaling, c.scaling) << c.text;
  }
}

struct ConfigHome {
  kxtest::TempDir dir;
  std::string saved;
  bool had = false;
  ConfigHome() {
    if (const char* v = std::getenv("XDG_CONFIG_HOME")) saved = v, had = true;
    setenv("XDG_CONFIG_HOME", dir.path.c_str(), 1);
  }
  ~ConfigHome() {
    if (had) setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else unsetenv("XDG_CONFIG_HOME");
  }
  std::string file() const { return dir / "kx-bowls/window.conf"; }
};

TEST(WindowSettings, SavedSettingsComeBackInTheXdgConfigFolder) {
  ConfigHome home;
  EXPECT_EQ(windowSettingsPath(), home.file());
  WindowSettings s;
  s.width = 1366;
  s.height = 700;
  s.fullScreen = true;
  s.scaling = ScaleMode::Nearest;
  std::string why;
  ASSERT_TRUE(saveWindowSettings(s, why)) << why;
  std::string unreadable;
  WindowSettings back = loadWindowSettings(unreadable);
  EXPECT_EQ(unreadable, "");
  EXPECT_EQ(back.width, 1366);
  EXPECT_EQ(back.height, 700);
  EXPECT_TRUE(back.fullScreen);
  EXPECT_EQ(back.scaling, ScaleMode::Nearest);
  // The folder is made private, as the XDG folders are.
  struct stat st {};
  ASSERT_EQ(stat((home.dir / "kx-bowls").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(WindowSettings, PlantedOrHugeFilesAreIgnoredWithoutHanging) {
  ConfigHome home;
  mkdir((home.dir / "kx-bowls").c_str(), 0700);
  // A FIFO must not block the start; a folder, nothing to read. Either is
  // there, so it is said and never saved over.
  std::string unreadable;
  ASSERT_EQ(mkfifo(home.file().c_str(), 0600), 0);
  EXPECT_EQ(loadWindowSettings(unreadable).width, 960);
  EXPECT_EQ(unreadable, home.file() + " cannot be read: not a regular file");
  std::remove(home.file().c_str());
  ASSERT_EQ(mkdir(home.file().c_str(), 0700), 0);
  EXPECT_EQ(loadWindowSettings(unreadable).width, 960);
  EXPECT_NE(unreadable, "");
  rmdir(home.file().c_str());
  // A huge file is no file of ours: the defaults, and nothing read of it.
  std::string big(1 << 20, '#');
  kxtest::writeFile(home.file(), "width=1000\nheight=800\n" + big);
  EXPECT_EQ(loadWindowSettings(unreadable).height, 720);
  EXPECT_EQ(unreadable, "");
  // A save that cannot make its folder says why.
  std::remove(home.file().c_str());
  rmdir((home.dir / "kx-bowls").c_str());
  kxtest::writeFile(home.dir / "kx-bowls", "a file where the folder goes");
  std::string why;
  EXPECT_FALSE(saveWindowSettings(WindowSettings{}, why));
  EXPECT_NE(why.find("kx-bowls"), std::string::npos) << why;
}

// Names planted in the folder before the save: a link where the file goes
// and links at the temporary names an earlier save used. None is written
// through; the saved file replaces the link, and what it named is unchanged.
TEST(WindowSettings, ASaveNeverWritesThroughPlantedNames) {
  ConfigHome home;
  kxtest::TempDir outside;
  const std::string victim = outside / "victim";
  kxtest::writeFile(victim, "untouched");
  mkdir((home.dir / "kx-bowls").c_str(), 0700);
  ASSERT_EQ(symlink(victim.c_str(), (home.file() + ".tmp" + std::to_string(getpid())).c_str()), 0);
  ASSERT_EQ(symlink(victim.c_str(), home.file().c_str()), 0);
  WindowSettings s;
  s.width = 1000;
  s.height = 700;
  std::string why;
  ASSERT_TRUE(saveWindowSettings(s, why)) << why;
  EXPECT_EQ(kxtest::readFile(victim), "untouched");
  struct stat st {};
  ASSERT_EQ(lstat(home.file().c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(kxtest::readFile(home.file()), windowSettingsText(s));
}

// A window.conf the player cannot read is there all the same: it is said,
// by name and why, and the defaults are used.
TEST(WindowSettings, AFileThatCannotBeReadIsSaidNotTakenForMissing) {
  if (geteuid() == 0) GTEST_SKIP() << "root reads every file";
  ConfigHome home;
  mkdir((home.dir / "kx-bowls").c_str(), 0700);
  kxtest::writeFile(home.file(), "width=1000\nheight=800\n");
  ASSERT_EQ(chmod(home.file().c_str(), 0), 0);
  std::string unreadable;
  EXPECT_EQ(loadWindowSettings(unreadable).width, 960);
  EXPECT_EQ(unreadable, home.file() + " cannot be read: permission denied");
}

TEST(WindowSettings, RelativeConfigHomeFallsBackToHome) {
  ConfigHome home;
  setenv("XDG_CONFIG_HOME", "relative/place", 1);
  const char* h = std::getenv("HOME");
  if (!h || h[0] != '/') GTEST_SKIP() << "no HOME";
  EXPECT_EQ(windowSettingsPath(), std::string(h) + "/.config/kx-bowls/window.conf");
}

}  // namespace
}  // namespace kx::rt
