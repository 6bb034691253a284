#pragma once
// Plain file-system services for the layers above.
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// Creates one folder level; true when it exists afterwards.
bool MakeDirectory(const std::string& path);
// Creates every missing level.
bool MakeDirectories(const std::string& path);
bool IsDirectory(const std::string& path);
bool FileExists(const std::string& path);
bool RemoveFile(const std::string& path);

std::string CurrentDirectory();
bool ChangeDirectory(const std::string& path);

// The running executable: full path and its folder (with a trailing "/").
std::string ExecutablePath();
std::string ExecutableFolder();

struct DirEntry {
  std::string name;
  bool isDirectory = false;
  uint64_t size = 0;
};
// Entries of one folder, without "." and "..", sorted by name.
std::vector<DirEntry> ListDirectory(const std::string& path);

}  // namespace platform
