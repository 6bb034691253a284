/*
 * Tests how a TStringTable fills itself from spreadsheet XML. Each Row gives its first Data cell
 * as the label and its next Data cell as the text, whether the bytes are plain or compressed and
 * whether they come from memory or a file. It also checks that damaged input yields only what was
 * read before the damage, that merging overwrites while replacing empties first, and that copies
 * are independent.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "res/strings/string_table.h"
#include "res/xml/zxml.h"
#include "test_support.h"

namespace {

TEST(StringTableLoad, SpreadsheetExportLoadsEveryRow) {
  const std::string bytes = ReadFixture("spreadsheet_2003.xml");
  ASSERT_FALSE(bytes.empty());
  TStringTable table;
  // MergeFromMemory returns the number of rows taken, counting the header row.
  EXPECT_EQ(table.MergeFromMemory(bytes.data(), bytes.size()), 14u);
  struct Case {
    const char* label;
    const char* text;
  } cases[] = {
      {"Label", "English"},  // the header row is a row like any other
      {"windowtitle", "Brambly"},
      {"quitconfirm", "Quit \"Brambly\" & lose your progress?"},
      {"credits_body", "Design\nArt <and> Music\n"},
      {"empty_text", "intentionally blank"},  // the next Data cell, past the empty one
      {"label_only", ""},
      {"gap_text", "after an empty column"},
      {"merged_label", "text after the merge"},
      {"score", "Score: %1% of %2%"},
      {"count", "42"},
      {"greeting", "Gr\xC3\xBC\xC3\x9F" "e, caf\xC3\xA9 '\xC3\x84nne'"},
      {"speech_guard", "Guard:Halt!\\nWho goes there?"},
      {"commented", "Cell notes are not texts"},  // the note on the label cell is skipped
      {"last_label", ""},  // the worksheet options after the last row hold no cell
  };
  for (const Case& c : cases) {
    const std::string* text = table.Find(c.label);
    ASSERT_NE(text, nullptr) << c.label;
    EXPECT_EQ(*text, c.text) << c.label;
  }
  EXPECT_EQ(table.Size(), 14u);
}

// MergeFromMemory and MergeFile both recognise compressed input, so the blob gives the same
// entries as the plain text.
TEST(StringTableLoad, CompressedFileLoadsTheSameRows) {
  const std::string bytes = ReadFixture("spreadsheet_2003.xml");
  const std::string blob = CompressZxml(bytes);
  TStringTable plain, packed;
  plain.MergeFromMemory(bytes.data(), bytes.size());
  packed.MergeFromMemory(blob.data(), blob.size());
  EXPECT_EQ(packed.GetEntries(), plain.GetEntries());

  // Through the file system as well.
  const std::string dir = TestTempDir("zxml");
  WriteBytes(dir + "/strings.xml", blob);
  TStringTable fromFile;
  ASSERT_TRUE(fromFile.MergeFile("::" + dir + "/strings.xml"));
  EXPECT_EQ(fromFile.GetEntries(), plain.GetEntries());
}

TEST(StringTableLoad, DamagedCompressedFileGivesTheRowsThatInflated) {
  std::vector<std::pair<std::string, std::string>> entries;
  for (int i = 0; i < 200; ++i) entries.emplace_back("label" + std::to_string(i), "text " + std::to_string(i * 7919));
  const std::string blob = CompressZxml(SpreadsheetRows(entries));
  // Only the first half of the compressed bytes is kept. Rows that inflated before the cut are
  // loaded, and the rest are lost without an error.
  std::vector<char> cut(blob.begin(), blob.begin() + static_cast<long>(blob.size() / 2));
  TStringTable table;
  size_t rows = table.MergeFromMemory(cut.data(), cut.size());
  EXPECT_GT(rows, 0u);
  EXPECT_LT(rows, 200u);
  EXPECT_EQ(*table.Find("label0"), "text 0");
}

// Each input ends where its text ends, with no NUL after it, so any read past the block goes
// outside the allocation. A Row counts once the '>' of its label Data has been read: "<Data" alone
// gives nothing, and DataValidation is not taken for a Data cell.
TEST(StringTableLoad, MalformedRowsStayInsideTheBlock) {
  struct Case {
    const char* input;
    size_t rows;
    const char* label;  // a label expected afterwards, or null
  } cases[] = {
      {"<Row><Data", 0, nullptr},
      {"<Row><Data>", 1, ""},
      {"<Row><Data>abc", 1, "abc"},
      {"<Row><Cell><Data ss:Type=\"String\">k</Data><Data", 1, "k"},
      {"<Row<Row<Row", 0, nullptr},
      {"<Row><DataValidation>x</DataValidation><Data>k</Data>", 1, "k"},
      {"<Row><Data>&#", 1, "&#"},
      {"", 0, nullptr},
  };
  for (const Case& c : cases) {
    std::vector<char> block(c.input, c.input + strlen(c.input));  // no terminating NUL
    TStringTable table;
    EXPECT_EQ(table.MergeFromMemory(block.data(), block.size()), c.rows) << c.input;
    if (c.label) {
      EXPECT_NE(table.Find(c.label), nullptr) << c.input;
    }
  }
}

TEST(StringTableLoad, MergeOverwritesAndReplaceEmptiesFirst) {
  const std::string dir = TestTempDir("merge");
  WriteBytes(dir + "/a.xml", SpreadsheetRows({{"one", "1"}, {"two", "2"}}));
  WriteBytes(dir + "/b.xml", SpreadsheetRows({{"two", "deux"}, {"three", "3"}}));
  TStringTable table;
  ASSERT_TRUE(table.MergeFile("::" + dir + "/a.xml"));
  ASSERT_TRUE(table.MergeFile("::" + dir + "/b.xml"));
  EXPECT_EQ(table.Size(), 3u);
  EXPECT_EQ(*table.Find("two"), "deux");

  EXPECT_FALSE(table.MergeFile("::" + dir + "/missing.xml"));
  // ReplaceFromFile clears the table before opening the file, so a failed replace leaves the table
  // empty.
  EXPECT_FALSE(table.ReplaceFromFile("::" + dir + "/missing.xml"));
  EXPECT_EQ(table.Size(), 0u);  // replacing empties first

  // Replacing loads only b.xml, so "one" from a.xml is gone.
  ASSERT_TRUE(table.ReplaceFromFile("::" + dir + "/b.xml"));
  EXPECT_EQ(table.Size(), 2u);
  EXPECT_EQ(table.Find("one"), nullptr);
}

TEST(StringTableLoad, CopyIsIndependent) {
  TStringTable a;
  a.Set("k", "v");
  a.SetSilentMissing(true);
  TStringTable b;
  // Assignment copies the entries and the silent flag, and changing the copy leaves the source
  // untouched.
  b = a;
  b.Set("k", "changed");
  EXPECT_EQ(*a.Find("k"), "v");
  EXPECT_TRUE(b.SilentMissing());
}

}  // namespace
