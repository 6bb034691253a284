#pragma once
// Helpers for tests that run the game executable as a player or host would:
// a fresh folder per test, and a run of build/bin/brambly with its output
// captured. Header-only; LK_BIN_DIR comes from the test's build settings.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/files.h"

namespace game_process {

inline std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// A new folder under the test temp folder, named after the running test.
inline std::string TestFolder(const std::string& prefix) {
  const char* t = getenv("LK_TEST_TMP");
  std::string dir = std::string(t ? t : "/tmp") + "/" + prefix +
                    ::testing::UnitTest::GetInstance()->current_test_info()->name() + "_" + std::to_string(getpid());
  platform::MakeDirectories(dir);
  return dir;
}

struct ProcessResult {
  int exitCode = -1;
  std::string out, err;
};

// Runs the game in `dir` without a display, with XDG_DATA_HOME=`dataHome`,
// extra environment assignments `env`, and `prefix` (a wrapper command such
// as xvfb-run) in front; gives up after 60 seconds.
inline ProcessResult RunGame(const std::string& dir, const std::string& dataHome, const std::string& args,
                             const std::string& env = "", const std::string& prefix = "") {
  std::string cmd = "cd " + dir + " && env -u DISPLAY -u WAYLAND_DISPLAY XDG_DATA_HOME='" + dataHome + "' " + env +
                    " timeout 60 " + prefix + " " + LK_BIN_DIR "/brambly " + args + " >" + dir + "/out.txt 2>" + dir +
                    "/err.txt";
  int status = std::system(cmd.c_str());
  ProcessResult r;
  r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = ReadAll(dir + "/out.txt");
  r.err = ReadAll(dir + "/err.txt");
  return r;
}

}  // namespace game_process
