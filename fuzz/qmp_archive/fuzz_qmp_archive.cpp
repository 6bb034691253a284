// Run: mkdir -p /tmp/qmp-corpus && build-fuzz/bin/fuzz_qmp_archive -max_total_time=600 /tmp/qmp-corpus build-fuzz/fuzz-seeds/qmp_archive
//
// Feeds arbitrary bytes to the ".qmp" table reader, then reads every member
// it accepts through a read-only view in raw and text mode with seeks in
// every direction. The input buffer is exactly the archive, so any read past
// a member or the file is caught by AddressSanitizer.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "res/archive.h"
#include "res/memory_file.h"

namespace {

void ReadMember(const uint8_t* base, size_t size, int mode) {
  char location[64];
  std::snprintf(location, sizeof location, "&%lu,%lu", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(base)),
                static_cast<unsigned long>(size));
  TMemoryFile view;
  if (!view.Open(location, mode)) return;
  uint8_t buf[97];
  unsigned sum = 0;
  while (size_t n = view.Read(buf, sizeof buf))
    for (size_t i = 0; i < n; ++i) sum += buf[i];
  const int64_t seeks[][2] = {{-5, kSeekCurrent}, {3, kSeekStart}, {-1, kSeekEnd}, {1 << 30, kSeekCurrent},
                              {-(int64_t{1} << 40), kSeekEnd}, {INT64_MAX, kSeekCurrent}, {INT64_MIN, kSeekCurrent}};
  for (const auto& s : seeks) {
    view.Seek(s[0], static_cast<int>(s[1]));
    view.Unget();
    if (view.Read(buf, 7) > 7) std::abort();
    if (view.Tell() < 0 || view.Tell() > view.Size()) std::abort();
  }
  if (sum == 0xdeadbeef) std::fputc(' ', stderr);  // keeps the reads alive
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  res::ArchiveTable table = res::ReadArchiveTable(data, size);
  if (!table.ok() && !table.entries.empty()) std::abort();
  for (const res::ArchiveEntry& e : table.entries) {
    if (e.offset < 0 || e.size < 0 || static_cast<uint64_t>(e.offset) + static_cast<uint64_t>(e.size) > size)
      std::abort();
    if (e.name.data() < reinterpret_cast<const char*>(data) ||
        e.name.data() + e.name.size() > reinterpret_cast<const char*>(data) + size)
      std::abort();
    std::string name(e.name);  // touches every byte of the name
    if (e.size == 0) continue;
    ReadMember(data + e.offset, static_cast<size_t>(e.size), kFileReadRaw);
    ReadMember(data + e.offset, static_cast<size_t>(e.size), kFileReadText);
  }
  return 0;
}
