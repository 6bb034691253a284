/*
 * A lazily created singleton holds string values by key, plus handlers consulted in insertion
 * order. On a write each handler may consume it; on a read each filters the value in turn; a query
 * is true if any handler says so. Only unconsumed writes of mute reach the built-in handling,
 * which saves and restores the master volume through the hooks.
 */
#include "app/game_state.h"

#include <cstdio>
#include <cstdlib>

namespace {
TGameState* gState = nullptr;
}

TGameState& TGameState::Get() {
  if (!gState) gState = new TGameState;
  return *gState;
}

bool TGameState::Exists() { return gState != nullptr; }

void TGameState::Destroy() {
  delete gState;
  gState = nullptr;
}

TGameState::~TGameState() {
  // Handlers go in list order.
  for (auto& h : handlers_) h.reset();
}

void TGameState::SetState(const std::string& keyIn, const std::string& valueIn) {
  std::string key = keyIn;
  std::string value = valueIn;
  // A ++ prefix increments the filtered numeric value of the rest of the key. Example: ++score
  // with score at 4 stores 5 under score; an unset key becomes 1.
  if (key.compare(0, 2, "++") == 0) {
    key = key.substr(2);
    value = std::to_string(atoi(GetState(key).c_str()) + 1);
  }
  auto prev = values_.find(key);
  // wasOn is read before the write so that mute acts only on a change: setting it to 1 twice mutes
  // once and saves the volume once.
  bool wasOn = prev != values_.end() && atoi(prev->second.c_str()) != 0;
  values_[key] = value;
  for (auto& h : handlers_) {
    if (h->OnSetState(key, value)) return;
  }
  if (key == "mute") {
    bool on = atoi(value.c_str()) != 0;
    if (on && !wasOn) {
      savedVolume_ = getMasterVolume ? getMasterVolume() : 0.0f;
      volumeSaved_ = true;
      if (setMasterVolume) setMasterVolume(0.0f);
    } else if (!on && wasOn) {
      if (setMasterVolume && volumeSaved_) setMasterVolume(savedVolume_);
      savedVolume_ = 0.0f;
      volumeSaved_ = false;
    }
  }
}

void TGameState::SetState(const std::string& key, int number) { SetState(key, std::to_string(number)); }

std::string TGameState::GetState(const std::string& key) {
  // operator[] inserts an empty value for an unknown key.
  std::string value = values_[key];
  for (auto& h : handlers_) value = h->FilterState(key, value);
  return value;
}

bool TGameState::QueryMuteGame() {
  for (auto& h : handlers_)
    if (h->QueryMuteGame()) return true;
  return atoi(GetState("mute").c_str()) != 0;
}

bool TGameState::QueryRestartMode() {
  for (auto& h : handlers_)
    if (h->QueryRestartMode()) return true;
  return false;
}

bool TGameState::QueryJumpToMenu() {
  for (auto& h : handlers_)
    if (h->QueryJumpToMenu()) return true;
  return false;
}

bool TGameState::IsHalted() {
  for (auto& h : handlers_)
    if (h->IsHalted()) return true;
  return false;
}

void TGameState::AddHandler(std::unique_ptr<TGameStateHandler> handler) {
  if (handler) handlers_.push_back(std::move(handler));
}
