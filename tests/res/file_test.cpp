/*
 * Tests TFile over the three kinds of file: archive members, loose files and memory blocks. The
 * FileKinds suite runs the same checks on each kind: text and raw modes, seeking from each origin,
 * Tell, Size, Getc and Ungetc. The other tests cover the bounds of a member's view, and writing
 * and appending under a data folder. They also cover unknown modes, refused opens and reading one
 * member from several threads.
 */
#include "res/file.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "res/file_system.h"
#include "tests/res/res_fixture.h"

namespace {

using File = ResFixture;

// The same bytes as an archive member, a loose file and a memory block:
// the three kinds of file must read alike.
class FileKinds : public ResFixture, public ::testing::WithParamInterface<const char*> {
 protected:
  void SetUp() override {
    ResFixture::SetUp();
    WriteArchive("assets/p.qmp", {{"member.txt", kText}});
    Write("assets/loose.txt", kText);
    BuildFileIndex();
    // sizeof kText - 1 leaves out the array's terminating NUL.
    AddMemoryFile("block.txt", kText, sizeof kText - 1);
  }
  static constexpr char kText[] = "line one\r\nline two\r\n\r\nend";
};

TEST_P(FileKinds, TextModeDropsCarriageReturnsRawModeKeepsThem) {
  EXPECT_EQ(ReadVirtual(GetParam(), kFileReadRaw), kText);
  EXPECT_EQ(ReadVirtual(GetParam(), kFileReadText), "line one\nline two\n\nend");
  // Getc skips a carriage return instead of reporting the end.
  TFile f;
  ASSERT_TRUE(f.Open(GetParam(), kFileReadText));
  // Offset 8 is the '\r' after "line one", so Getc returns the '\n' at offset 9.
  f.Seek(8, kSeekStart);
  EXPECT_EQ(f.Getc(), '\n');
  EXPECT_EQ(f.Getc(), 'l');
}

TEST_P(FileKinds, SeekOriginsTellSizeAndUngetc) {
  TFile f;
  ASSERT_TRUE(f.Open(GetParam()));
  // 8 + 2 + 8 + 2 + 2 + 3 = 25 bytes.
  const int64_t size = sizeof kText - 1;
  EXPECT_EQ(f.Size(), size);
  f.Seek(5, kSeekStart);
  EXPECT_EQ(f.Tell(), 5);
  // 5 + 2 = 7, the last 'e' of "line one".
  f.Seek(2, kSeekCurrent);
  EXPECT_EQ(f.Tell(), 7);
  EXPECT_EQ(f.Getc(), 'e');
  f.Ungetc();
  EXPECT_EQ(f.Getc(), 'e');
  // 25 - 3 = 22, the start of "end".
  f.Seek(-3, kSeekEnd);
  EXPECT_EQ(f.Getc(), 'e');
  EXPECT_EQ(f.Getc(), 'n');
  EXPECT_EQ(f.Getc(), 'd');
  EXPECT_EQ(f.Getc(), -1);
  EXPECT_TRUE(f.Eof());
  f.Seek(0, kSeekStart);
  // Seeking clears the end flag.
  EXPECT_FALSE(f.Eof());
  f.Close();
  EXPECT_TRUE(f.Eof());
  EXPECT_EQ(f.Getc(), -1);
}

INSTANTIATE_TEST_SUITE_P(All, FileKinds, ::testing::Values("member.txt", "loose.txt", "block.txt"));

TEST_F(File, ViewPositionsStayInsideTheMember) {
  WriteArchive("assets/p.qmp", {{"before", "BEFORE"}, {"m", "0123456789"}, {"after", "AFTER"}});
  BuildFileIndex();
  TFile f;
  ASSERT_TRUE(f.Open("m"));
  f.Seek(100, kSeekStart);
  // The position is clamped to the member's size, 10.
  EXPECT_EQ(f.Tell(), 10);
  char buf[8];
  EXPECT_EQ(f.Read(buf, sizeof buf), 0u);
  EXPECT_TRUE(f.Eof());
  // Before the start: the position stops at 0 instead of reading the bytes
  // of the neighbouring member.
  f.Seek(-25, kSeekCurrent);
  // 10 - 25 = -15 is clamped to 0.
  EXPECT_EQ(f.Tell(), 0);
  EXPECT_FALSE(f.Eof());
  f.Ungetc();
  EXPECT_EQ(f.Tell(), 0);
  EXPECT_EQ(f.Read(buf, 3), 3u);
  EXPECT_EQ(std::string(buf, 3), "012");
  // A read is cut at the member's end.
  f.Seek(8, kSeekStart);
  // From offset 8 only "89" is left, so 2 of the 8 requested bytes are read.
  EXPECT_EQ(f.Read(buf, sizeof buf), 2u);
  EXPECT_EQ(std::string(buf, 2), "89");
  EXPECT_TRUE(f.Eof());
}

TEST_F(File, WriteAndAppendModesOnDisk) {
  RegisterFileRoots(Abs("user"), "", "");
  TFile f;
  // Both missing folders, deep and er, are made on open.
  ASSERT_TRUE(f.Open("user:deep/er/log.txt", kFileWriteText));
  EXPECT_EQ(f.Write("a\nb", 3), 3u);
  f.Close();
  ASSERT_TRUE(f.Open("user:deep/er/log.txt", kFileAppendRaw));
  EXPECT_EQ(f.Write("c", 1), 1u);
  // 3 bytes from the first write plus the appended one.
  EXPECT_EQ(f.Size(), 4);
  f.Close();
  // Text is written unchanged.
  EXPECT_EQ(ReadVirtual("user:deep/er/log.txt"), "a\nbc");
  // Opening for raw writing empties the file.
  ASSERT_TRUE(f.Open("user:deep/er/log.txt", kFileWriteRaw));
  f.Close();
  EXPECT_EQ(ReadVirtual("user:deep/er/log.txt"), "");
  // A reading handle does not write.
  ASSERT_TRUE(f.Open("user:deep/er/log.txt", kFileReadRaw));
  EXPECT_EQ(f.Write("x", 1), 0u);
}

TEST_F(File, UnknownModesOpenAsTextReading) {
  Write("assets/t.txt", "a\r\nb");
  BuildFileIndex();
  // 17 and -1 are not known modes, so they read as text and drop the '\r'.
  EXPECT_EQ(ReadVirtual("t.txt", 17), "a\nb");
  EXPECT_EQ(ReadVirtual("t.txt", -1), "a\nb");
}

TEST_F(File, ArchiveMembersAndMissingNamesDoNotOpenForWriting) {
  WriteArchive("assets/p.qmp", {{"m.txt", "m"}});
  BuildFileIndex();
  TFile f;
  EXPECT_FALSE(f.Open("m.txt", kFileWriteRaw));
  EXPECT_FALSE(f.Open("m.txt", kFileAppendText));
  EXPECT_FALSE(f.Open("nothing.txt", kFileReadRaw));
  EXPECT_FALSE(f.Open("nothing.txt", kFileWriteRaw));
  EXPECT_FALSE(f.IsOpen());
  // Reading from a handle that is not open returns 0, even with a null buffer.
  EXPECT_EQ(f.Read(nullptr, 0), 0u);
}

}  // namespace

namespace {

TEST_F(File, SeparateHandlesReadOneMemberFromSeveralThreads) {
  std::string data;
  for (int i = 0; i < 4096; ++i) data.push_back(static_cast<char>('a' + i % 26));
  WriteArchive("assets/p.qmp", {{"shared.bin", data}});
  BuildFileIndex();
  std::vector<std::string> results(4);
  std::vector<std::thread> threads;
  for (size_t t = 0; t < results.size(); ++t) {
    threads.emplace_back([&results, t] {
      TFile f;
      // A failed open leaves this result empty, which the check below reports.
      if (!f.Open("shared.bin")) return;
      // Each thread walks the member in its own step size.
      char buf[64];
      // Steps 7, 20, 33 and 46 all fit the 64-byte buffer.
      size_t step = 7 + t * 13;
      while (size_t n = f.Read(buf, step)) results[t].append(buf, n);
    });
  }
  for (auto& th : threads) th.join();
  for (const auto& r : results) EXPECT_EQ(r, data);
}

}  // namespace
