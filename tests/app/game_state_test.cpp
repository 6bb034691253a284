/*
 * Checks the TGameState singleton. Keys beginning with "++" increment an integer. "mute" saves the
 * master volume through the getter and setter hooks and restores it later. Handlers are called in
 * order on SetState, and one that consumes a key stops the handlers after it. Filters rewrite
 * values on read, and IsHalted is true when any handler reports halted.
 */
#include "app/game_state.h"

#include <gtest/gtest.h>

namespace {

// The recording handler logs each key=value it is shown and returns true only for consumeKey,
// which stops later handlers. It wraps "filtered" values in brackets on read and reports the
// halted flag it is given.
struct Recorder : TGameStateHandler {
  std::string consumeKey;
  std::vector<std::string>* seen;
  bool halted = false;
  explicit Recorder(std::vector<std::string>* s, std::string consume = "") : consumeKey(std::move(consume)), seen(s) {}
  bool OnSetState(const std::string& key, const std::string& value) override {
    seen->push_back(key + "=" + value);
    return key == consumeKey;
  }
  std::string FilterState(const std::string& key, const std::string& value) override {
    return key == "filtered" ? "[" + value + "]" : value;
  }
  bool IsHalted() override { return halted; }
};

class GameStateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Destroy before Get gives each test a fresh singleton without handlers or state from other
    // tests.
    TGameState::Destroy();
    auto& gs = TGameState::Get();
    // The getter counts its reads so that the mute test can prove the volume is saved only once.
    gs.getMasterVolume = [this] {
      ++volumeReads;
      return volume;
    };
    gs.setMasterVolume = [this](float v) { volume = v; };
  }
  void TearDown() override { TGameState::Destroy(); }
  float volume = 0.8f;
  int volumeReads = 0;
};

TEST_F(GameStateTest, PlusPlusKeyIncrementsFromAbsentAndExisting) {
  auto& gs = TGameState::Get();
  // The value after a "++" key is ignored; an absent key counts from 0, so the first increment
  // gives "1".
  gs.SetState("++level", "ignored");
  EXPECT_EQ(gs.GetState("level"), "1");
  gs.SetState("++level", "");
  EXPECT_EQ(gs.GetState("level"), "2");
}

TEST_F(GameStateTest, MuteSavesVolumeOnceAndRestoresIt) {
  auto& gs = TGameState::Get();
  gs.SetState("mute", "1");
  // A second mute while already muted does not read the volume again, so the saved 0.8 is not
  // overwritten with 0.
  gs.SetState("mute", "1");
  EXPECT_EQ(volumeReads, 1);
  EXPECT_EQ(volume, 0.0f);
  EXPECT_TRUE(gs.QueryMuteGame());
  gs.SetState("mute", "0");
  EXPECT_FLOAT_EQ(volume, 0.8f);
  EXPECT_FALSE(gs.QueryMuteGame());
}

TEST_F(GameStateTest, HandlerThatConsumesMuteKeepsVolumeAndStopsLaterHandlers) {
  std::vector<std::string> first, second;
  auto& gs = TGameState::Get();
  gs.AddHandler(std::make_unique<Recorder>(&first, "mute"));
  gs.AddHandler(std::make_unique<Recorder>(&second));
  // The integer overload stores 1, which reads back as "1".
  gs.SetState("mute", 1);
  EXPECT_FLOAT_EQ(volume, 0.8f);
  EXPECT_EQ(first, std::vector<std::string>{"mute=1"});
  EXPECT_TRUE(second.empty());
  EXPECT_EQ(gs.GetState("mute"), "1");  // the value is stored all the same
}

TEST_F(GameStateTest, FiltersApplyOnReadAndHaltQueriesAnyHandler) {
  std::vector<std::string> seen;
  auto& gs = TGameState::Get();
  auto handler = std::make_unique<Recorder>(&seen);
  Recorder* raw = handler.get();
  gs.AddHandler(std::move(handler));
  gs.SetState("filtered", "x");
  EXPECT_EQ(gs.GetState("filtered"), "[x]");
  // An absent key reads as an empty string, not as an error.
  EXPECT_EQ(gs.GetState("absent"), "");
  EXPECT_FALSE(gs.IsHalted());
  raw->halted = true;
  EXPECT_TRUE(gs.IsHalted());
}

}  // namespace
