#pragma once
// The widget fixture with the game's window types registered, a game state
// whose item in use the tests set, sound channels that note the effects
// played, and a window type ("Catcher") that notes the presses that reach
// it.
#include <string>
#include <vector>

#include "game/adventure/adventure_links.h"
#include "tests/widgets/widget_fixture.h"

class FakeGameState : public AdventureGameState {
 public:
  std::string ItemInUse() override { return item; }
  void ClearItemInUse() override {
    item.clear();
    ++clears;
  }
  int GetValue(const std::string&) override { return 0; }
  void SetValue(const std::string&, int) override {}
  std::string GetString(const std::string&) override { return ""; }
  void SetString(const std::string&, const std::string&) override {}
  void SetScene(const std::string&, bool) override {}
  bool SaveCurrent() override { return false; }
  void EndGame() override {}

  std::string item;
  int clears = 0;
};

class FakeChannels : public AdventureChannels {
 public:
  void PlaySFX(const std::string& name, bool) override { effects.push_back(name); }
  void PlayVox(const std::string&, const std::string&) override {}
  void PlayBGVox(const std::string&, const std::string&) override {}
  void KillVox() override {}
  void KillBGVox() override {}
  void SetMusicScale(float) override {}
  void PurgeVoiceCache() override {}
  bool IsMusicDone() override { return true; }
  bool IsMusicTimeUp() override { return true; }
  bool IsVoxDone() override { return true; }
  bool IsVoxTimeUp() override { return true; }
  bool IsBGVoxDone() override { return true; }
  bool IsBGVoxTimeUp() override { return true; }

  std::vector<std::string> effects;
};

class GameWindowsFixture : public WidgetFixture {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Writes a script file into the scratch assets.
  void WriteScript(const std::string& name, const std::string& text) { WriteAsset(name, text); }

 public:
  // Presses seen by "Catcher" windows, as "name:x,y", and the messages
  // that reach them, as "name got kind:name".
  static std::vector<std::string>& Caught();

 protected:
  FakeGameState state_;
  FakeChannels channels_;
};
