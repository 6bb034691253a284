/*
 * Checks the virtual file system built from an index over "assets", its .qmp archives and
 * registered data folders. Names match ignoring case with either slash, and loose files beat
 * archive members. "user:" and "common:" reach data folders, "::" names a disk path, and memory
 * files can be added at run time. Resolve turns a name into a disk path or an
 * "@archive:offset,size" location. Each test runs in the ResFixture scratch folder.
 */
#include <gtest/gtest.h>

#include <png.h>

#include "app/settings.h"
#include "res/file.h"
#include "res/file_system.h"
#include "tests/res/res_fixture.h"
#include "res/system_cursor.h"

namespace {

using FileSystem = ResFixture;

TEST_F(FileSystem, LooseFileOverridesArchiveMemberAndLaterArchiveWins) {
  WriteArchive("assets/a.qmp", {{"foo.png", "from a"}, {"x.png", "x from a"}, {"only_a.txt", "A"}});
  WriteArchive("assets/B.qmp", {{"x.png", "x from b"}});
  Write("assets/foo.png", "loose");
  BuildFileIndex();
  EXPECT_EQ(ReadVirtual("foo.png"), "loose");
  EXPECT_EQ(ReadVirtual("x.png"), "x from b");
  EXPECT_EQ(ReadVirtual("only_a.txt"), "A");
  EXPECT_EQ(ArchiveCount(), 2u);
  // x.png resolves to archive 1, the later-mounted B.qmp. Its data starts 8 + 1 + 5 + 8 = 22 bytes
  // in and has length 8, the size of "x from b".
  EXPECT_EQ(Resolve("x.png", true), "@1:" + std::to_string(8 + 1 + 5 + 8) + ",8");
  EXPECT_EQ(Resolve("foo.png", true), "assets/foo.png");
}

TEST_F(FileSystem, NamesAreCaseInsensitiveAndBackslashesAreSeparators) {
  Write("assets/Scripts/Main.lua", "main");
  WriteArchive("assets/pack.qmp", {{"Sub/Inner.TXT", "inner"}});
  BuildFileIndex();
  // The index keeps the real spelling of the path on disk.
  EXPECT_EQ(Resolve("scripts/main.lua", true), "assets/Scripts/Main.lua");
  // Each spelling must reach the same file: with or without "assets/", in any case, with either
  // separator.
  for (const char* name : {"scripts/main.lua", "ASSETS/Scripts/Main.lua", "assets\\scripts/main.lua",
                           "assets\\scripts\\main.lua", "SCRIPTS\\MAIN.LUA"})
    EXPECT_EQ(ReadVirtual(name), "main") << name;
  EXPECT_EQ(ReadVirtual("sub\\inner.txt"), "inner");
  // Lookup needs the whole path, not just the file name, and a folder does not count as a file.
  EXPECT_FALSE(Exists("main.lua"));
  EXPECT_FALSE(Exists("assets/"));
}

TEST_F(FileSystem, SvnFoldersAreSkipped) {
  Write("assets/a/.svn/entries", "x");
  Write("assets/a/b.txt", "b");
  BuildFileIndex();
  EXPECT_TRUE(Exists("a/b.txt"));
  EXPECT_FALSE(Exists("a/.svn/entries"));
}

TEST_F(FileSystem, DataFoldersAreIndexedAndResolveLaterFiles) {
  Write("assets/x.txt", "x");
  Write("user/Strings_extra.xml", "u");
  Write("user/saves/slot1.dat", "s");
  Write("common/display.xml", "c");
  RegisterFileRoots(Abs("user"), Abs("common"), Abs("desk"));
  BuildFileIndex();
  EXPECT_EQ(ReadVirtual("user:strings_extra.xml"), "u");
  EXPECT_EQ(ReadVirtual("user:saves/slot1.dat"), "s");
  EXPECT_EQ(ReadVirtual("COMMON:Display.xml"), "c");
  EXPECT_EQ(Resolve("user:saves/slot1.dat", true), Abs("user") + "/saves/slot1.dat");

  // A file written after the index was built: missing for reading until it
  // exists, usable for writing at once, its sub-folders made on open.
  EXPECT_EQ(Resolve("user:new/save1.dat", true), "");
  // For writing, a path that does not exist yet resolves at once, lower-cased under the root.
  EXPECT_EQ(Resolve("user:New/Save1.dat", false), Abs("user") + "/new/save1.dat");
  TFile f;
  ASSERT_TRUE(f.Open("user:New/Save1.dat", kFileWriteRaw));
  EXPECT_EQ(f.Write("abc", 3), 3u);
  f.Close();
  EXPECT_EQ(ReadVirtual("user:new/save1.dat"), "abc");
  EXPECT_FALSE(Exists("user:nothing.dat"));

  // Existing folders are matched whatever their spelling.
  Write("user/Saves2/Slot.DAT", "old");
  EXPECT_EQ(Resolve("user:saves2/slot.dat", true), Abs("user") + "/Saves2/Slot.DAT");
  ASSERT_TRUE(f.Open("user:saves2/slot.dat", kFileWriteRaw));
  f.Write("new", 3);
  f.Close();
  EXPECT_EQ(ReadVirtual("user:Saves2/Slot.DAT"), "new");
}

TEST_F(FileSystem, EmbeddedModeLeavesDataFoldersUnindexed) {
  Write("user/a.txt", "u");
  RegisterFileRoots(Abs("user"), Abs("user"), "");
  // The setting is on only while the index is built, and that is enough to leave the data folders
  // unindexed.
  SetSetting("activex", "1");
  BuildFileIndex();
  SetSetting("activex", "0");
  std::string cursor;
  // FindNext finds nothing under "user:" because that folder was never indexed.
  EXPECT_FALSE(FindNext("user:", cursor, true));
  // The root still reaches the folder.
  EXPECT_EQ(ReadVirtual("user:a.txt"), "u");
}

TEST_F(FileSystem, RawPathsNeedAnExistingReadableFile) {
  Write("assets/Settings.xml", "<settings/>");
  Write("@0:0,5", "not an archive member");
  EXPECT_EQ(ReadVirtual("::assets/Settings.xml"), "<settings/>");
  EXPECT_EQ(ReadVirtual("::ASSETS\\settings.xml"), "<settings/>");
  // A raw path to a missing file resolves to nothing, for writing as well as for reading.
  EXPECT_EQ(Resolve("::assets/none.xml", true), "");
  EXPECT_EQ(Resolve("::assets/none.xml", false), "");
  // A file whose name looks like a location stays a disk path.
  EXPECT_EQ(Resolve("::@0:0,5", true), "./@0:0,5");
  EXPECT_EQ(ReadVirtual("::@0:0,5"), "not an archive member");
}

TEST_F(FileSystem, FindNextWalksAPrefixInOrder) {
  for (const char* f : {"assets/strings.xml", "assets/scripts/a.lua", "assets/scripts/b.lua",
                        "assets/scripts/lib/c.lua", "assets/scripts2.txt", "assets/sz.txt"})
    Write(f, "x");
  BuildFileIndex();
  // FindNext starts from an empty cursor, puts each next match in it and returns false after the
  // last.
  auto all = [](const std::string& prefix, bool recursive) {
    std::vector<std::string> out;
    std::string cursor;
    while (FindNext(prefix, cursor, recursive)) out.push_back(cursor);
    return out;
  };
  // The prefix ignores case; the results are lower-case and lack "assets/".
  EXPECT_EQ(all("Scripts/", true), (std::vector<std::string>{"scripts/a.lua", "scripts/b.lua", "scripts/lib/c.lua"}));
  EXPECT_EQ(all("scripts/", false), (std::vector<std::string>{"scripts/a.lua", "scripts/b.lua"}));
  // Non-recursive "s" matches only top-level names, in sorted order, so nothing from scripts/
  // appears.
  EXPECT_EQ(all("s", false), (std::vector<std::string>{"scripts2.txt", "strings.xml", "sz.txt"}));
  EXPECT_TRUE(all("nothing", true).empty());
}

TEST_F(FileSystem, MemoryFilesAreAddedAndRemoved) {
  static const char kData[] = "memory\r\nblock";
  // The backslash and capitals are matched by the plain lower-case name read below.
  AddMemoryFile("Mem\\Block.txt", kData, sizeof kData - 1);
  EXPECT_EQ(ReadVirtual("mem/block.txt"), "memory\r\nblock");
  EXPECT_EQ(ReadVirtual("mem/block.txt", kFileReadText), "memory\nblock");
  TFile f;
  EXPECT_FALSE(f.Open("mem/block.txt", kFileWriteRaw));
  // A null block of size zero removes the file.
  AddMemoryFile("mem/block.txt", nullptr, 0);
  EXPECT_FALSE(Exists("mem/block.txt"));
}

TEST_F(FileSystem, BuiltInCursorIsAValidPngUnlessTheAssetsHaveOne) {
  BuildFileIndex();
  // No asset of this name exists yet, so the built-in image is read.
  std::string png = ReadVirtual(kSystemCursorName);
  ASSERT_EQ(png.size(), SystemCursorPngSize());
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_memory(&image, png.data(), png.size()));
  image.format = PNG_FORMAT_RGBA;
  // With RGBA format the buffer holds 16 × 16 × 4 bytes.
  std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
  ASSERT_TRUE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr));
  EXPECT_EQ(image.width, 16u);
  EXPECT_EQ(image.height, 16u);
  // The tip of the arrow is at the top-left corner, the right edge is clear.
  EXPECT_EQ(pixels[3], 255);
  // Index (0 * 16 + 15) * 4 + 3 = 63 is the alpha of the last pixel in the top row; index 3 is the
  // alpha of the first.
  EXPECT_EQ(pixels[(0 * 16 + 15) * 4 + 3], 0);

  // The reset drops the index, so the next build sees the assets' own cursor.
  ResetFileSystem();
  Write("assets/__systemcursor__.png", "own");
  BuildFileIndex();
  EXPECT_EQ(ReadVirtual(kSystemCursorName), "own");
}

TEST_F(FileSystem, DamagedArchivesAreLoggedAndSkipped) {
  WriteArchive("assets/good.qmp", {{"good.txt", "g"}});
  Write("assets/bad.qmp", std::string("QMPX\0\0\0\0", 8));
  Write("assets/cut.qmp", std::string("QMPK\x05\0\0\0", 8));
  // Member a fits, but member b's record points past the end of the file.
  std::string outside = std::string("QMPK\x02\0\0\0", 8) + '\x01' + "a" + std::string("\x1c\0\0\0\x01\0\0\0", 8) +
                        '\x01' + "b" + std::string("\x00\x01\0\0\x01\0\0\0", 8) + "A";
  Write("assets/outside.qmp", outside);
  BuildFileIndex();
  EXPECT_TRUE(Logged("Damaged archive ::assets/bad.qmp: wrong magic"));
  EXPECT_TRUE(Logged("Damaged archive ::assets/cut.qmp: entry count 5 does not fit"));
  EXPECT_TRUE(Logged("Damaged archive ::assets/outside.qmp: member b (offset 256, size 1) lies outside"));
  // A member that lies outside is dropped, while the rest of its archive stays readable.
  EXPECT_EQ(ReadVirtual("good.txt"), "g");
  EXPECT_EQ(ReadVirtual("a"), "A");
  EXPECT_FALSE(Exists("b"));
  EXPECT_EQ(ArchiveCount(), 2u);
  // Mounting takes a "::" disk path; a missing file fails and is logged.
  EXPECT_FALSE(MountArchive("::assets/missing.qmp"));
  EXPECT_TRUE(Logged("Failed to open flat file ::assets/missing.qmp"));
}

TEST_F(FileSystem, RemountKeepsItsNumberAndOpenReadersStayValid) {
  WriteArchive("assets/a.qmp", {{"one.txt", "first version of one"}});
  BuildFileIndex();
  TFile reader;
  ASSERT_TRUE(reader.Open("one.txt"));
  char buf[5] = {};
  ASSERT_EQ(reader.Read(buf, 5), 5u);

  // Write replaces the file by renaming it, so the open reader keeps its view of the old one.
  WriteArchive("assets/a.qmp", {{"two.txt", "2"}});
  ASSERT_TRUE(MountArchive("::assets/a.qmp"));
  // Mounting the same path again keeps its number, so the count stays 1.
  EXPECT_EQ(ArchiveCount(), 1u);
  EXPECT_EQ(ReadVirtual("two.txt"), "2");
  // The old reader still reads its own view.
  EXPECT_EQ(reader.ReadAll(), " version of one");
  // The stale index entry now points past the shorter file: refused.
  EXPECT_EQ(ReadVirtual("one.txt"), "<closed>");
  EXPECT_TRUE(Logged("error reading one.txt from flat file"));
}

}  // namespace
