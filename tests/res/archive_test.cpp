/*
 * Tests a packed archive format: an 8-byte header of "QMPK" and a little-endian entry count, then
 * per entry a one-byte name length, the name, and 32-bit offset and size, followed by the data.
 * BuildArchive writes it; ReadArchiveTable parses it into entries, a list of skipped members and
 * an error. Int32 and Entry build raw bytes by hand so that damaged tables can be fed to the
 * reader.
 */
#include "res/archive.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

std::string Int32(int32_t v) {
  std::string s;
  // Writes the four bytes lowest first, so Int32(-1) is four 0xff bytes.
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((static_cast<uint32_t>(v) >> (8 * i)) & 0xff));
  return s;
}

std::string Entry(const std::string& name, int32_t offset, int32_t size) {
  // An entry takes 9 bytes plus its name; the length byte limits names to 255 bytes.
  return std::string(1, static_cast<char>(name.size())) + name + Int32(offset) + Int32(size);
}

res::ArchiveTable Read(const std::string& bytes) {
  return res::ReadArchiveTable(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

TEST(ArchiveTable, BuildThenReadKeepsNamesOffsetsAndData) {
  std::string bytes, error;
  ASSERT_TRUE(res::BuildArchive({{"a.txt", "hello"}, {"sub/b.png", std::string("\0\1\2", 3)}, {"empty", ""}}, bytes,
                                error));
  ASSERT_EQ(bytes.substr(0, 4), "QMPK");
  res::ArchiveTable t = Read(bytes);
  ASSERT_TRUE(t.ok()) << t.error;
  ASSERT_EQ(t.entries.size(), 3u);
  EXPECT_EQ(t.entries[0].name, "a.txt");
  EXPECT_EQ(bytes.substr(t.entries[0].offset, t.entries[0].size), "hello");
  EXPECT_EQ(t.entries[1].name, "sub/b.png");
  EXPECT_EQ(bytes.substr(t.entries[1].offset, t.entries[1].size), std::string("\0\1\2", 3));
  EXPECT_EQ(t.entries[2].size, 0);
  // Data follows the table: the first member starts right after it.
  EXPECT_EQ(t.entries[0].offset, 8 + 3 * 9 + 5 + 9 + 5);
}

TEST(ArchiveTable, BuildRefusesNamesTheFormatCannotHold) {
  std::string bytes, error;
  // Empty names and names over 255 bytes are refused; exactly 255 is accepted.
  EXPECT_FALSE(res::BuildArchive({{"", "x"}}, bytes, error));
  EXPECT_NE(error.find("1 to 255 bytes"), std::string::npos);
  EXPECT_FALSE(res::BuildArchive({{std::string(256, 'n'), "x"}}, bytes, error));
  EXPECT_TRUE(res::BuildArchive({{std::string(255, 'n'), "x"}}, bytes, error));
}

TEST(ArchiveTable, DamagedTablesAreRefusedWithTheFault) {
  const std::string head = "QMPK";
  struct Case {
    const char* what;
    std::string bytes;
    const char* fault;
  } cases[] = {
      {"empty file", "", "too short"},
      {"header cut", "QMPK\1\0", "too short"},
      {"wrong magic", "QMPX" + Int32(0), "wrong magic"},
      {"negative count", head + Int32(-1), "negative entry count -1"},
      {"huge count", head + Int32(INT32_MAX) + Entry("a", 0, 0), "does not fit"},
      {"name longer than the data", head + Int32(1) + std::string(1, '\x40') + "abc" + std::string(6, 'x'),
       "runs past the end"},
      {"offset and size cut", head + Int32(1) + Entry("a", 0, 0).substr(0, 6) + std::string(3, '\0'),
       "table ends inside entry 0"},
      {"second entry cut", head + Int32(2) + Entry("a", 0, 0) + Entry("bb", 0, 0).substr(0, 9),
       "table ends inside entry 1"},
  };
  for (const Case& c : cases) {
    res::ArchiveTable t = Read(c.bytes);
    EXPECT_FALSE(t.ok()) << c.what;
    EXPECT_NE(t.error.find(c.fault), std::string::npos) << c.what << ": " << t.error;
    // On any fault no entries are returned, not even those read before it.
    EXPECT_TRUE(t.entries.empty()) << c.what;
  }
}

TEST(ArchiveTable, MembersOutsideTheFileAreSkippedOthersKept) {
  // 8 header + 4 entries of 9 bytes (1-letter names, 10 bytes each) = 48, then 4 data bytes.
  std::string table = "QMPK" + Int32(4) + Entry("a", 48, 4) + Entry("b", -1, 2) + Entry("c", 50, 3) +
                      Entry("d", INT32_MAX, INT32_MAX);
  std::string bytes = table + "data";
  // The file is 52 bytes: "a" ends exactly at 52, "c" ends at 53, "b" starts at −1, and "d"'s
  // offset plus size goes past INT32_MAX.
  ASSERT_EQ(table.size(), 48u);
  res::ArchiveTable t = Read(bytes);
  // Out-of-range members are skipped with a message, and the table as a whole is still valid.
  ASSERT_TRUE(t.ok()) << t.error;
  ASSERT_EQ(t.entries.size(), 1u);
  EXPECT_EQ(t.entries[0].name, "a");
  ASSERT_EQ(t.skipped.size(), 3u);
  EXPECT_NE(t.skipped[0].find("member b (offset -1, size 2) lies outside"), std::string::npos) << t.skipped[0];
  EXPECT_NE(t.skipped[1].find("member c"), std::string::npos);
  EXPECT_NE(t.skipped[2].find("member d"), std::string::npos);
}

TEST(ArchiveTable, EmptyNameIsSkippedAndZeroCountIsValid) {
  res::ArchiveTable t = Read("QMPK" + Int32(1) + Entry("", 0, 0));
  // An empty name skips only that member; a count of zero is a valid, empty table.
  ASSERT_TRUE(t.ok());
  EXPECT_TRUE(t.entries.empty());
  ASSERT_EQ(t.skipped.size(), 1u);
  EXPECT_NE(t.skipped[0].find("empty name"), std::string::npos);

  t = Read("QMPK" + Int32(0));
  EXPECT_TRUE(t.ok());
  EXPECT_TRUE(t.entries.empty());
}

}  // namespace
