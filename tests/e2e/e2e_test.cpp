// Runs the game on the replay scripts of this folder and checks the exit
// code and the log.
#include <gtest/gtest.h>

#include <fstream>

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

TEST_F(ReplayTest, TitleScreenControlsAllAnswerAndQuitEndsTheGame) {
  // The game runs in its own folder: screenshots go to this test's folder.
  std::string script = ReadAll(LK_E2E_DIR "/title_screen.replay");
  ASSERT_FALSE(script.empty());
  for (size_t at = script.find("\nscreenshot "); at != std::string::npos; at = script.find("\nscreenshot ", at + 1))
    script.insert(at + 12, dir_ + "/");
  std::ofstream(dir_ + "/title_screen.replay") << script;
  std::string args = "--headless --multiple --replay=" + dir_ + "/title_screen.replay options=verbosedebug=1";
  EXPECT_EQ(game_process::RunGame(dir_, dir_ + "/data", args).exitCode, 0) << Err() << Log();
  std::string log = Log();
  EXPECT_EQ(log.find("Replay failed"), std::string::npos) << log;
  EXPECT_EQ(log.find("Lua error"), std::string::npos) << log;
  // The round button's corner is outside its mask: one press only.
  EXPECT_EQ(log.find("Button pressed: 'lantern'"), log.rfind("Button pressed: 'lantern'"));
  EXPECT_LT(log.find("Button pressed: 'quit'"), log.find("Game main loop ended"));
  for (const char* shot : {"title_hovered.png", "title_pressed.png", "title_link_hovered.png", "title_edited.png"})
    EXPECT_GT(ReadAll(dir_ + "/" + shot).size(), 1000u) << shot;
}

TEST_F(ReplayTest, BrokenLayoutIsReportedAndTheGameGoesOn) {
  EXPECT_EQ(Play("layout_error.replay", "layout_error"), 0) << Err() << Log();
  std::string log = Log();
  EXPECT_NE(log.find("broken.lua:3:"), std::string::npos) << log;
  EXPECT_EQ(log.find("Modal layer closed: 'scripts/broken.lua'"), log.rfind("Modal layer closed: 'scripts/broken.lua'"));
  EXPECT_NE(log.find("Game main loop ended"), std::string::npos) << log;
}

}  // namespace
