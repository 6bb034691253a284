// Runs the game executable as a player or a host would and checks what it
// leaves behind.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>

#include "../common/game_process.h"
#include "gfx/image_codec.h"
#include "platform/files.h"
#include "platform/single_instance.h"

namespace {

using game_process::ProcessResult;
using game_process::ReadAll;

class GameProcessTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = game_process::TestFolder("game_");
    dataHome_ = dir_ + "/data";
  }

  std::string Write(const std::string& name, const std::string& text) {
    std::string path = dir_ + "/" + name;
    std::ofstream(path) << text;
    return path;
  }

  // env: extra "NAME=value " assignments; args: the command line.
  ProcessResult Start(const std::string& args, const std::string& env = "", const std::string& prefix = "") {
    return game_process::RunGame(dir_, dataHome_, args, env, prefix);
  }

  std::string LogText() { return ReadAll(dataHome_ + "/Quillmark/brambly/logfile.txt"); }

  std::string dir_, dataHome_;
};

TEST_F(GameProcessTest, HeadlessReplayQuitsCleanlyAndLeavesTheStartLine) {
  std::string replay = Write("r.txt", "wait 250\nexpect-log brambly, version\nkey alt+F1\nclick 400 300\nquit\n");
  ProcessResult r = Start("--headless --multiple --replay=" + replay);
  EXPECT_EQ(r.exitCode, 0) << r.err;
  std::string log = LogText();
  EXPECT_NE(log.find(": brambly, version 0."), std::string::npos) << log;
}

TEST_F(GameProcessTest, OldLogIsReplacedOnStart) {
  platform::MakeDirectories(dataHome_ + "/Quillmark/brambly");
  std::ofstream(dataHome_ + "/Quillmark/brambly/logfile.txt") << "from an earlier run\n";
  std::string replay = Write("r.txt", "quit\n");
  ASSERT_EQ(Start("--headless --multiple --replay=" + replay).exitCode, 0);
  EXPECT_EQ(LogText().find("earlier run"), std::string::npos);
}

TEST_F(GameProcessTest, FailedExpectationExitsNonZero) {
  std::string replay = Write("r.txt", "expect-log this line is never logged\nquit\n");
  ProcessResult r = Start("--headless --multiple --replay=" + replay);
  EXPECT_NE(r.exitCode, 0);
  EXPECT_NE(r.err.find("r.txt:1"), std::string::npos) << r.err;
}

TEST_F(GameProcessTest, BadStartsGiveAMessageAndANonZeroExit) {
  std::string bad = Write("bad.txt", "wait\n");
  std::string quit = Write("quit.txt", "quit\n");
  struct Case {
    std::string args, env;
    int code;
    std::string message;
  } cases[] = {
      {"--headless --multiple --replay=" + bad, "", 2, "bad.txt:1"},
      {"--headless --multiple --replay=" + dir_ + "/missing.txt", "", 2, "cannot read replay script"},
      {"--multiple -wnd=0", "", 255, "host window"},
      {"--multiple --replay=" + quit, "", 1, "Cannot open the game window"},
      {"--headless --multiple", "XDG_DATA_HOME=/proc/no-such-place", 1, "cannot be created or written"},
  };
  for (const Case& c : cases) {
    ProcessResult r = Start(c.args, c.env);
    EXPECT_EQ(r.exitCode, c.code) << c.args;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << ": " << r.err;
  }
}

TEST_F(GameProcessTest, SettingsFileNameBecomesTitleAndMissingOneIsFine) {
  // A game folder of its own, chosen with -wd=: its settings rename the game
  // and its strings have no "windowtitle", so the name is the title too.
  platform::MakeDirectories(dir_ + "/game/assets");
  Write("game/assets/settings.xml", "<settings><gamename>Otherworld</gamename><verbosedebug>1</verbosedebug></settings>");
  std::string replay = Write("r.txt", "expect-log Otherworld, version\nexpect-log Window title: Otherworld\nquit\n");
  ProcessResult r = Start("--headless --multiple --replay=" + replay + " -wd=" + dir_ + "/game");
  EXPECT_EQ(r.exitCode, 0) << r.err << LogText();

  // No settings file and no strings at all: the game still starts.
  platform::MakeDirectories(dir_ + "/empty");
  replay = Write("r2.txt", "expect-log brambly, version\nexpect-log No string table\nquit\n");
  r = Start("--headless --multiple --replay=" + replay + " -wd=" + dir_ + "/empty");
  EXPECT_EQ(r.exitCode, 0) << r.err << LogText();
}

TEST_F(GameProcessTest, HelpAndVersionAnswerWithoutStarting) {
  ProcessResult r = Start("--version");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out.rfind("brambly 0.", 0), 0u) << r.out;
  r = Start("--help");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(r.out.find("--replay=FILE"), std::string::npos);
  EXPECT_FALSE(platform::FileExists(dataHome_ + "/Quillmark/brambly/logfile.txt"));
}

TEST_F(GameProcessTest, SecondCopyRaisesTheFirstAndExitsZero) {
  // This test holds the instance lock the way a running game would.
  char exe[4096];
  ssize_t n = readlink(LK_BIN_DIR "/brambly", exe, sizeof exe - 1);
  std::string path = n > 0 ? std::string(exe, n) : std::string(LK_BIN_DIR "/brambly");
  if (path[0] != '/') path = LK_BIN_DIR "/brambly";
  char resolved[4096];
  ASSERT_TRUE(realpath(path.c_str(), resolved));
  bool running = false;
  auto first = platform::SingleInstance::Acquire(platform::SingleInstance::NameFromPath(resolved), running);
  ASSERT_TRUE(first) << "another copy of the game is running";
  std::string replay = Write("r.txt", "quit\n");
  ProcessResult r = Start("--headless --replay=" + replay);
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_TRUE(first->TakeRaiseRequest());
  EXPECT_FALSE(platform::FileExists(dataHome_ + "/Quillmark/brambly/logfile.txt"));
}

// Red pixels in the overlay's corner of an 800 x 600 screenshot, or -1 when
// the file is not such a PNG.
int OverlayRedPixels(const std::string& path) {
  TDecodedImage image;
  if (!DecodePng(ReadAll(path), image) || image.width != 800 || image.height != 600) return -1;
  int red = 0;
  for (unsigned y = 0; y < 64; ++y) {
    for (unsigned x = 0; x < 300; ++x) {
      uint32_t p = image.canvas[y * image.side + x];
      if (((p >> 16) & 0xFF) > 150 && ((p >> 8) & 0xFF) < 80 && (p & 0xFF) < 80) ++red;
    }
  }
  return red;
}

TEST_F(GameProcessTest, ScreenshotAfterAltF1ShowsTheOverlay) {
  std::string replay = Write("r.txt", "wait 200\nscreenshot " + dir_ + "/before.png\nkey alt+F1\nwait 200\nscreenshot " +
                                          dir_ + "/after.png\nquit\n");
  ProcessResult r = Start("--headless --multiple --replay=" + replay);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(OverlayRedPixels(dir_ + "/before.png"), 0);
  EXPECT_GT(OverlayRedPixels(dir_ + "/after.png"), 200);
}

TEST_F(GameProcessTest, WindowUnderXvfbClosesOnACloseRequest) {
  if (std::system("command -v xvfb-run >/dev/null 2>&1") != 0) GTEST_SKIP() << "xvfb-run is not installed";
  // The close request asks first; "y" answers yes and the game ends before
  // the script runs out.
  std::string replay = Write("r.txt", "wait 100\nmove 10 10\nclose\nwait 100\nkey y\nwait 1000\n");
  // The real window loads the system's X11 and GL libraries, whose own
  // allocations the leak checker cannot trace; the game's code is
  // leak-checked by the headless runs above. No sound card is needed.
  ProcessResult r = Start("--multiple --replay=" + replay,
                          "SDL_AUDIODRIVER=dummy ASAN_OPTIONS=detect_leaks=0:abort_on_error=1",
                          "xvfb-run -a -s '-screen 0 1024x768x24'");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(LogText().find("Game main loop ended"), std::string::npos);
}

}  // namespace
