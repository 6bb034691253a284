// A game-state plug-in that mutes the game and renames one key on reading.
#include "app/game_state.h"

namespace {
struct Handler : TGameStateHandler {
  bool QueryMuteGame() override { return true; }
  std::string FilterState(const std::string& key, const std::string& value) override {
    return key == "plugin" ? "seen:" + value : value;
  }
};
}  // namespace

extern "C" TGameStateHandler* CreateHandler() { return new Handler; }
extern "C" void DestroyHandler(TGameStateHandler* h) { delete h; }
