// Runs the qmpack tool as content authors do.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/res/res_fixture.h"

namespace {

// Runs the built qmpack binary from LK_BIN_DIR inside the scratch folder and keeps its combined
// output for the checks.
class Qmpack : public ResFixture {
 protected:
  // Runs qmpack with `args`; returns the exit status, output in `out_`.
  int Run(const std::string& args) {
    // Both output streams go to out.txt, and the shell writes the exit status to status.txt.
    // std::system returns the status of the whole shell line, whose last command is echo.
    std::string cmd = std::string(LK_BIN_DIR) + "/qmpack " + args + " > out.txt 2>&1; echo $? > status.txt";
    if (std::system(cmd.c_str()) != 0) return -1;
    out_ = Slurp("out.txt");
    std::string status = Slurp("status.txt");
    // A missing status file reads as empty and gives -1.
    return status.empty() ? -1 : std::atoi(status.c_str());
  }
  std::string Slurp(const std::string& path) {
    std::ifstream in(root_ / path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  std::string out_;
};

TEST_F(Qmpack, RoundTripsAFolderThatTheEngineMounts) {
  Write("src/b.txt", "bee");
  Write("src/A.txt", "ay\r\n");
  Write("src/sub/deep/c.bin", std::string("\0\1\2\3", 4));
  Write("src/sub/empty.dat", "");
  Write("src/.svn/entries", "skip me");
  ASSERT_EQ(Run("create assets/pack.qmp src"), 0) << out_;
  ASSERT_EQ(Run("list assets/pack.qmp"), 0) << out_;
  // Sorted, "/" between folders, ".svn" left out.
  std::istringstream lines(out_);
  std::vector<std::string> names;
  // Each listed line ends with the member name after its last space.
  for (std::string line; std::getline(lines, line);) names.push_back(line.substr(line.rfind(' ') + 1));
  EXPECT_EQ(names, (std::vector<std::string>{"A.txt", "b.txt", "sub/deep/c.bin", "sub/empty.dat"}));
  ASSERT_EQ(Run("verify assets/pack.qmp"), 0) << out_;
  EXPECT_NE(out_.find("OK, 4 members"), std::string::npos) << out_;

  ASSERT_EQ(Run("extract assets/pack.qmp out"), 0) << out_;
  for (const char* f : {"A.txt", "b.txt", "sub/deep/c.bin", "sub/empty.dat"})
    EXPECT_EQ(Slurp(std::string("out/") + f), Slurp(std::string("src/") + f)) << f;
  // Extraction does not recreate the skipped .svn folder.
  EXPECT_FALSE(std::filesystem::exists(root_ / "out/.svn"));

  // The pack lies in "assets", so the index mounts it.
  BuildFileIndex();
  // The archive keeps the "\r\n"; text reading turns it into "\n".
  EXPECT_EQ(ReadVirtual("a.txt", kFileReadText), "ay\n");
  EXPECT_EQ(ReadVirtual("SUB/DEEP/C.BIN"), std::string("\0\1\2\3", 4));
  EXPECT_EQ(ReadVirtual("sub/empty.dat"), "");
}

TEST_F(Qmpack, DamagedArchivesExitNonZeroNamingTheFault) {
  Write("src/a.txt", "some data here");
  ASSERT_EQ(Run("create good.qmp src"), 0) << out_;
  std::string good = Slurp("good.qmp");
  // Copies the good archive with one byte replaced.
  auto withByte = [&](size_t at, char value) {
    std::string s = good;
    s[at] = value;
    return s;
  };
  // Each case names the damage, the archive bytes and the text the tool must print for it.
  struct Case {
    const char* what;
    std::string bytes;
    const char* fault;
  } cases[] = {
      {"truncated", good.substr(0, 6), "too short"},
      {"data cut off", good.substr(0, good.size() - 3), "lies outside the file"},
      {"wrong magic", withByte(0, 'X'), "wrong magic"},
      {"negative count", withByte(7, '\x80'), "negative entry count"},
      {"huge count", withByte(6, '\x7f'), "does not fit"},
      {"name longer than the data", withByte(8, '\xff'), "runs past the end"},
      {"escaping name", std::string("QMPK\1\0\0\0\x06../etc\x13\0\0\0\0\0\0\0", 23), "unsafe member name"},
  };
  for (const Case& c : cases) {
    Write("bad.qmp", c.bytes);
    for (const char* command : {"verify", "list"}) {
      // A damaged archive gives exit status 1 for both verify and list.
      EXPECT_EQ(Run(std::string(command) + " bad.qmp"), 1) << c.what;
      EXPECT_NE(out_.find("bad.qmp: damaged archive: "), std::string::npos) << c.what << ": " << out_;
      EXPECT_NE(out_.find(c.fault), std::string::npos) << c.what << ": " << out_;
    }
    // Extraction refuses them too.
    EXPECT_EQ(Run("extract bad.qmp out"), 1) << c.what;
  }
  // The "../etc" member was not written outside the output folder.
  EXPECT_FALSE(std::filesystem::exists(root_ / "etc"));
  EXPECT_EQ(Run("verify nothing.qmp"), 1);
  EXPECT_NE(out_.find("nothing.qmp: no such file"), std::string::npos) << out_;
  // An unknown command exits with 2 and prints usage.
  EXPECT_EQ(Run("frobnicate x"), 2);
  EXPECT_NE(out_.find("usage:"), std::string::npos);
}

TEST_F(Qmpack, NamesThatCollideIgnoringCaseAreReported) {
  std::string bytes, error;
  // BuildArchive accepts names that differ only in case, so verify must be the one to catch them.
  ASSERT_TRUE(res::BuildArchive({{"Img.png", "1"}, {"img.PNG", "2"}}, bytes, error));
  Write("dup.qmp", bytes);
  EXPECT_EQ(Run("verify dup.qmp"), 1);
  EXPECT_NE(out_.find("\"Img.png\" and \"img.PNG\" are the same ignoring case"), std::string::npos) << out_;
}

}  // namespace
