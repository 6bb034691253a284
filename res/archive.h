#pragma once
// The ".qmp" packed archive format: the magic "QMPK", a signed 32-bit entry
// count, then entries of (name length byte, name, signed 32-bit offset,
// signed 32-bit size), all little-endian; member data lies uncompressed at
// its offset from the start of the file.
//
// Archives are outside input: the reader checks every field against the
// bytes it was given and never reads outside them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace res {

inline constexpr char kArchiveMagic[4] = {'Q', 'M', 'P', 'K'};
inline constexpr size_t kArchiveHeaderSize = 8;

struct ArchiveEntry {
  std::string_view name;  // points into the archive bytes
  int32_t offset = 0;
  int32_t size = 0;
};

struct ArchiveTable {
  // Empty when the table itself is damaged; then no entry is usable.
  std::string error;
  // Members whose name and data are sound, in table order.
  std::vector<ArchiveEntry> entries;
  // One line per member that was skipped (data outside the file, empty name).
  std::vector<std::string> skipped;
  bool ok() const { return error.empty(); }
};

// Reads the table of an archive held in `data[0, size)`.
ArchiveTable ReadArchiveTable(const uint8_t* data, size_t size);

struct ArchiveMember {
  std::string name;  // "/" between folders
  std::string data;
};

// Builds the bytes of an archive holding `members` in the given order, the
// table first and the data after it. False (with `error` set) when a name is
// empty or longer than 255 bytes, or the archive would pass 2 GiB.
bool BuildArchive(const std::vector<ArchiveMember>& members, std::string& out, std::string& error);

}  // namespace res
