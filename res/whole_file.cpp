/*
 * Resolves a virtual name to a real path, creates missing sub-folders inside the user or common
 * data folder, and hands the replacement to the platform layer. The start-up cleanup clears
 * leftover temporary files in those same two folders.
 */
#include "res/whole_file.h"

#include "platform/file_replace.h"
#include "platform/files.h"
#include "res/file_system.h"

namespace {

bool InsideFolder(const std::string& path, const std::string& folder) {
  // The folder must be followed by '/' and at least one more character, so "/data/userx/a" is not
  // inside "/data/user".
  return !folder.empty() && path.size() > folder.size() + 1 && path.compare(0, folder.size(), folder) == 0 &&
         path[folder.size()] == '/';
}

}  // namespace

bool ReplaceWholeFile(const std::string& name, const std::string& bytes, std::string& reason) {
  std::string location = Resolve(name, false);
  if (location.empty() || location[0] == '@' || location[0] == '&') {
    reason = "not a writable file name";
    return false;
  }
  for (const std::string* folder : {&UserDataFolder(), &CommonDataFolder()}) {
    if (!InsideFolder(location, *folder)) continue;
    size_t slash = location.rfind('/');
    // For "/data/user/saves/a.dat" this creates the folders up to "saves". A file directly in the
    // data folder needs none.
    if (slash > folder->size()) platform::MakeDirectories(location.substr(0, slash));
    break;
  }
  return platform::ReplaceFileContents(location, bytes.data(), bytes.size(), reason);
}

void RemoveAbandonedReplacements() {
  const std::string& user = UserDataFolder();
  const std::string& common = CommonDataFolder();
  if (!user.empty()) platform::RemoveAbandonedTemporaryFiles(user);
  // Skipped when both names are the same folder, so that folder is not scanned twice.
  if (!common.empty() && common != user) platform::RemoveAbandonedTemporaryFiles(common);
}
