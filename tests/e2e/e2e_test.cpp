// Runs the game on the replay scripts of this folder and checks the exit
// code and the log.
#include <gtest/gtest.h>

#include "../common/game_process.h"

namespace {

using game_process::ReadAll;

class ReplayTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = game_process::TestFolder("e2e_"); }
  // Runs a replay of this folder; `gameDir` (optional) is a game folder of
  // this folder to run in instead of the real assets.
  int Play(const std::string& replay, const std::string& gameDir = "") {
    std::string args = "--headless --multiple --replay=" LK_E2E_DIR "/" + replay + " options=verbosedebug=1";
    if (!gameDir.empty()) args += " -wd=" LK_E2E_DIR "/" + gameDir;
    return game_process::RunGame(dir_, dir_ + "/data", args).exitCode;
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
  EXPECT_NE(log.find("Switching current directory to: " LK_E2E_DIR "/layout_error"), std::string::npos) << log;
  EXPECT_NE(log.find("broken.lua:3:"), std::string::npos) << log;
  EXPECT_EQ(log.find("Modal layer closed: 'scripts/broken.lua'"), log.rfind("Modal layer closed: 'scripts/broken.lua'"));
  EXPECT_NE(log.find("Game main loop ended"), std::string::npos) << log;
}

}  // namespace
