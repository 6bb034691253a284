/*
 * Checks the file log. SetLogFolder replaces any old logfile.txt, and each line gets a
 * 24-character ctime-style stamp and ": ". Long messages are written whole, and "__MEMORYMAX__="
 * text sets a ceiling without changing the file. Past 102400 bytes the log wraps back to the
 * middle after a marker. Listeners get messages even without a file, and they may log themselves.
 */
#include "app/log.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/files.h"

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class LogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test gets its own folder, under LK_TEST_TMP or /tmp and named after the test, so no two
    // tests share a log file.
    dir_ = std::string(LK_TEST_TMP_ROOT()) + "/log_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
    platform::MakeDirectories(dir_);
  }
  // Clearing the folder with null stops later tests from writing into this test's file.
  void TearDown() override { SetLogFolder(nullptr); }
  static const char* LK_TEST_TMP_ROOT() {
    const char* t = getenv("LK_TEST_TMP");
    return t ? t : "/tmp";
  }
  std::string dir_;
};

TEST_F(LogTest, OldFileIsReplacedAndLinesCarryCtimeStamp) {
  {
    std::ofstream old(dir_ + "/logfile.txt");
    old << "previous run\n";
  }
  SetLogFolder(dir_.c_str());
  Log("x");
  std::string text = ReadAll(dir_ + "/logfile.txt");
  EXPECT_EQ(text.find("previous run"), std::string::npos);
  // "Sat Dec 12 05:30:41 2026: x\n"
  ASSERT_EQ(text.size(), 24u + 2 + 1 + 1) << text;
  EXPECT_EQ(text.substr(24), ": x\n");
  // These positions only check the shape of the stamp: the space after the weekday and the colons
  // of the time of day.
  EXPECT_EQ(text[3], ' ');
  EXPECT_EQ(text[13], ':');
  EXPECT_EQ(text[16], ':');
}

TEST_F(LogTest, LongMessageIsWrittenWhole) {
  SetLogFolder(dir_.c_str());
  std::string big(10000, 'q');
  Log("%s", big.c_str());
  std::string text = ReadAll(dir_ + "/logfile.txt");
  EXPECT_NE(text.find(big + "\n"), std::string::npos);
}

TEST_F(LogTest, MemoryCeilingTextKeepsTheSameFile) {
  SetLogFolder(dir_.c_str());
  std::string path = GetLogPath();
  SetLogFolder("__MEMORYMAX__=5000");
  EXPECT_EQ(GetLogPath(), path);
  EXPECT_EQ(LogMemoryCeiling(), 5000);
  Log("still here");
  EXPECT_NE(ReadAll(path).find("still here"), std::string::npos);
}

TEST_F(LogTest, WrapsToHalfWayWithMarker) {
  SetLogFolder(dir_.c_str());
  // Fill up to exactly 102400 bytes: every line is 24 + 2 + len + 1 bytes.
  std::string path = GetLogPath();
  // The header is 24 + 2 + 1 for the newline, so a 973-character message makes a line of exactly
  // 1000 bytes.
  const size_t header = 27;
  size_t written = 0;
  // The loop writes 102 such lines (102000 bytes), which leaves rest at 400 to be filled by one
  // line of 373 'b' characters.
  while (written + header + 1000 <= 102400) {
    Log("%s", std::string(1000 - header, 'a').c_str());
    written += 1000;
  }
  size_t rest = 102400 - written;
  ASSERT_GT(rest, header);
  Log("%s", std::string(rest - header, 'b').c_str());
  EXPECT_EQ(ReadAll(path).size(), 102400u);
  // At exactly 102400 the next line still goes to the end.
  Log("at-limit");
  std::string text = ReadAll(path);
  // This line starts at offset 102400, so its text begins 26 bytes later, after the stamp and ":
  // ".
  EXPECT_EQ(text.find("at-limit"), 102400u + 26);
  EXPECT_EQ(text.find("LOG WRAP AROUND"), std::string::npos);
  // Beyond the limit: marker at 51200, then the line.
  Log("wrapped");
  text = ReadAll(path);
  const std::string kMarker =
      "\n\n\n\n ****************** LOG WRAP AROUND ******************\n\n\n\n";
  // Once past the limit the write position moves to 51200, half of 102400, where the marker goes,
  // and the next line follows it.
  EXPECT_EQ(text.find(kMarker), 51200u);
  EXPECT_EQ(text.find("wrapped"), 51200u + kMarker.size() + 26);
  // Older text past the new position is left in place (not truncated).
  EXPECT_NE(text.find("at-limit"), std::string::npos);
}

// A listener that logs is called again for its own line instead of
// deadlocking on the log's lock.
TEST_F(LogTest, ListenerMayLog) {
  std::vector<std::string> seen;
  // Listeners receive the formatted message without the stamp.
  int id = AddLogListener([&](const std::string& m) {
    seen.push_back(m);
    if (m == "outer") Log("from the listener");
  });
  Log("outer");
  RemoveLogListener(id);
  EXPECT_EQ(seen, (std::vector<std::string>{"outer", "from the listener"}));
}

TEST_F(LogTest, ListenersSeeMessagesWithoutAFile) {
  std::string seen;
  int id = AddLogListener([&](const std::string& m) { seen += m + ";"; });
  // No folder is set in this test, yet the listener still gets "one 1"; "two" is missed because
  // the listener was removed first.
  Log("one %d", 1);
  RemoveLogListener(id);
  Log("two");
  EXPECT_EQ(seen, "one 1;");
}

}  // namespace
