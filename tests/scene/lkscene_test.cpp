// lkscene on the game's own scenes and on a game folder with a broken scene.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

namespace {

// Runs lkscene with `args`; its standard output and exit code.
std::string RunLkscene(const std::string& args, int& code) {
  std::string cmd = std::string(LK_BIN_DIR) + "/lkscene " + args + " 2>&1";
  std::string out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) {
    code = -1;
    return out;
  }
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
  int status = pclose(p);
  code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return out;
}

class LksceneTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("lkscene_" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(dir_ / "assets/quest/room");
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  void Write(const std::string& rel, const std::string& text) {
    std::ofstream(dir_ / "assets" / rel, std::ios::binary) << text;
  }
  std::filesystem::path dir_;
};

TEST_F(LksceneTest, EveryDemoSceneLoadsAndIsDrawn) {
  std::filesystem::path assets = std::filesystem::path(LK_TEST_DATA).parent_path().parent_path() / "assets";
  int code = 0;
  std::string out = RunLkscene(assets.string() + " --all --frames 3 --png " + (dir_ / "scene.png").string(), code);
  EXPECT_EQ(code, 0) << out;
  for (const char* scene : {"walkdemo", "garden", "shed"})
    EXPECT_NE(out.find(std::string("== ") + scene + "\n"), std::string::npos) << scene << "\n" << out;
  // Nothing failed to load. Pictures no atlas holds are looked up there
  // first and say so before they come from their files; those lines are
  // not failures.
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("AssignAtlasTexture(", 0) != 0) EXPECT_EQ(line.find("failed"), std::string::npos) << line;
  // Several scenes: each picture has its scene's name.
  for (const char* scene : {"walkdemo", "garden", "shed"}) {
    std::filesystem::path picture = dir_ / (std::string("scene_") + scene + ".png");
    ASSERT_TRUE(std::filesystem::exists(picture)) << picture;
    EXPECT_GT(std::filesystem::file_size(picture), 1000u) << picture;
  }
}

TEST_F(LksceneTest, ABrokenSceneIsReportedAndFailsTheRun) {
  Write("quest/scenelist.lua", "scenelist = { {'Room', 'quest/room/', 'room'}, {'Hall', 'quest/room/', 'hall'} }");
  Write("quest/shared.lua", "");
  Write("quest/room/room.lua", "scene_spec = { actorlist = {} }");
  Write("quest/room/hall.lua", "scene_spec = { actorlist = { ");
  int code = 0;
  std::string out = RunLkscene((dir_ / "assets").string() + " room hall --png " + (dir_ / "out.png").string(), code);
  EXPECT_EQ(code, 1) << out;
  EXPECT_NE(out.find("lkscene: scene hall failed to load"), std::string::npos) << out;
  EXPECT_NE(out.find("hall.lua"), std::string::npos) << out;  // the load's own report names the file
  EXPECT_TRUE(std::filesystem::exists(dir_ / "out_room.png"));
  EXPECT_FALSE(std::filesystem::exists(dir_ / "out_hall.png"));
}

TEST_F(LksceneTest, BadOptionsAreUsageErrors) {
  for (const char* args : {"", "assets", "assets room --all", "assets --frames -1 --all", "assets --bogus --all"}) {
    int code = 0;
    std::string out = RunLkscene(args, code);
    EXPECT_EQ(code, 2) << args << ": " << out;
  }
}

}  // namespace
