#pragma once
// Game-state plug-ins: shared libraries whose file name contains ".qmmod" and
// that export
//   extern "C" TGameStateHandler* CreateHandler();
//   extern "C" void DestroyHandler(TGameStateHandler*);
#include <memory>
#include <string>
#include <vector>

#include "app/game_state.h"

namespace platform {
class LoadableModule;
}

// Forwards every operation to the handler a plug-in made, answering like the
// base class when there is none. Destroying it hands the handler back to the
// plug-in and unloads the module.
class TDllGameState : public TGameStateHandler {
 public:
  // Null (and the module unloaded) when an export is missing or
  // CreateHandler returns null.
  static std::unique_ptr<TDllGameState> Load(const std::string& path);
  ~TDllGameState() override;

  bool OnSetState(const std::string& key, const std::string& value) override;
  std::string FilterState(const std::string& key, const std::string& value) override;
  bool QueryRestartMode() override;
  bool QueryJumpToMenu() override;
  bool QueryMuteGame() override;
  bool IsHalted() override;

 private:
  using DestroyFn = void (*)(TGameStateHandler*);
  TDllGameState(std::unique_ptr<platform::LoadableModule> module, TGameStateHandler* handler, DestroyFn destroy);
  std::unique_ptr<platform::LoadableModule> module_;
  TGameStateHandler* handler_;
  DestroyFn destroy_;
};

// Loads every file in `folder` whose name contains ".qmmod" and adds the
// accepted ones to the game state. Returns how many were accepted.
int LoadGameStatePlugins(const std::string& folder);
