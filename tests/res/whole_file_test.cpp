// Whole-file replacement and the start-up clean-up of abandoned writes.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

#include "platform/file_replace.h"
#include "res/whole_file.h"
#include "tests/res/res_fixture.h"

namespace {

// Adds empty user and common data folders, registered as roots, to the scratch folder, plus
// helpers for reading files and listing folders.
class WholeFile : public ResFixture {
 protected:
  void SetUp() override {
    ResFixture::SetUp();
    std::filesystem::create_directories(root_ / "user");
    std::filesystem::create_directories(root_ / "common");
    RegisterFileRoots(Abs("user"), Abs("common"), Abs("desktop"));
  }
  void TearDown() override {
    // Clears any injected failure so it cannot reach the next test.
    platform::InjectReplaceFault(platform::ReplaceFault::kNone);
    ResFixture::TearDown();
  }
  std::string Slurp(const std::string& path) {
    std::ifstream in(root_ / path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    // Only file names are kept, sorted so that comparisons do not depend on directory order.
    for (const auto& e : std::filesystem::directory_iterator(root_ / folder)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  // A process id that no longer runs.
  static pid_t DeadPid() {
    // The child exits at once and is reaped, so its id names a process that has ended.
    pid_t child = fork();
    if (child == 0) _exit(0);
    waitpid(child, nullptr, 0);
    return child;
  }
};

TEST_F(WholeFile, ReplacesTheFileAndKeepsItsPermissions) {
  Write("user/prefs.dat", "old contents");
  chmod(Abs("user/prefs.dat").c_str(), 0600);
  std::string reason;
  // The data holds a NUL byte, so all 9 bytes must be written.
  ASSERT_TRUE(ReplaceWholeFile("user:prefs.dat", std::string("new\0bytes", 9), reason)) << reason;
  EXPECT_EQ(Slurp("user/prefs.dat"), std::string("new\0bytes", 9));
  struct stat st;
  ASSERT_EQ(stat(Abs("user/prefs.dat").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  // No temporary file is left beside the result.
  EXPECT_EQ(Names("user"), std::vector<std::string>{"prefs.dat"});

  // New files, also in missing sub-folders of a data folder.
  ASSERT_TRUE(ReplaceWholeFile("common:Sub/display.xml", "<Settings/>", reason)) << reason;
  // The missing folder is made as lower-case "sub".
  EXPECT_EQ(Slurp("common/sub/display.xml"), "<Settings/>");
  // A name without a data-folder root is refused.
  EXPECT_FALSE(ReplaceWholeFile("scripts/a.lua", "x", reason));
}

TEST_F(WholeFile, AFailureAtAnyStepKeepsTheOldFileAndLeavesNoTemporaryFile) {
  const std::pair<platform::ReplaceFault, const char*> faults[] = {
      {platform::ReplaceFault::kCreate, "cannot create"},
      {platform::ReplaceFault::kWrite, "cannot write"},
      {platform::ReplaceFault::kSync, "cannot flush"},
      {platform::ReplaceFault::kRename, "cannot rename"}};
  Write("user/prefs.dat", "old contents");
  // Each step's injected failure must show in the reason and leave both the old file and the
  // folder listing unchanged.
  for (const auto& [fault, text] : faults) {
    platform::InjectReplaceFault(fault);
    std::string reason;
    EXPECT_FALSE(ReplaceWholeFile("user:prefs.dat", "new contents", reason));
    EXPECT_NE(reason.find(text), std::string::npos) << reason;
    EXPECT_EQ(Slurp("user/prefs.dat"), "old contents");
    EXPECT_EQ(Names("user"), std::vector<std::string>{"prefs.dat"}) << text;
    // Each fault fires once.
    EXPECT_TRUE(ReplaceWholeFile("common:other.dat", "x", reason)) << reason;
  }
}

TEST_F(WholeFile, StartUpRemovesOnlyWritesWhoseWriterIsGone) {
  pid_t dead = DeadPid();
  // Temporary names take the form target.pid-number.lktmp.
  std::string deadName = "prefs.dat." + std::to_string(dead) + "-0.lktmp";
  Write("user/" + deadName, "half");
  Write("common/display.xml." + std::to_string(dead) + "-3.lktmp", "half");
  // A writer that still runs: another process, lock not (yet) taken.
  Write("user/prefs.dat.1-0.lktmp", "init is running");
  // A writer of this process that holds its lock.
  std::string held = "user/hiscore.dat." + std::to_string(DeadPid()) + "-1.lktmp";
  Write(held, "being written");
  int fd = open(Abs(held).c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  // The pid in this name has ended, so only the exclusive lock taken here keeps the file from
  // removal.
  ASSERT_EQ(flock(fd, LOCK_EX), 0);
  // Names that are not ours.
  Write("user/notes.lktmp", "a");
  Write("user/prefs.dat.x-1.lktmp", "b");

  // The sweep runs while the lock is held; the lock is released only afterwards.
  RemoveAbandonedReplacements();
  close(fd);
  EXPECT_EQ(Names("user"), (std::vector<std::string>{std::filesystem::path(held).filename(), "notes.lktmp",
                                                     "prefs.dat.1-0.lktmp", "prefs.dat.x-1.lktmp"}));
  // The dead writer's file in common was removed too.
  EXPECT_TRUE(Names("common").empty());
}

}  // namespace
