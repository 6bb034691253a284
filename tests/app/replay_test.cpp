/*
 * Checks TReplay scripts. Parse rejects bad lines with the file name and line number. Each Feed
 * posts the next commands as native messages onto a headless window, and a wait holds them until
 * the virtual clock reaches it. Mouse, key and text commands become message sequences, expect-log
 * counts lines that were never logged, screenshot without a renderer marks the replay failed, and
 * an explicit quit or the end of the script posts Quit.
 */
#include "app/replay.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "app/log.h"
#include "platform/native_window.h"
#include "platform/time.h"

namespace {

using platform::MsgKind;

class ReplayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::UseVirtualTime(true);
    // Virtual time lets the tests step the clock that wait commands are measured against.
    window_ = platform::CreateHeadlessWindow("t", 800, 600);
  }
  void TearDown() override { platform::UseVirtualTime(false); }
  // Draining empties the window's queue, so each check sees only what the last Feed posted.
  std::vector<platform::NativeMessage> Drain() {
    std::vector<platform::NativeMessage> out;
    platform::NativeMessage m;
    while (window_->PeekMessage(m)) out.push_back(m);
    return out;
  }
  std::unique_ptr<platform::NativeWindow> window_;
};

TEST_F(ReplayTest, BadScriptsNameTheLine) {
  struct Case {
    const char* text;
    const char* fragment;
  } cases[] = {{"wait\n", "r.txt:1: wait needs"},
               {"\n# note\nclick 10\n", "r.txt:3: click needs X and Y"},
               {"key ctrl+nokey\n", "unknown key"},
               {"jump 3\n", "unknown command"},
               {"wait -5\n", "wait needs"},
               {"quit now\n", "takes no argument"},
               {"press 4\n", "press needs X and Y"},
               {"release\n", "release needs X and Y"},
               {"clipboard\n", "clipboard needs an argument"}};
  for (const Case& c : cases) {
    std::string error;
    EXPECT_EQ(TReplay::Parse(c.text, "r.txt", error), nullptr) << c.text;
    EXPECT_NE(error.find(c.fragment), std::string::npos) << error;
  }
  std::string error;
  // An unreadable file is reported through the same error string.
  EXPECT_EQ(TReplay::Load("/nonexistent/replay.txt", error), nullptr);
  EXPECT_NE(error.find("cannot read"), std::string::npos);
}

TEST_F(ReplayTest, WaitHoldsInputUntilTheClockReachesIt) {
  std::string error;
  auto replay = TReplay::Parse("wait 100\nclick 5 6\nquit\n", "r", error);
  ASSERT_TRUE(replay) << error;
  replay->Feed(*window_);
  EXPECT_TRUE(Drain().empty());
  // At 99 ms nothing is posted; only when 100 ms of virtual time have passed does the held input
  // go out.
  platform::AdvanceVirtualTime(99);
  replay->Feed(*window_);
  EXPECT_TRUE(Drain().empty());
  platform::AdvanceVirtualTime(1);
  replay->Feed(*window_);
  auto msgs = Drain();
  // After the wait one Feed posts the click as a move, a down and an up; the quit only comes on
  // the next Feed.
  ASSERT_EQ(msgs.size(), 3u);
  EXPECT_EQ(msgs[0].kind, MsgKind::MouseMove);
  EXPECT_EQ(msgs[1].kind, MsgKind::LButtonDown);
  EXPECT_EQ(msgs[1].x, 5);
  EXPECT_EQ(msgs[1].y, 6);
  EXPECT_EQ(msgs[2].kind, MsgKind::LButtonUp);
  replay->Feed(*window_);
  msgs = Drain();
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0].kind, MsgKind::Quit);
  EXPECT_TRUE(replay->Finished());
}

TEST_F(ReplayTest, PressAndReleaseHoldTheLeftButtonAcrossMovesAndClipboardFillsTheClipboard) {
  std::string error;
  auto replay = TReplay::Parse("clipboard two words\npress 10 20\nmove 30 20\nrelease 40 25\n", "r", error);
  ASSERT_TRUE(replay) << error;
  std::vector<std::pair<MsgKind, int>> seen;
  // Over the three Feeds, press posts a move and a down with no up, move posts moves while the
  // button stays down, and release posts a move and then an up at the release point.
  for (int i = 0; i < 3; ++i) {
    replay->Feed(*window_);
    for (const auto& m : Drain()) seen.push_back({m.kind, m.x});
  }
  EXPECT_EQ(window_->ClipboardText(), "two words");
  std::vector<std::pair<MsgKind, int>> want = {{MsgKind::MouseMove, 10}, {MsgKind::LButtonDown, 10},
                                               {MsgKind::MouseMove, 30}, {MsgKind::MouseMove, 40},
                                               {MsgKind::LButtonUp, 40}};
  EXPECT_EQ(seen, want);
}

TEST_F(ReplayTest, KeysCarryModifiersAndCharactersAndTextIsUtf16) {
  std::string error;
  auto replay = TReplay::Parse("key alt+F1\nkey shift+a\ntext h\xC3\xA9\xF0\x9F\x98\x80\n", "r", error);
  ASSERT_TRUE(replay) << error;
  replay->Feed(*window_);
  auto msgs = Drain();
  ASSERT_EQ(msgs.size(), 2u);  // no character with alt
  EXPECT_EQ(msgs[0].vk, platform::vk::kF1);
  EXPECT_TRUE(msgs[0].alt);
  replay->Feed(*window_);
  msgs = Drain();
  // shift+a posts vk 'A' with shift set, followed by the character 'A'.
  ASSERT_EQ(msgs.size(), 3u);
  EXPECT_EQ(msgs[0].vk, 'A');
  EXPECT_TRUE(msgs[0].shift);
  EXPECT_EQ(msgs[1].charCode, static_cast<uint32_t>('A'));
  replay->Feed(*window_);
  msgs = Drain();
  // The UTF-8 text becomes one message per UTF-16 unit: 'h', 0xE9, and the surrogate pair 0xD83D
  // 0xDE00.
  ASSERT_EQ(msgs.size(), 4u);
  EXPECT_EQ(msgs[0].charCode, static_cast<uint32_t>('h'));
  EXPECT_EQ(msgs[1].charCode, 0xE9u);
  EXPECT_EQ(msgs[2].charCode, 0xD83Du);
  EXPECT_EQ(msgs[3].charCode, 0xDE00u);
}

TEST_F(ReplayTest, ExpectLogChecksLinesSoFarAndEndOfScriptQuits) {
  std::string error;
  auto replay = TReplay::Parse("expect-log hello there\nexpect-log never written\n", "r", error);
  ASSERT_TRUE(replay);
  // expect-log matches a substring of a line already logged, so "hello there" is found; the
  // never-logged line counts as one failure, and the script's end posts Quit.
  Log("well, hello there!");
  replay->Feed(*window_);
  EXPECT_EQ(replay->Failures(), 1);
  auto msgs = Drain();
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0].kind, MsgKind::Quit);
}

// Other threads log while the replay checks its expectations; the sanitizer
// tree reports an unguarded list.
TEST_F(ReplayTest, ExpectLogReadsLinesThatOtherThreadsAppend) {
  std::string script;
  // All 300 expectations must find a line the worker keeps appending while Feed reads the log.
  for (int i = 0; i < 300; ++i) script += "expect-log from the worker\n";
  std::string error;
  auto replay = TReplay::Parse(script, "r", error);
  ASSERT_TRUE(replay) << error;
  std::atomic<bool> stop{false}, started{false};
  std::thread worker([&] {
    while (!stop) {
      Log("from the worker");
      started = true;
    }
  });
  while (!started) std::this_thread::yield();
  replay->Feed(*window_);
  stop = true;
  worker.join();
  EXPECT_EQ(replay->Failures(), 0);
}

TEST_F(ReplayTest, ScreenshotWithoutARendererFails) {
  std::string error;
  // With no renderer the screenshot command cannot run, and the replay is marked failed.
  auto replay = TReplay::Parse("screenshot /tmp/x.png\n", "r", error);
  ASSERT_TRUE(replay);
  replay->Feed(*window_);
  EXPECT_TRUE(replay->Failed());
}

}  // namespace
