/*
 * Tests ReadSettingsFile, which loads the child elements of a settings element into the global
 * settings and returns how many it stored. Each test starts and ends with cleared settings. Write
 * returns the file name in the "::" form that ReadSettingsFile takes.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "app/settings.h"
#include "platform/files.h"
#include "res/xml/settings_file.h"
#include "res/xml/zxml.h"

namespace {

class SettingsFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearSettings();
    const char* root = getenv("LK_TEST_TMP");
    dir_ = std::string(root ? root : "/tmp") + "/res_xml_settings";
    platform::MakeDirectories(dir_);
  }
  void TearDown() override { ClearSettings(); }
  std::string Write(const std::string& leaf, const std::string& bytes) {
    std::ofstream(dir_ + "/" + leaf, std::ios::binary) << bytes;
    return "::" + dir_ + "/" + leaf;
  }
  std::string dir_;
};

TEST_F(SettingsFileTest, FileValuesReplaceDefaults) {
  SetSetting("gamename", "brambly");
  SetSetting("utf8mode", "1");
  std::string name = Write("settings.xml",
                           "<?xml version=\"1.0\"?>\n"
                           "<!-- shipped settings -->\n"
                           "<settings>\n"
                           "  <!-- the title -->\n"
                           "  <gamename>Brambly Deluxe</gamename>\n"
                           "  <vsync> 1 </vsync>\n"
                           "  <publisher>Quill &amp; Co</publisher>\n"
                           "  <empty/>\n"
                           "</settings>\n");
  // Four elements are stored: gamename, vsync, publisher and the empty element. Comments are
  // skipped, text is trimmed, entities are decoded, and a setting the file does not name, such as
  // utf8mode, keeps its value.
  EXPECT_EQ(ReadSettingsFile(name), 4);
  EXPECT_EQ(GetSetting("gamename"), "Brambly Deluxe");
  EXPECT_EQ(GetSetting("vsync"), "1");
  EXPECT_EQ(GetSetting("publisher"), "Quill & Co");
  EXPECT_TRUE(HasSetting("empty"));
  EXPECT_EQ(GetSetting("utf8mode"), "1");
  EXPECT_FALSE(HasSetting("!--"));
}

TEST_F(SettingsFileTest, CompressedFileWorksToo) {
  std::string name = Write("packed.xml", CompressZxml("<settings><gamename>Packed</gamename></settings>"));
  EXPECT_EQ(ReadSettingsFile(name), 1);
  EXPECT_EQ(GetSetting("gamename"), "Packed");
}

// None of these raises an error. A missing file, another root element, or empty or junk bytes
// store nothing, and a file cut off mid-text still stores the elements read so far, the last with
// its partial text.
TEST_F(SettingsFileTest, MissingOrMalformedFilesAreNoError) {
  SetSetting("gamename", "brambly");
  struct Case {
    const char* what;
    const char* bytes;  // null: no file at all
    int stored;
  } cases[] = {
      {"missing", nullptr, 0},
      {"no settings element", "<config><gamename>X</gamename></config>", 0},
      {"empty file", "", 0},
      {"binary junk", "\x01\x02<<<>>>===\"", 0},
      {"cut off", "<settings><vsync>1</vsync><gamename>Cut", 2},
  };
  for (const Case& c : cases) {
    std::string name = c.bytes ? Write("malformed.xml", c.bytes) : "::" + dir_ + "/does-not-exist.xml";
    EXPECT_EQ(ReadSettingsFile(name), c.stored) << c.what;
  }
  // Settings are not cleared between cases, so the value left is the one from the cut-off file.
  EXPECT_EQ(GetSetting("gamename"), "Cut");  // the last case kept what it had read
}

}  // namespace
