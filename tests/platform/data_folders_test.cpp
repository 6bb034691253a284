/*
 * Tests the Linux data-folder lookups: the user data root from XDG_DATA_HOME or HOME, creating an
 * application's folder under it, and finding the desktop through user-dirs.dirs or ~/Desktop.
 * EnvGuard sets an environment variable for the length of a test and then restores or unsets it.
 * TempRoot gives each test process its own scratch directory.
 */
#include "platform/data_folders.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "platform/files.h"

namespace {

class EnvGuard {
 public:
  // Records whether the variable existed and its old value before overwriting it.
  EnvGuard(const char* name, const std::string& value) : name_(name) {
    const char* old = getenv(name);
    had_ = old != nullptr;
    if (had_) old_ = old;
    setenv(name, value.c_str(), 1);
  }
  ~EnvGuard() {
    // A variable that did not exist before is removed, not set to an empty string.
    if (had_) setenv(name_, old_.c_str(), 1);
    else unsetenv(name_);
  }

 private:
  const char* name_;
  bool had_;
  std::string old_;
};

std::string TempRoot() {
  const char* t = getenv("LK_TEST_TMP");
  // The process id keeps concurrent test runs from sharing folders; LK_TEST_TMP overrides /tmp as
  // the base.
  std::string root = std::string(t ? t : "/tmp") + "/folders_" + std::to_string(getpid());
  platform::MakeDirectories(root);
  return root;
}

TEST(DataFolders, UserFolderFollowsXdgDataHomeAndIsCreated) {
  std::string root = TempRoot();
  EnvGuard data("XDG_DATA_HOME", root + "/data");
  EXPECT_EQ(platform::UserDataRoot(), root + "/data");
  // ResolveDataFolder appends both names to the root and creates the folder, returning its path.
  std::string folder = platform::ResolveDataFolder(platform::UserDataRoot(), "Quillmark", "brambly");
  EXPECT_EQ(folder, root + "/data/Quillmark/brambly");
  EXPECT_TRUE(platform::IsDirectory(folder));
  EXPECT_TRUE(platform::IsWritableFolder(folder));
}

TEST(DataFolders, RelativeXdgDataHomeIsIgnored) {
  EnvGuard data("XDG_DATA_HOME", "relative/path");
  EnvGuard home("HOME", "/home/someone");
  // Only absolute XDG_DATA_HOME values count; otherwise HOME/.local/share is used.
  EXPECT_EQ(platform::UserDataRoot(), "/home/someone/.local/share");
}

TEST(DataFolders, DesktopComesFromUserDirsThenFallsBack) {
  std::string root = TempRoot();
  EnvGuard home("HOME", root);
  EnvGuard config("XDG_CONFIG_HOME", root + "/config");
  platform::MakeDirectories(root + "/config");
  platform::MakeDirectories(root + "/Schreibtisch");
  {
    std::ofstream dirs(root + "/config/user-dirs.dirs");
    // $HOME in the value is expanded to the HOME variable set above.
    dirs << "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n";
  }
  EXPECT_EQ(platform::DesktopFolder(), root + "/Schreibtisch");
  unlink((root + "/config/user-dirs.dirs").c_str());
  // Without user-dirs.dirs and without ~/Desktop, the result is empty.
  EXPECT_EQ(platform::DesktopFolder(), "");  // no ~/Desktop either: the caller falls back
  platform::MakeDirectories(root + "/Desktop");
  EXPECT_EQ(platform::DesktopFolder(), root + "/Desktop");
}

TEST(DataFolders, UncreatableFolderGivesEmpty) {
  if (geteuid() == 0) GTEST_SKIP() << "root can write anywhere";
  std::string root = TempRoot() + "/locked";
  platform::MakeDirectories(root);
  // Mode 0500 forbids creating entries inside, so ResolveDataFolder cannot make its subfolders and
  // returns "".
  chmod(root.c_str(), 0500);
  EXPECT_EQ(platform::ResolveDataFolder(root, "Quillmark", "brambly"), "");
  // Write permission is restored so that the directory can be removed later.
  chmod(root.c_str(), 0700);
}

}  // namespace
