/*
 * These tests run the lkfx command-line tool from LK_BIN_DIR on effect files written to a fresh
 * temporary folder. They check the text of its dump, that it writes a PNG, and its exit code when
 * an effect cannot be loaded.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

namespace {

// Runs lkfx with `args`; returns its standard output and exit code.
std::string RunLkfx(const std::string& args, int& exitCode) {
  // Standard error is discarded, so only standard output is captured.
  std::string cmd = std::string(LK_BIN_DIR) + "/lkfx " + args + " 2>/dev/null";
  FILE* pipe = popen(cmd.c_str(), "r");
  std::string out;
  char buffer[512];
  while (pipe && fgets(buffer, sizeof buffer, pipe)) out += buffer;
  int status = pipe ? pclose(pipe) : -1;
  // A failed popen or a process ended by a signal yields -1, so a crash never reads as exit code
  // 0.
  exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return out;
}

class LkfxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A random number in the folder name keeps concurrent runs from sharing a folder.
    dir_ = std::filesystem::temp_directory_path() / ("lkfx_" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(dir_ / "fx");
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  std::string Write(const std::string& name, const std::string& text) {
    // The temporary stream is flushed and closed at the end of this statement, before the path is
    // returned for lkfx to read.
    std::ofstream(dir_ / "fx" / name) << text;
    return (dir_ / "fx" / name).string();
  }
  std::filesystem::path dir_;
};

TEST_F(LkfxTest, DumpShowsLayoutStreamsAndLiveCounts) {
  std::string file = Write("small.lua",
                           "RequireVelocity() pVelocity:Init(Vec2(10, 0))\n"
                           "pPosition:Anim(pPosition + fTimeScale(pVelocity))\n"
                           "SetNumParticles(5) function Update(s) Spawn(2) end\n");
  int code = 0;
  std::string out = RunLkfx(file + " --steps 3 --ms 20 --dump --png " + (dir_ / "last.png").string(), code);
  EXPECT_EQ(code, 0) << out;
  // The dump must contain these lines word for word.
  EXPECT_NE(out.find("layout: 2 2 1 4 1 2 (stride 12 floats)"), std::string::npos) << out;
  EXPECT_NE(out.find("init stream (4 entries)"), std::string::npos) << out;
  EXPECT_NE(out.find("FPush<TVec2>()"), std::string::npos) << out;
  EXPECT_NE(out.find("FAssign(2, 1, 1)"), std::string::npos) << out;
  EXPECT_NE(out.find("FGetParticleParam(base 10, size 2)"), std::string::npos) << out;
  EXPECT_NE(out.find("FTimeScale(2)"), std::string::npos) << out;
  // Two spawns per step against a limit of 5 give 2, then 4, then 6 capped to 5 live particles.
  EXPECT_NE(out.find("step 1: 2 live"), std::string::npos) << out;
  EXPECT_NE(out.find("step 3: 5 live"), std::string::npos) << out;
  EXPECT_GT(std::filesystem::file_size(dir_ / "last.png"), 0u);
}

TEST_F(LkfxTest, EffectThatDoesNotLoadExitsNonZero) {
  int code = 0;
  // A missing file and a script with a syntax error must both end with a non-zero exit code.
  RunLkfx((dir_ / "fx" / "missing.lua").string(), code);
  EXPECT_NE(code, 0);
  std::string broken = Write("broken.lua", "pPosition:Init(Vec2(1,)");
  RunLkfx(broken, code);
  EXPECT_NE(code, 0);
}

}  // namespace
