/*
 * Reads and builds ".qmp" archive tables. The reader checks the header, limits the entry count by
 * what the file could possibly hold, and then walks the entries, checking the bytes left before
 * every read. Entries that parse but cannot be used go to skipped. A damaged table sets error and
 * empties both lists, so a caller sees either the whole result or nothing. The builder works out
 * the full table size first, so each member's offset points past the table.
 */
#include "res/archive.h"

#include <cstring>

namespace res {

namespace {

// Assembles the value low byte first. The bytes 01 00 00 80 give 0x80000001, which is -2147483647.
int32_t ReadInt32(const uint8_t* p) {
  uint32_t v = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
               static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
  return static_cast<int32_t>(v);
}

void AppendInt32(std::string& out, int32_t value) {
  uint32_t v = static_cast<uint32_t>(value);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

// Smallest entry: a length byte, an empty name, offset and size.
constexpr size_t kMinEntrySize = 1 + 4 + 4;

}  // namespace

ArchiveTable ReadArchiveTable(const uint8_t* data, size_t size) {
  ArchiveTable table;
  if (size < kArchiveHeaderSize || data == nullptr) {
    table.error = "file too short for the archive header (" + std::to_string(size) + " bytes)";
    return table;
  }
  if (std::memcmp(data, kArchiveMagic, 4) != 0) {
    table.error = "wrong magic (not \"QMPK\")";
    return table;
  }
  int32_t count = ReadInt32(data + 4);
  if (count < 0) {
    table.error = "negative entry count " + std::to_string(count);
    return table;
  }
  // Each entry takes at least 9 bytes. A 26-byte file therefore allows (26 - 8) / 9 = 2 entries,
  // and a huge count is rejected before reserve can allocate for it.
  size_t room = (size - kArchiveHeaderSize) / kMinEntrySize;
  if (static_cast<uint64_t>(count) > room) {
    table.error = "entry count " + std::to_string(count) + " does not fit in a file of " +
                  std::to_string(size) + " bytes";
    return table;
  }
  table.entries.reserve(static_cast<size_t>(count));
  size_t pos = kArchiveHeaderSize;
  for (int32_t i = 0; i < count; ++i) {
    // pos never exceeds size, so writing the test as size - pos cannot wrap, as pos + n could.
    if (size - pos < 1) {
      table.error = "table ends inside entry " + std::to_string(i);
      break;
    }
    size_t nameLength = data[pos];
    ++pos;
    if (size - pos < nameLength) {
      table.error = "name of entry " + std::to_string(i) + " runs past the end of the file";
      break;
    }
    // The name is a view into data, so entries are valid only while the caller's buffer lives.
    std::string_view name(reinterpret_cast<const char*>(data + pos), nameLength);
    pos += nameLength;
    if (size - pos < 8) {
      table.error = "table ends inside entry " + std::to_string(i);
      break;
    }
    int32_t offset = ReadInt32(data + pos);
    int32_t length = ReadInt32(data + pos + 4);
    pos += 8;
    // An entry with an empty name has still consumed its bytes, so reading goes on with the next
    // entry.
    if (name.empty()) {
      table.skipped.push_back("entry " + std::to_string(i) + " has an empty name");
      continue;
    }
    // Adding in 64 bits keeps offset 0x7FFFFFFF plus size 1 from overflowing into a value that
    // passes the check.
    if (offset < 0 || length < 0 ||
        static_cast<uint64_t>(offset) + static_cast<uint64_t>(length) > size) {
      table.skipped.push_back("member " + std::string(name) + " (offset " + std::to_string(offset) +
                              ", size " + std::to_string(length) + ") lies outside the file of " +
                              std::to_string(size) + " bytes");
      continue;
    }
    table.entries.push_back({name, offset, length});
  }
  if (!table.ok()) {
    table.entries.clear();
    table.skipped.clear();
  }
  return table;
}

// Makes two passes over members: one to validate and measure, and one to write the table followed
// by the data, all in the given order.
bool BuildArchive(const std::vector<ArchiveMember>& members, std::string& out, std::string& error) {
  uint64_t tableSize = kArchiveHeaderSize;
  uint64_t dataSize = 0;
  for (const ArchiveMember& m : members) {
    if (m.name.empty() || m.name.size() > 255) {
      error = "member name \"" + m.name + "\" must be 1 to 255 bytes long";
      return false;
    }
    tableSize += 1 + m.name.size() + 8;
    dataSize += m.data.size();
  }
  // Offsets and sizes are stored as signed 32-bit values, so the whole archive has to stay at or
  // below INT32_MAX.
  if (members.size() > INT32_MAX || tableSize + dataSize > INT32_MAX) {
    error = "archive would be larger than 2 GiB";
    return false;
  }
  out.clear();
  out.reserve(static_cast<size_t>(tableSize + dataSize));
  out.append(kArchiveMagic, 4);
  AppendInt32(out, static_cast<int32_t>(members.size()));
  // Worked example: members "a" (3 bytes) and "bc" (5 bytes) give a table of 8 + 10 + 11 = 29
  // bytes, so their offsets are 29 and 32.
  uint64_t offset = tableSize;
  for (const ArchiveMember& m : members) {
    out.push_back(static_cast<char>(m.name.size()));
    out.append(m.name);
    AppendInt32(out, static_cast<int32_t>(offset));
    AppendInt32(out, static_cast<int32_t>(m.data.size()));
    offset += m.data.size();
  }
  for (const ArchiveMember& m : members) out.append(m.data);
  return true;
}

}  // namespace res
