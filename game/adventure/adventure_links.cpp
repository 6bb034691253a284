// The in-memory stand-ins used until the front end installs the real game
// state and sound channels.
#include "game/adventure/adventure_links.h"

#include <map>

namespace {

class MemoryGameState final : public AdventureGameState {
 public:
  std::string ItemInUse() override { return item_; }
  void ClearItemInUse() override { item_.clear(); }
  int GetValue(const std::string& name) override {
    auto it = values_.find(name);
    return it == values_.end() ? 0 : it->second;
  }
  void SetValue(const std::string& name, int value) override { values_[name] = value; }
  std::string GetString(const std::string& name) override {
    auto it = strings_.find(name);
    return it == strings_.end() ? std::string() : it->second;
  }
  void SetString(const std::string& name, const std::string& text) override { strings_[name] = text; }
  void SetScene(const std::string& name, bool push) override {
    if (push) lastScene_ = scene_;
    scene_ = name;
  }
  std::string GetScene() override { return scene_; }
  // Nothing is stored without a front end, so nothing can be saved.
  bool SaveCurrent() override { return false; }
  void EndGame() override { scene_.clear(); }

 private:
  std::string item_;
  std::map<std::string, int> values_;
  std::map<std::string, std::string> strings_;
  std::string scene_;
  std::string lastScene_;
};

// Without channels nothing plays and every item counts as finished, so
// procedures waiting for a line or the music go on at once.
class SilentChannels final : public AdventureChannels {
 public:
  void PlaySFX(const std::string&, bool) override {}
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
};

AdventureGameState* installedState = nullptr;
AdventureChannels* installedChannels = nullptr;

}  // namespace

AdventureGameState& GetAdventureGameState() {
  static MemoryGameState standIn;
  return installedState ? *installedState : standIn;
}

AdventureChannels& GetAdventureChannels() {
  static SilentChannels standIn;
  return installedChannels ? *installedChannels : standIn;
}

void SetAdventureGameState(AdventureGameState* state) { installedState = state; }
void SetAdventureChannels(AdventureChannels* channels) { installedChannels = channels; }
