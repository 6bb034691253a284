#pragma once
// The widget fixture with the game's window types registered, a game state
// whose item in use the tests set, sound channels that note the effects
// played, and a window type ("Catcher") that notes the presses that reach
// it.
#include <string>
#include <vector>

#include "game/adventure/adventure_links.h"
#include "tests/widgets/widget_fixture.h"

class FakeGameState : public MemoryGameState {
 public:
  std::string ItemInUse() override { return item; }
  void ClearItemInUse() override {
    item.clear();
    ++clears;
  }

  std::string item;
  int clears = 0;
};

class FakeChannels : public SilentChannels {
 public:
  void PlaySFX(const std::string& name, bool) override { effects.push_back(name); }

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
