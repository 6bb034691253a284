// Runs the game on the replay scripts of this folder and checks the exit
// code and the log.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "platform/files.h"

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class ReplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* t = getenv("LK_TEST_TMP");
    dir_ = std::string(t ? t : "/tmp") + "/e2e_" + ::testing::UnitTest::GetInstance()->current_test_info()->name() +
           "_" + std::to_string(getpid());
    platform::MakeDirectories(dir_);
  }
  // Runs a replay of this folder; `gameDir` (optional) is a game folder of
  // this folder to run in instead of the real assets.
  int Play(const std::string& replay, const std::string& gameDir = "") {
    std::string cmd = "cd " + dir_ + " && env -u DISPLAY -u WAYLAND_DISPLAY XDG_DATA_HOME='" + dir_ +
                      "/data' timeout 60 " LK_BIN_DIR "/brambly --headless --multiple --replay=" LK_E2E_DIR "/" +
                      replay + " options=verbosedebug=1";
    if (!gameDir.empty()) cmd += " -wd=" LK_E2E_DIR "/" + gameDir;
    cmd += " >" + dir_ + "/out.txt 2>" + dir_ + "/err.txt";
    int status = std::system(cmd.c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  std::string Err() { return ReadAll(dir_ + "/err.txt"); }
  std::string Log() { return ReadAll(dir_ + "/data/Quillmark/brambly/logfile.txt"); }

  std::string dir_;
};

TEST_F(ReplayTest, DemoDialogAnswersKeysAndClicksAndQuits) {
  EXPECT_EQ(Play("demo_dialog.replay"), 0) << Err() << Log();
  std::string log = Log();
  EXPECT_EQ(log.find("Replay failed"), std::string::npos) << log;
  EXPECT_EQ(log.find("Lua error"), std::string::npos) << log;
  // The second question answered Y ended the game from the script.
  size_t lastQuestion = log.rfind("Modal layer closed: 'scripts/quitconfirm.lua'");
  size_t end = log.find("Game main loop ended");
  ASSERT_NE(lastQuestion, std::string::npos) << log;
  EXPECT_LT(lastQuestion, end);
}

TEST_F(ReplayTest, BrokenLayoutIsReportedAndTheGameGoesOn) {
  EXPECT_EQ(Play("layout_error.replay", "layout_error"), 0) << Err() << Log();
  std::string log = Log();
  EXPECT_NE(log.find("broken.lua:3:"), std::string::npos) << log;
  EXPECT_EQ(log.find("Modal layer closed: 'scripts/broken.lua'"), log.rfind("Modal layer closed: 'scripts/broken.lua'"));
  EXPECT_NE(log.find("Game main loop ended"), std::string::npos) << log;
}

}  // namespace
