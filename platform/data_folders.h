#pragma once
// The player's data folders on XDG base directories.
#include <string>

namespace platform {

// Per-user application data: $XDG_DATA_HOME or ~/.local/share.
std::string UserDataRoot();
// All-users application data: the first writable folder of $XDG_DATA_DIRS
// (default /usr/local/share), or "" when none can be used.
std::string CommonDataRoot();
// The desktop from the XDG user directories ($XDG_CONFIG_HOME/user-dirs.dirs,
// XDG_DESKTOP_DIR), else ~/Desktop when it exists, else "".
std::string DesktopFolder();

// root + "/" + maker + "/" + game, creating the folders; "" when they cannot
// be created.
std::string ResolveDataFolder(const std::string& root, const std::string& maker, const std::string& game);

// True when a file can be created in the folder.
bool IsWritableFolder(const std::string& folder);

}  // namespace platform
