// Runs the game on the replay scripts of this folder and checks the exit
// code and the log.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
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
  EXPECT_NE(log.find("Switching current directory to: " LK_E2E_DIR "/layout_error"), std::string::npos) << log;
  EXPECT_NE(log.find("broken.lua:3:"), std::string::npos) << log;
  EXPECT_EQ(log.find("Modal layer closed: 'scripts/broken.lua'"), log.rfind("Modal layer closed: 'scripts/broken.lua'"));
  EXPECT_NE(log.find("Game main loop ended"), std::string::npos) << log;
}

TEST_F(ReplayTest, DamagedPreferencesAreKeptAsideAndTheGamePlays) {
  std::string folder = dir_ + "/data/Quillmark/brambly";
  std::filesystem::create_directories(folder);
  // A section record, then a record no reader knows.
  std::string damaged("USER\2\0\0\0\0\0JUNK\4\0\0\0abcd", 22);
  std::ofstream(folder + "/prefs.dat", std::ios::binary) << damaged;
  // A replacement abandoned by a killed run.
  pid_t gone = fork();
  if (gone == 0) _exit(0);
  waitpid(gone, nullptr, 0);
  std::string abandoned = folder + "/prefs.dat." + std::to_string(gone) + "-0.lktmp";
  std::ofstream(abandoned) << "half";

  EXPECT_EQ(Play("damaged_prefs.replay"), 0) << Err() << Log();
  EXPECT_EQ(ReadAll(folder + "/prefs.dat.bad"), damaged);
  // Saved again at exit from what was read: the global section alone.
  EXPECT_EQ(ReadAll(folder + "/prefs.dat"), std::string("USER\2\0\0\0\0\0", 10));
  EXPECT_FALSE(std::filesystem::exists(abandoned));
}

TEST_F(ReplayTest, TitleEffectsMoveAndBurstOnAClick) {
  // The game writes screenshots beside itself (it runs in its own folder).
  const std::string shots = LK_BIN_DIR "/effects_";
  for (const char* name : {"a.png", "b.png", "burst.png"}) std::remove((shots + name).c_str());
  EXPECT_EQ(Play("title_effects.replay"), 0) << Err() << Log();
  std::string log = Log();
  EXPECT_EQ(log.find("Replay failed"), std::string::npos) << log;
  EXPECT_EQ(log.find("Lua error"), std::string::npos) << log;
  std::string a = ReadAll(shots + "a.png"), b = ReadAll(shots + "b.png");
  ASSERT_FALSE(a.empty());
  ASSERT_FALSE(b.empty());
  EXPECT_NE(a, b) << "the effects did not move between the screenshots";
  EXPECT_NE(ReadAll(shots + "burst.png"), b);
}

TEST_F(ReplayTest, BrokenEffectIsReportedAndTheGameRunsOn) {
  EXPECT_EQ(Play("fx_error.replay", "fx_error"), 0) << Err() << Log();
  std::string log = Log();
  EXPECT_NE(log.find("fx/broken.lua:2:"), std::string::npos) << log;
  EXPECT_NE(log.find("Game main loop ended"), std::string::npos) << log;
}

TEST_F(ReplayTest, WalkDemoOpensWalksAndLeavesWithQ) {
  // The game writes screenshots beside itself (it runs in its own folder).
  const std::string shots = LK_BIN_DIR "/walk_";
  for (const char* name : {"a.png", "b.png"}) std::remove((shots + name).c_str());
  EXPECT_EQ(Play("walk_demo.replay"), 0) << Err() << Log();
  std::string a = ReadAll(shots + "a.png"), b = ReadAll(shots + "b.png");
  ASSERT_FALSE(a.empty());
  ASSERT_FALSE(b.empty());
  EXPECT_NE(a, b) << "the screen did not show the heroine walking";
  std::string log = Log();
  EXPECT_EQ(log.find("Replay failed"), std::string::npos) << log;
  EXPECT_EQ(log.find("Lua error"), std::string::npos) << log;
  EXPECT_NE(log.find("Game main loop ended"), std::string::npos) << log;
}

TEST_F(ReplayTest, MainScriptUsesTheGameObjectLayer) {
  EXPECT_EQ(Play("game_objects.replay", "game_objects"), 0) << Err() << Log();
  std::string log = Log();
  EXPECT_NE(log.find("File @scripts/mainloop.lua\nLine 11"), std::string::npos) << log;
  EXPECT_EQ(log.find("Lua error"), std::string::npos) << log;
}

TEST_F(ReplayTest, DiarySlidesInAndOutAndTheErrorBoxClosesWithOk) {
  const std::string shots = LK_BIN_DIR "/gamewin_";
  for (const char* name : {"diary.png", "error.png"}) std::remove((shots + name).c_str());
  EXPECT_EQ(Play("game_windows.replay"), 0) << Err() << Log();
  EXPECT_FALSE(ReadAll(shots + "diary.png").empty());
  EXPECT_FALSE(ReadAll(shots + "error.png").empty());
  std::string log = Log();
  EXPECT_EQ(log.find("Replay failed"), std::string::npos) << log;
  EXPECT_NE(log.find("Game main loop ended"), std::string::npos) << log;
  EXPECT_EQ(log.find("No transition window!"), std::string::npos) << log;
}

}  // namespace
