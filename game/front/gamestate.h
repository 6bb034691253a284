#pragma once
// tGamestate: the game's progress — the current and previous scene, the
// story's named flags and strings, the bags and the item in use — and its
// saved form in the preferences store. One lives for the whole run; scripts
// reach it as the global "game" (metatable "tGamestate"), scenes through
// the AdventureGameState seam it implements.
//
// A saved game lives in the section of profile U (the store's global integer
// "curuser", -1 when unset: then the global section), slot S (always 0):
//   "V:S<S>:I<i>:key" / "...value"   the i-th flag in name order (integer)
//   "S:S<S>:I<j>:key" / "...value"   the j-th string in name order
//   (each list ends with an entry whose "key" is "")
//   "I:S<S>:I<k>:B[<bag>]..."        the bag's items (see tInventory)
//   "S<S>:IUSE", "S<S>:SCENE", "S<S>:LASTSCENE"
//   "DIARY", "DINVTEXT", "HUDENABLED" the profile's display flags
// A save writes everything and then replaces the file once, so the file
// holds the whole save or the previous one. Entries of an earlier, longer
// save stay in the store past the new terminators and are never read. A
// profile has a saved game while its "S0:SCENE" is not empty; game over
// clears it.
//
// The display flags ("DIARY", "DINVTEXT", "HUDENABLED") are process-wide:
// they live in GetGameWideValues() where the game screen reads them.
//
// Main thread only.
#include <cstdint>
#include <map>
#include <string>

#include "game/adventure/adventure_links.h"
#include "game/adventure/base_obj.h"
#include "game/front/inventory.h"
#include "res/strings/string_compare.h"

class TPrefs;
struct lua_State;

// The awards manager as the game state reaches it.
class GameAwards {
 public:
  virtual ~GameAwards() = default;
  virtual void Earn(const std::string& id) = 0;
  virtual bool Has(const std::string& id) = 0;
};

// The online-score component as the game state reaches it.
class GameScores {
 public:
  virtual ~GameScores() = default;
  // Records `score` for the current profile and game mode.
  virtual void Record(int score) = 0;
};

class tGamestate : public baseObj, public AdventureGameState {
 public:
  static const ClassRecord kClassRecord;
  static baseObj* Create() { return new tGamestate(); }

  static constexpr int kBagCount = 1;
  static constexpr int kNoBag = -1;
  // The story variables the engine keeps itself.
  static constexpr const char* kCanReturn = "canreturnfromscene";
  static constexpr const char* kReturnScene = "returnfromscene";
  static constexpr const char* kFlashDiary = "flash_diary";

  tGamestate();
  ~tGamestate() override;

  // ---- Scenes ----
  void SetScene(const std::string& name, bool push) override;
  std::string GetScene() override { return scene_; }
  const std::string& Scene() const { return scene_; }
  const std::string& LastScene() const { return lastScene_; }

  // ---- Story flags and strings ----
  void Set(const std::string& name, int value);
  // 0 when absent.
  int Get(const std::string& name) const;
  void SetText(const std::string& name, const std::string& text);
  void EraseText(const std::string& name);
  // "" when absent.
  std::string GetText(const std::string& name) const;
  const std::map<std::string, int32_t, TStringLess>& Values() const { return values_; }
  const std::map<std::string, std::string, TStringLess>& Strings() const { return strings_; }
  bool DiaryFlashing() const { return Get(kFlashDiary) != 0; }

  // ---- Bags and the item in use ----
  // Taking an item registers its cursor (name and picture base from the
  // item's "cursor", its hot spot) with the game's cursor list unless the
  // list knows the name, so the pointer can become the item.
  tInventory& Bag(int bag = 0) { return bags_[bag]; }
  const std::string& UsageItem() const { return usageItem_; }
  int UsageBag() const { return usageBag_; }
  void UseInventory(int bag, int index);
  bool CanUseInventory(int bag, int index);
  void ClearInvUsage();

  // ---- Saved games ----
  // Empties the flags, strings and bags and clears the item in use.
  void Reset();
  // False when a write was refused or the file could not be replaced (the
  // old file stays; the store keeps the new values in memory).
  bool SaveGame(TPrefs& prefs, int slot, int user);
  bool LoadGame(const TPrefs& prefs, int slot, int user);
  // Slot 0 of the current profile in the game's store; false without one.
  bool SaveCurrent() override;
  bool LoadCurrent();
  bool HasSavedGame() const;
  // Game over: no scene, saved, so the save can no longer be resumed.
  void EndGame() override;
  // The current profile: the store's global integer "curuser", -1 unset.
  static int CurrentUser(const TPrefs& prefs);

  // ---- Awards, metrics and scores ----
  // Not owned; null when the component does not exist.
  void SetAwards(GameAwards* awards) { awards_ = awards; }
  void SetScores(GameScores* scores) { scores_ = scores; }
  void EarnAward(std::string id);
  bool HasAward(std::string id);
  // Writes the "TaskComplete" play-metrics record and restarts the task
  // timer.
  void TaskComplete(std::string task);
  void SetScore(int32_t score);

  // ---- AdventureGameState ----
  std::string ItemInUse() override { return usageItem_; }
  void ClearItemInUse() override { ClearInvUsage(); }
  // The item in use's cursor name, "" when none.
  std::string ItemInUseCursor() override;
  int GetValue(const std::string& name) override { return Get(name); }
  void SetValue(const std::string& name, int value) override { Set(name, value); }
  std::string GetString(const std::string& name) override { return GetText(name); }
  void SetString(const std::string& name, const std::string& text) override { SetText(name, text); }
  // The current player's factor from the settings (0 without them).
  float WalkFactor() override;

  // ---- Script methods ----
  std::string LuaGetCurrentScene() { return scene_; }
  std::string LuaGetLastScene() { return lastScene_; }
  void LuaSetReturnFromScene(std::string scene);
  void LuaUseInventory(int32_t bag, int32_t index) { UseInventory(bag, index); }
  bool LuaCanUseInventory(int32_t bag, int32_t index) { return CanUseInventory(bag, index); }
  std::string LuaGetInvUsage() { return usageItem_; }
  void LuaClearInvUsage() { ClearInvUsage(); }
  std::string LuaGetInvUsageCantUse();
  std::string LuaGetString(std::string name) { return GetText(name); }
  int LuaSetString(lua_State* L);
  void LuaSet(std::string name, int32_t value) { Set(name, value); }
  int32_t LuaGet(std::string name) { return Get(name); }
  bool LuaSaveGame() { return SaveCurrent(); }
  bool LuaLoadGame() { return LoadCurrent(); }
  int32_t LuaGetTime();

 private:
  std::string scene_;
  std::string lastScene_;
  std::map<std::string, int32_t, TStringLess> values_;
  std::map<std::string, std::string, TStringLess> strings_;
  tInventory bags_[kBagCount];
  int usageBag_ = kNoBag;
  std::string usageItem_;
  GameAwards* awards_ = nullptr;
  GameScores* scores_ = nullptr;
};

// Registers tGamestate and tInventory with the game-object layer, so states
// bound afterwards have their class tables.
void RegisterGameFrontClasses();
