/*
 * Sets up and tears down the game-window tests. The widget fixture is extended with the fake game
 * state and channels, the game's window types and a Catcher window type. Catcher windows record
 * every press and message they get in one shared list and consume them, so tests can see what
 * passed through the windows above.
 */
#include "tests/game_windows/game_windows_fixture.h"

#include "game/adventure/scene/cursor_list.h"
#include "game/windows/game_window_classes.h"
#include "game/windows/intercept.h"
#include "ui/message.h"
#include "ui/window.h"

// A function-local static shared by every test; SetUp clears it.
std::vector<std::string>& GameWindowsFixture::Caught() {
  static std::vector<std::string> caught;
  return caught;
}

namespace {

class Catcher : public TWindow {
 public:
  static std::unique_ptr<TWindow> Create() { return std::make_unique<Catcher>(); }
  bool OnMouseDown(TWindowPoint p) override {
    GameWindowsFixture::Caught().push_back(GetName() + ":" + std::to_string(p.x) + "," + std::to_string(p.y));
    return true;
  }
  bool OnMessage(TMessage& m) override {
    GameWindowsFixture::Caught().push_back(GetName() + " got " + std::to_string(m.kind) + ":" + m.name);
    return true;
  }
};

}  // namespace

void GameWindowsFixture::SetUp() {
  WidgetFixture::SetUp();
  SetAdventureGameState(&state_);
  SetAdventureChannels(&channels_);
  RegisterGameWindowTypes(*script_);
  script_->RegisterCreator("Catcher", &Catcher::Create);
  Caught().clear();
  // Cursors registered by an earlier test are dropped as well.
  TCursorList::Get().Clear();
}

void GameWindowsFixture::TearDown() {
  tIntercept::SetBusyQuery(nullptr);
  TCursorList::Get().Clear();
  SetAdventureGameState(nullptr);
  SetAdventureChannels(nullptr);
  WidgetFixture::TearDown();
}
