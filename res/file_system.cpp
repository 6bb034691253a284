/*
 * Keeps the process-wide index from normalized virtual name to location, the mapped archives and
 * the three data-folder roots in one never-freed state object. RegisterFileRoots must run before
 * BuildFileIndex, which reads the user and common roots. AddDirectory fills the index from disk
 * and mounts top-level archives first, and AddMemoryFile adds memory blocks. Every writer assigns
 * by key, so the last entry for a name wins. Resolve answers from the index before trying raw
 * paths, data-folder roots and a leading "assets/".
 */
#include "res/file_system.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <map>
#include <vector>

#include "app/log.h"
#include "app/settings.h"
#include "platform/file_access.h"
#include "platform/files.h"
#include "platform/mapped_file.h"
#include "res/archive.h"
#include "res/system_cursor.h"

namespace {

struct ArchiveSlot {
  std::string name;  // the name it was mounted with
  std::shared_ptr<const platform::MappedFile> mapping;
};

struct FileSystemState {
  std::map<std::string, std::string> index;
  std::vector<ArchiveSlot> archives;
  std::string userFolder, commonFolder, desktopFolder;
};

FileSystemState& State() {
  // Allocated once and never freed, so it stays usable from other objects' destructors at exit.
  static FileSystemState* state = new FileSystemState;
  return *state;
}

// Deep enough for any real asset tree, and a stop for symbolic-link loops.
constexpr int kMaxScanDepth = 32;

// Only A to Z are changed; other bytes, non-ASCII ones included, pass through.
char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string ToSlashes(std::string s) {
  std::replace(s.begin(), s.end(), '\\', '/');
  return s;
}

std::string Lower(std::string s) {
  for (char& c : s) c = LowerAscii(c);
  return s;
}

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// A disk path that starts like an archive or memory location would be read
// as one; a "./" in front keeps it a path.
std::string DiskLocation(const std::string& path) {
  if (!path.empty() && (path[0] == '@' || path[0] == '&')) return "./" + path;
  return path;
}

std::string JoinPath(const std::string& folder, const std::string& name) {
  if (folder.empty()) return name;
  return folder + "/" + name;
}

// The path of `rest` below `folder`: components that exist are spelled as on
// disk (matching ignores case), the others in lower case.
std::string DataFolderPath(const std::string& folder, const std::string& rest) {
  std::string path = folder;
  bool existing = true;
  size_t pos = 0;
  // Example: folder "/d", rest "Saves/NEW/a.dat". If "/d/saves" exists as "Saves" but holds no
  // "new", the result is "/d/Saves/new/a.dat"; the match replaces the whole path. Once a component
  // is missing, later ones are not matched. Empty components from "//" or a trailing "/" are
  // skipped.
  while (pos <= rest.size()) {
    size_t slash = rest.find('/', pos);
    if (slash == std::string::npos) slash = rest.size();
    std::string part = rest.substr(pos, slash - pos);
    pos = slash + 1;
    if (part.empty()) continue;
    std::string match = existing ? platform::MatchPathIgnoringCase(path, part) : std::string();
    if (match.empty()) {
      existing = false;
      path = JoinPath(path, Lower(part));
    } else {
      path = match;
    }
  }
  return path;
}

void ScanFolder(const std::string& realFolder, const std::string& virtualFolder, int depth) {
  if (depth > kMaxScanDepth) {
    Log("AddDirectory: %s is nested too deeply, skipped", realFolder.c_str());
    return;
  }
  auto& index = State().index;
  for (const platform::DirEntry& e : platform::ListDirectory(realFolder)) {
    std::string lname = Lower(e.name);
    std::string real = JoinPath(realFolder, e.name);
    if (e.isDirectory) {
      if (lname == ".svn") continue;
      ScanFolder(real, virtualFolder + lname + "/", depth + 1);
    } else {
      // A later file with the same lower-cased name replaces the earlier entry, so names differing
      // only in case keep one entry.
      index[virtualFolder + lname] = DiskLocation(real);
    }
  }
}

}  // namespace

std::string NormalizeVirtualName(const std::string& name) {
  std::string out = name;
  for (char& c : out) c = c == '\\' ? '/' : LowerAscii(c);
  return out;
}

void RegisterFileRoots(const std::string& userDataFolder, const std::string& commonDataFolder,
                       const std::string& desktopFolder) {
  // Trailing slashes are removed, but a lone "/" is kept.
  auto strip = [](std::string s) {
    s = ToSlashes(std::move(s));
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
  };
  FileSystemState& st = State();
  st.userFolder = strip(userDataFolder);
  st.commonFolder = strip(commonDataFolder);
  st.desktopFolder = strip(desktopFolder);
}

const std::string& UserDataFolder() { return State().userFolder; }
const std::string& CommonDataFolder() { return State().commonFolder; }
const std::string& DesktopFolder() { return State().desktopFolder; }

void BuildFileIndex() {
  AddDirectory("assets", "");
  // With the setting "activex" at "1" the data folders are left out of the index, though Resolve
  // still reaches them through the "user:" and "common:" roots.
  if (GetSetting("activex", "") != "1") {
    FileSystemState& st = State();
    if (!st.userFolder.empty()) AddDirectory(st.userFolder, "user:");
    if (!st.commonFolder.empty()) AddDirectory(st.commonFolder, "common:");
  }
  // Checked after every folder is indexed, so a cursor image provided on disk or in an archive
  // wins over the built-in one.
  if (State().index.count(kSystemCursorName) == 0)
    AddMemoryFile(kSystemCursorName, SystemCursorPng(), SystemCursorPngSize());
}

void AddDirectory(const std::string& realFolderIn, const std::string& virtualPrefixIn) {
  std::string realFolder = ToSlashes(realFolderIn);
  while (realFolder.size() > 1 && realFolder.back() == '/') realFolder.pop_back();
  std::string prefix = NormalizeVirtualName(virtualPrefixIn);
  if (prefix == ".") prefix.clear();

  std::string virtualFolder = prefix;
  if (prefix.empty()) {
    // Archives first, so that loose files of the same name replace members.
    std::vector<std::pair<std::string, std::string>> archives;  // lower, real
    for (const platform::DirEntry& e : platform::ListDirectory(realFolder)) {
      std::string lname = Lower(e.name);
      // Any top-level file whose lower-cased name contains ".qmp" counts, not only ones ending in
      // it.
      if (!e.isDirectory && lname.find(".qmp") != std::string::npos) archives.emplace_back(lname, e.name);
    }
    std::sort(archives.begin(), archives.end());
    // Mounted by raw "::" path in ascending lower-case order, so a later archive's members replace
    // an earlier one's of the same name.
    for (const auto& a : archives) MountArchive("::" + JoinPath(realFolder, a.second));

    std::string relative = Lower(realFolder);
    // Examples: "assets" gives "", "Assets/Sub" gives "sub/", "mods" gives "mods/".
    if (relative == "assets")
      relative.clear();
    else if (StartsWith(relative, "assets/"))
      relative.erase(0, 7);
    if (!relative.empty()) relative += "/";
    virtualFolder = relative;
  }
  ScanFolder(realFolder, virtualFolder, 0);
}

bool MountArchive(const std::string& name) {
  FileSystemState& st = State();
  std::string location = Resolve(name, true);
  // Archive members and memory blocks cannot be mapped, so only disk locations are accepted.
  if (location.empty() || location[0] == '@' || location[0] == '&') {
    Log("Failed to open flat file %s", name.c_str());
    return false;
  }
  std::shared_ptr<const platform::MappedFile> mapping = platform::MappedFile::Open(location);
  if (!mapping) {
    Log("Failed to open flat file %s", name.c_str());
    return false;
  }
  res::ArchiveTable table = res::ReadArchiveTable(mapping->data(), mapping->size());
  if (!table.ok()) {
    Log("Damaged archive %s: %s", name.c_str(), table.error.c_str());
    return false;
  }
  // Skipped entries are logged but do not stop the mount.
  for (const std::string& line : table.skipped) Log("Damaged archive %s: %s", name.c_str(), line.c_str());

  size_t number = st.archives.size();
  for (size_t i = 0; i < st.archives.size(); ++i) {
    if (st.archives[i].name == name) {
      number = i;
      break;
    }
  }
  // A new name is appended and gets the next number; a remount reuses its slot.
  if (number == st.archives.size()) st.archives.push_back({name, nullptr});
  // Readers still holding the old view keep it alive until they close.
  st.archives[number].mapping = mapping;

  char buf[64];
  for (const res::ArchiveEntry& e : table.entries) {
    // Example: archive 0 with a member at offset 128 of size 64 gives "@0:128,64".
    std::snprintf(buf, sizeof buf, "@%zu:%" PRId32 ",%" PRId32, number, e.offset, e.size);
    st.index[NormalizeVirtualName(std::string(e.name))] = buf;
  }
  return true;
}

void AddMemoryFile(const std::string& name, const void* address, size_t size) {
  std::string key = NormalizeVirtualName(name);
  // The erase removes whatever location the name had, including a disk file or an archive member.
  if (address == nullptr) {
    State().index.erase(key);
    return;
  }
  char buf[64];
  std::snprintf(buf, sizeof buf, "&%lu,%lu", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(address)),
                static_cast<unsigned long>(size));
  State().index[key] = buf;
}

std::string Resolve(const std::string& name, bool reading) {
  FileSystemState& st = State();
  std::string key = NormalizeVirtualName(name);
  auto hit = st.index.find(key);
  // An index entry wins over every prefix rule below, even for names beginning with "user:" or
  // "::".
  if (hit != st.index.end()) return hit->second;

  if (StartsWith(key, "::")) {
    std::string raw = ToSlashes(name.substr(2));
    if (raw.empty()) return std::string();
    // A raw path that cannot be read as given is matched case-insensitively from the current
    // directory.
    std::string path = platform::CanReadFile(raw) ? raw : platform::MatchPathIgnoringCase("", raw);
    if (path.empty() || !platform::CanReadFile(path)) return std::string();
    return DiskLocation(path);
  }

  struct Root {
    const char* prefix;
    const std::string* folder;
  };
  const Root roots[] = {{"user:", &st.userFolder}, {"common:", &st.commonFolder}, {"desktop:", &st.desktopFolder}};
  for (const Root& root : roots) {
    if (!StartsWith(key, root.prefix)) continue;
    std::string rest = ToSlashes(name.substr(std::char_traits<char>::length(root.prefix)));
    size_t start = rest.find_first_not_of('/');
    rest = start == std::string::npos ? std::string() : rest.substr(start);
    if (rest.empty()) return std::string();
    std::string path = DataFolderPath(*root.folder, rest);
    // Without `reading` a missing path is still returned, so files can be created.
    if (reading && !platform::CanReadWriteFile(path)) return std::string();
    return DiskLocation(path);
  }

  // Strips "assets/" from the caller's spelling and resolves again, so "Assets/Scripts/Main.lua"
  // resolves like "scripts/main.lua".
  if (StartsWith(key, "assets/")) return Resolve(name.substr(7), reading);
  return std::string();
}

bool Exists(const std::string& name) { return !Resolve(name, true).empty(); }

bool FindNext(const std::string& prefixIn, std::string& cursor, bool recursive) {
  const auto& index = State().index;
  std::string prefix = NormalizeVirtualName(prefixIn);
  // An empty cursor starts at the first key not below the prefix; otherwise upper_bound moves past
  // the previous result.
  auto it = cursor.empty() ? index.lower_bound(prefix) : index.upper_bound(cursor);
  while (it != index.end()) {
    const std::string& key = it->first;
    // Keys are sorted, so the first one not beginning with the prefix ends the search.
    if (key.compare(0, prefix.size(), prefix) != 0) return false;
    size_t slash = recursive ? std::string::npos : key.find('/', prefix.size());
    if (slash == std::string::npos) {
      cursor = key;
      return true;
    }
    // Skip the whole sub-folder: "0" is the character after "/".
    it = index.lower_bound(key.substr(0, slash) + "0");
  }
  return false;
}

std::shared_ptr<const platform::MappedFile> GetArchiveMapping(int number) {
  const auto& archives = State().archives;
  // The returned shared pointer keeps the mapping alive even after a remount or ResetFileSystem.
  if (number < 0 || static_cast<size_t>(number) >= archives.size()) return nullptr;
  return archives[static_cast<size_t>(number)].mapping;
}

size_t ArchiveCount() { return State().archives.size(); }
size_t FileIndexSize() { return State().index.size(); }

void ResetFileSystem() {
  FileSystemState& st = State();
  // Clearing the archives drops only the state's references; mappings held by open readers last
  // until those let go.
  st.index.clear();
  st.archives.clear();
  st.userFolder.clear();
  st.commonFolder.clear();
  st.desktopFolder.clear();
}
