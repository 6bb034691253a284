/*
 * Tests how string tables are built from files: the startup table from strings.xml plus the extra
 * string files in the "user:" and "common:" directories, and per-scene tables built on the global
 * table plus a shared table cached for the run. The fixture resets the file system around each
 * test and clears the cached shared strings afterwards, so no mounts or cache carry over to the
 * next test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "res/file_system.h"
#include "res/strings/string_loading.h"
#include "res/strings/string_table.h"
#include "test_support.h"

namespace {

class StringLoadingTest : public ::testing::Test {
 protected:
  void SetUp() override { ResetFileSystem(); }
  void TearDown() override {
    ResetFileSystem();
    ResetSharedSceneStrings();
  }
  // Keeps in-memory files alive while they are indexed.
  std::vector<std::string> blocks_;
  void AddMemory(const std::string& name, const std::string& bytes) {
    blocks_.push_back(bytes);
    AddMemoryFile(name, blocks_.back().data(), blocks_.back().size());
  }
  // Reserving room stops push_back in AddMemory from reallocating blocks_, which would move short
  // strings' inline characters and leave pointers already given to AddMemoryFile dangling; call
  // this before AddMemory and add at most 16 files.
  void SetUpBlocks() { blocks_.reserve(16); }
};

TEST_F(StringLoadingTest, StartUpMergesUserThenCommonOverStringsXml) {
  SetUpBlocks();
  AddMemory("strings.xml", SpreadsheetRows({{"windowtitle", "Brambly"}, {"a", "base"}, {"b", "base"}, {"c", "base"}}));
  const std::string user = TestTempDir("startup/user");
  const std::string common = TestTempDir("startup/common");
  WriteBytes(user + "/strings_extra.xml", SpreadsheetRows({{"b", "user"}, {"c", "user"}}));
  WriteBytes(user + "/Strings_Upper.xml", SpreadsheetRows({{"u", "upper"}}));  // names are indexed lower case
  // None of the files below is picked up: each sets "a", which must still read "base" afterwards.
  WriteBytes(user + "/notes.xml", SpreadsheetRows({{"a", "ignored"}}));
  WriteBytes(user + "/string_list.txt", SpreadsheetRows({{"a", "ignored"}}));
  platform::MakeDirectories(user + "/sub");
  WriteBytes(user + "/sub/strings_deep.xml", SpreadsheetRows({{"a", "ignored"}}));
  WriteBytes(common + "/stringsfinal.xml", SpreadsheetRows({{"c", "common"}}));
  AddDirectory(user, "user:");
  AddDirectory(common, "common:");

  EXPECT_EQ(FindExtraStringFiles("user:"),
            (std::vector<std::string>{"user:strings_extra.xml", "user:strings_upper.xml"}));

  TStringTable table;
  table.Set("stale", "from before");
  // Loading first drops what the table held, then applies strings.xml, the user extras and the
  // common extras in turn, so "c" ends with the common value over both earlier ones.
  ASSERT_TRUE(LoadStartupStringTables(table));
  EXPECT_EQ(table.Find("stale"), nullptr);
  EXPECT_EQ(table.LookupWithParams("windowtitle"), "Brambly");
  EXPECT_EQ(table.LookupWithParams("a"), "base");
  EXPECT_EQ(table.LookupWithParams("b"), "user");
  EXPECT_EQ(table.LookupWithParams("c"), "common");
  EXPECT_EQ(table.LookupWithParams("u"), "upper");
}

TEST_F(StringLoadingTest, StartUpWithoutStringsXmlStillMergesExtras) {
  const std::string common = TestTempDir("nostrings/common");
  WriteBytes(common + "/strings_x.xml", SpreadsheetRows({{"k", "v"}}));
  AddDirectory(common, "common:");
  TStringTable table;
  // Without strings.xml the call returns false, but the extras are still merged.
  EXPECT_FALSE(LoadStartupStringTables(table));
  EXPECT_EQ(table.LookupWithParams("k"), "v");
}

TEST_F(StringLoadingTest, SceneTableCopiesSharedStringsOnceAndIsSilent) {
  SetUpBlocks();
  AddMemory("quest/strings_shared.xml", SpreadsheetRows({{"shared", "from shared"}, {"both", "shared"}}));
  AddMemory("quest/kitchen/strings_kitchen.xml", SpreadsheetRows({{"both", "kitchen"}, {"pot", "a pot"}}));
  TStringTable global;
  global.Set("global", "from global");
  global.Set("both", "global");

  // The scene table starts from the global table, then takes the shared strings and then the
  // scene's own file, so the scene's "both" wins over the shared and global values.
  std::unique_ptr<TStringTable> kitchen = LoadSceneStringTable(global, "quest/kitchen", "kitchen");
  EXPECT_EQ(kitchen->LookupWithParams("global"), "from global");
  EXPECT_EQ(kitchen->LookupWithParams("shared"), "from shared");
  EXPECT_EQ(kitchen->LookupWithParams("both"), "kitchen");
  EXPECT_EQ(kitchen->LookupWithParams("pot"), "a pot");
  EXPECT_TRUE(kitchen->SilentMissing());
  {
    LogCapture log;
    EXPECT_EQ(kitchen->LookupWithParams("nothing"), "#####");
    EXPECT_TRUE(log.Lines().empty());
  }

  // The shared table is made once per run: later changes to the global table
  // do not reach the next scene, and one scene's strings do not leak into it.
  global.Set("late", "added later");
  // Garden has no file of its own, so its "both" falls back to the shared value.
  std::unique_ptr<TStringTable> garden = LoadSceneStringTable(global, "quest/garden/", "garden");
  EXPECT_EQ(garden->Find("late"), nullptr);
  EXPECT_EQ(garden->LookupWithParams("both"), "shared");
  EXPECT_EQ(garden->Find("pot"), nullptr);
  EXPECT_FALSE(global.SilentMissing());

  // Clearing the cache makes the next scene rebuild the shared strings from the current global
  // table, so "late" now appears.
  ResetSharedSceneStrings();
  EXPECT_NE(LoadSceneStringTable(global, "quest/garden", "garden")->Find("late"), nullptr);
}

}  // namespace
