/*
 * Load opens a shared library, looks up its create and destroy exports, and wraps the handler it
 * creates. The wrapper owns the module and frees the handler through the plug-in's own export
 * before unloading. LoadGameStatePlugins scans a folder and registers each accepted wrapper with
 * the game-state singleton, where it then sees every state change and query.
 */
#include "app/dll_game_state.h"

#include "app/log.h"
#include "platform/files.h"
#include "platform/loadable_module.h"

std::unique_ptr<TDllGameState> TDllGameState::Load(const std::string& path) {
  auto module = platform::LoadableModule::Open(path);
  if (!module) return nullptr;
  using CreateFn = TGameStateHandler* (*)();
  auto create = module->Function<CreateFn>("CreateHandler");
  auto destroy = module->Function<DestroyFn>("DestroyHandler");
  if (!create || !destroy) return nullptr;
  TGameStateHandler* handler = create();
  if (!handler) return nullptr;
  return std::unique_ptr<TDllGameState>(new TDllGameState(std::move(module), handler, destroy));
}

TDllGameState::TDllGameState(std::unique_ptr<platform::LoadableModule> module, TGameStateHandler* handler,
                             DestroyFn destroy)
    : module_(std::move(module)), handler_(handler), destroy_(destroy) {}

TDllGameState::~TDllGameState() {
  // The handler was made by the plug-in, so the plug-in's destroy export frees it. This must run
  // before module_.reset(), because that code lives in the module.
  if (handler_) destroy_(handler_);
  handler_ = nullptr;
  module_.reset();  // unload after the handler is gone
}

bool TDllGameState::OnSetState(const std::string& key, const std::string& value) {
  return handler_ && handler_->OnSetState(key, value);
}
std::string TDllGameState::FilterState(const std::string& key, const std::string& value) {
  return handler_ ? handler_->FilterState(key, value) : value;
}
bool TDllGameState::QueryRestartMode() { return handler_ && handler_->QueryRestartMode(); }
bool TDllGameState::QueryJumpToMenu() { return handler_ && handler_->QueryJumpToMenu(); }
bool TDllGameState::QueryMuteGame() { return handler_ && handler_->QueryMuteGame(); }
bool TDllGameState::IsHalted() { return handler_ && handler_->IsHalted(); }

int LoadGameStatePlugins(const std::string& folder) {
  int accepted = 0;
  for (const platform::DirEntry& e : platform::ListDirectory(folder)) {
    // This is a substring match, so a name such as x.qmmod.bak is also tried.
    if (e.isDirectory || e.name.find(".qmmod") == std::string::npos) continue;
    std::string path = (folder.empty() ? std::string(".") : folder) + "/" + e.name;
    auto handler = TDllGameState::Load(path);
    if (!handler) {
      Log("Game state plug-in %s was not accepted", e.name.c_str());
      continue;
    }
    TGameState::Get().AddHandler(std::move(handler));
    ++accepted;
  }
  return accepted;
}
