/*
 * Checks whether a path names a readable, or readable and writable, regular file, and resolves a
 * relative path against the real directory tree one component at a time. MatchPathIgnoringCase
 * grows `path` step by step. For each part it takes the exact name when that exists; otherwise it
 * takes the first entry of one directory scan that matches ignoring case. The anonymous helpers
 * wrap stat, path joining and that scan.
 */
#include "platform/file_access.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

bool IsRegular(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

std::string Join(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  if (dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

// One component of `dir` that equals `name` ignoring case; "" when none.
std::string FindEntryIgnoringCase(const std::string& dir, const std::string& name) {
  // An empty `dir` scans the current directory, matching how Join leaves the bare name.
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return std::string();
  std::string found;
  while (dirent* e = readdir(d)) {
    if (strcasecmp(e->d_name, name.c_str()) == 0) {
      found = e->d_name;
      break;
    }
  }
  closedir(d);
  return found;
}

}  // namespace

bool CanReadFile(const std::string& path) { return IsRegular(path) && access(path.c_str(), R_OK) == 0; }

bool CanReadWriteFile(const std::string& path) {
  return IsRegular(path) && access(path.c_str(), R_OK | W_OK) == 0;
}

std::string MatchPathIgnoringCase(const std::string& base, const std::string& relative) {
  std::string path = base;
  size_t pos = 0;
  if (base.empty() && !relative.empty() && relative[0] == '/') {
    path = "/";
    pos = 1;
  }
  // pos may reach one past the end, so a last part without a slash is still taken: for "a/b",
  // parts "a" then "b" are read, after which pos is 4 and the loop stops.
  while (pos <= relative.size()) {
    size_t slash = relative.find('/', pos);
    if (slash == std::string::npos) slash = relative.size();
    std::string part = relative.substr(pos, slash - pos);
    pos = slash + 1;
    // Doubled or trailing slashes give empty parts, and both those and "." leave the path
    // unchanged.
    if (part.empty() || part == ".") {
      if (slash == relative.size()) break;
      continue;
    }
    std::string exact = Join(path, part);
    // ".." is joined as it stands and never looked up by case.
    if (part == ".." || Exists(exact)) {
      path = exact;
    } else {
      std::string match = FindEntryIgnoringCase(path, part);
      if (match.empty()) return std::string();
      path = Join(path, match);
    }
  }
  return path;
}

}  // namespace platform
