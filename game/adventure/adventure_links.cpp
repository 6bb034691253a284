// The installed game state and sound channels, and the in-memory stand-ins
// used until the front end installs its own.
#include "game/adventure/adventure_links.h"

#include "game/adventure/debug_trace.h"

// Uses find rather than operator[], so reading a flag never adds it; an absent flag reads 0.
int MemoryGameState::GetValue(const std::string& name) {
  auto it = values_.find(name);
  return it == values_.end() ? 0 : it->second;
}

// Likewise an absent string reads "" without being added.
std::string MemoryGameState::GetString(const std::string& name) {
  auto it = strings_.find(name);
  return it == strings_.end() ? std::string() : it->second;
}

void MemoryGameState::SetScene(const std::string& name, bool push) {
  // Only a pushed change records the current scene as the last one; a plain change leaves it as it
  // was.
  if (push) lastScene_ = scene_;
  scene_ = name;
}

void LoggingGameScreen::PauseGame() { DebugTrace("PauseGame: no game screen\n"); }
void LoggingGameScreen::QuitGame() { DebugTrace("QuitGame: no game screen\n"); }
void LoggingGameScreen::QuitToLastMenu() { DebugTrace("QuitToLastMenu: no game screen\n"); }
void LoggingGameScreen::DisplayFlash(const std::string& movie) {
  DebugTrace("DisplayFlash(%s): no game screen\n", movie.c_str());
}

namespace {

AdventureGameState* installedState = nullptr;
AdventureChannels* installedChannels = nullptr;
AdventureGameScreen* installedScreen = nullptr;
bool moviePlaying = false;

}  // namespace

AdventureGameState& GetAdventureGameState() {
  static MemoryGameState standIn;
  return installedState ? *installedState : standIn;
}

AdventureChannels& GetAdventureChannels() {
  static SilentChannels standIn;
  return installedChannels ? *installedChannels : standIn;
}

AdventureGameScreen& GetAdventureGameScreen() {
  static LoggingGameScreen standIn;
  return installedScreen ? *installedScreen : standIn;
}

void SetAdventureGameState(AdventureGameState* state) { installedState = state; }
void SetAdventureChannels(AdventureChannels* channels) { installedChannels = channels; }
void SetAdventureGameScreen(AdventureGameScreen* screen) { installedScreen = screen; }

bool IsGameMoviePlaying() { return moviePlaying; }
void SetGameMoviePlaying(bool playing) { moviePlaying = playing; }
