/*
 * Tests TXmlNode::ParseFile, which reads a file through the file system and parses it into the
 * same tree whether the bytes are plain XML or compressed.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "platform/files.h"
#include "res/xml/xml_node.h"
#include "res/xml/zxml.h"

namespace {

// Creates the scratch folder under LK_TEST_TMP, or under /tmp when that variable is unset, on
// every call.
std::string TempDir() {
  const char* root = getenv("LK_TEST_TMP");
  std::string dir = std::string(root ? root : "/tmp") + "/res_xml_files";
  platform::MakeDirectories(dir);
  return dir;
}

void WriteFile(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

TEST(XmlFile, PlainAndCompressedFilesLoadTheSameTree) {
  const std::string text =
      "<?xml version=\"1.0\"?>\n<display>\n  <mode width=\"800\" height=\"600\"/>\n  <vsync>1</vsync>\n</display>\n";
  const std::string dir = TempDir();
  WriteFile(dir + "/plain.xml", text);
  WriteFile(dir + "/packed.xml", CompressZxml(text));

  TXmlNode plain, packed;
  ASSERT_TRUE(plain.ParseFile("::" + dir + "/plain.xml"));
  ASSERT_TRUE(packed.ParseFile("::" + dir + "/packed.xml"));
  TXmlNode* display = plain.FindChild("display");
  ASSERT_NE(display, nullptr);
  EXPECT_EQ(display->FindChild("mode")->GetAttribute("width"), "800");
  EXPECT_EQ(display->FindChild("vsync")->GetText(), "1");
  EXPECT_EQ(packed.ToString(), plain.ToString());
}

TEST(XmlFile, ShortAndMissingFiles) {
  const std::string dir = TempDir();
  WriteFile(dir + "/tiny.xml", "<a");
  TXmlNode tiny;
  // A file holding only "<a" still yields one element named a, and the parse counts as a success.
  ASSERT_TRUE(tiny.ParseFile("::" + dir + "/tiny.xml"));
  ASSERT_EQ(tiny.ChildCount(), 1u);
  EXPECT_EQ(tiny.Child(0)->Name(), "a");

  TXmlNode missing("keep");
  missing.AddChild("old");
  // A file that cannot be opened returns false and leaves the node's existing child in place.
  EXPECT_FALSE(missing.ParseFile("::" + dir + "/nothere.xml"));
  EXPECT_EQ(missing.ChildCount(), 1u);
}

}  // namespace
