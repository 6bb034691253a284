/*
 * Finds the XDG folders for per-user, shared and desktop data from environment variables and the
 * user-dirs file, and creates a per-game folder under a chosen root. Unset and empty variables
 * count as absent. The finders return an empty string when no folder fits.
 */
#include "platform/data_folders.h"

#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "platform/files.h"

namespace platform {
namespace {

std::string Home() {
  const char* h = getenv("HOME");
  // An empty HOME is treated like an unset one.
  return h && *h ? h : "";
}

std::string Env(const char* name) {
  const char* v = getenv(name);
  return v && *v ? v : "";
}

}  // namespace

std::string UserDataRoot() {
  std::string xdg = Env("XDG_DATA_HOME");
  // A relative XDG_DATA_HOME is ignored in favour of the home fallback.
  if (!xdg.empty() && xdg[0] == '/') return xdg;
  std::string home = Home();
  return home.empty() ? std::string() : home + "/.local/share";
}

bool IsWritableFolder(const std::string& folder) { return !folder.empty() && access(folder.c_str(), W_OK | X_OK) == 0; }

std::string CommonDataRoot() {
  std::string dirs = Env("XDG_DATA_DIRS");
  if (dirs.empty()) dirs = "/usr/local/share:/usr/share";
  size_t start = 0;
  // Using <= also visits a trailing empty entry: "/a::/b" yields "/a", "", "/b", and empty or
  // relative entries are skipped.
  while (start <= dirs.size()) {
    size_t colon = dirs.find(':', start);
    std::string dir = dirs.substr(start, colon == std::string::npos ? std::string::npos : colon - start);
    if (!dir.empty() && dir[0] == '/' && IsWritableFolder(dir)) return dir;
    if (colon == std::string::npos) break;
    start = colon + 1;
  }
  return std::string();
}

std::string DesktopFolder() {
  std::string home = Home();
  std::string config = Env("XDG_CONFIG_HOME");
  if (config.empty() && !home.empty()) config = home + "/.config";
  // A missing file leaves the stream failed, so the loop is skipped and the fallback is tried.
  std::ifstream in(config + "/user-dirs.dirs");
  std::string line;
  while (std::getline(in, line)) {
    const std::string key = "XDG_DESKTOP_DIR=";
    if (line.compare(0, key.size(), key) != 0) continue;
    std::string value = line.substr(key.size());
    // Values are usually quoted, as in "$HOME/Desktop"; the quotes are stripped first.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);
    // Only a leading $HOME is expanded; any other variable leaves a value that fails the
    // absolute-path test.
    if (value.compare(0, 5, "$HOME") == 0) value = home + value.substr(5);
    if (!value.empty() && value[0] == '/' && IsDirectory(value)) return value;
  }
  if (!home.empty() && IsDirectory(home + "/Desktop")) return home + "/Desktop";
  return std::string();
}

std::string ResolveDataFolder(const std::string& root, const std::string& maker, const std::string& game) {
  if (root.empty()) return std::string();
  std::string makerFolder = root + "/" + maker;
  std::string folder = makerFolder + "/" + game;
  // On failure the caller gets "" rather than a path that does not exist.
  if (!MakeDirectories(folder)) return std::string();
  return folder;
}

}  // namespace platform
