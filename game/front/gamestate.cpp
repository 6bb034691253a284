/*
 * Implements the game state that scripts use as tGamestate. It holds the current and previous
 * scene names, integer story flags and named strings, the bags, and the one item in use. It also
 * carries hooks for saving and loading, awards, metrics and scores. A save writes every part under
 * preference keys scoped by slot and user, then flushes once. A load resets the state and reads
 * the same keys back, stopping each list at its empty-key terminator. The script methods are
 * attached to the class record, and RegisterGameFrontClasses adds that record and the bag's record
 * to the class list.
 */
#include "game/front/gamestate.h"

#include <cstdio>

#include "app/clock.h"
#include "app/game_state.h"
#include "game/adventure/debug_trace.h"
#include "game/adventure/dispatch.h"
#include "game/adventure/game_bindings.h"
#include "game/adventure/mesh.h"
#include "game/adventure/scene/cursor_list.h"
#include "game/adventure/scene/game_window.h"
#include "game/front/settings.h"
#include "res/prefs/prefs.h"
#include "script/lang/lua.h"

namespace {

// "V:S<slot>:I<index>:" + field and the like.
std::string ListKey(char list, int slot, int index, const char* field) {
  char key[64];
  // For example, ListKey('V', 0, 3, "key") gives "V:S0:I3:key". snprintf truncates a key that
  // would not fit in the buffer.
  std::snprintf(key, sizeof key, "%c:S%d:I%d:%s", list, slot, index, field);
  return key;
}

std::string SlotKey(int slot, const char* field) {
  char key[48];
  std::snprintf(key, sizeof key, "S%d:%s", slot, field);
  return key;
}

const char* BagName(int bag) { return EnumValueName("BAG", bag); }

void RegisterGamestateMethods(lua_State* L) {
  RegisterObjectMethod(L, "GetCurrentScene", &tGamestate::LuaGetCurrentScene);
  RegisterObjectMethod(L, "GetLastScene", &tGamestate::LuaGetLastScene);
  RegisterObjectMethod(L, "SetReturnFromScene", &tGamestate::LuaSetReturnFromScene);
  RegisterObjectMethod(L, "UseInventory", &tGamestate::LuaUseInventory);
  RegisterObjectMethod(L, "CanUseInventory", &tGamestate::LuaCanUseInventory);
  RegisterObjectMethod(L, "GetInvUsage", &tGamestate::LuaGetInvUsage);
  RegisterObjectMethod(L, "ClearInvUsage", &tGamestate::LuaClearInvUsage);
  RegisterObjectMethod(L, "GetInvUsage_CantUse", &tGamestate::LuaGetInvUsageCantUse);
  RegisterObjectMethod(L, "GetString", &tGamestate::LuaGetString);
  RegisterObjectMethod(L, "SetString", &tGamestate::LuaSetString);
  RegisterObjectMethod(L, "Set", &tGamestate::LuaSet);
  RegisterObjectMethod(L, "Get", &tGamestate::LuaGet);
  RegisterObjectMethod(L, "SaveGame", &tGamestate::LuaSaveGame);
  RegisterObjectMethod(L, "LoadGame", &tGamestate::LuaLoadGame);
  RegisterObjectMethod(L, "EarnAward", &tGamestate::EarnAward);
  RegisterObjectMethod(L, "HasAward", &tGamestate::HasAward);
  RegisterObjectMethod(L, "TaskComplete", &tGamestate::TaskComplete);
  RegisterObjectMethod(L, "GetTime", &tGamestate::LuaGetTime);
  RegisterObjectMethod(L, "SetScore", &tGamestate::SetScore);
}

}  // namespace

const ClassRecord tGamestate::kClassRecord = {"tGamestate", &tGamestate::Create, &RegisterGamestateMethods,
                                              &baseObj::kClassRecord};

tGamestate::tGamestate() { SetClassRecord(&kClassRecord); }

tGamestate::~tGamestate() = default;

// ---- Scenes ----

void tGamestate::SetScene(const std::string& name, bool push) {
  DebugTrace("tGamestate::SetScene(%s, pushes %s)\n", name, scene_);
  // Only a pushed change records the scene being left; otherwise the last scene keeps its old
  // value.
  if (push) lastScene_ = scene_;
  scene_ = name;
}

// ---- Story flags and strings ----

void tGamestate::Set(const std::string& name, int value) { values_[name] = value; }

int tGamestate::Get(const std::string& name) const {
  auto it = values_.find(name);
  // An unknown name reads 0, so an unset flag and a flag set to 0 cannot be told apart.
  return it == values_.end() ? 0 : it->second;
}

void tGamestate::SetText(const std::string& name, const std::string& text) { strings_[name] = text; }

void tGamestate::EraseText(const std::string& name) { strings_.erase(name); }

std::string tGamestate::GetText(const std::string& name) const {
  auto it = strings_.find(name);
  // An unknown name reads an empty string and is not logged.
  if (it == strings_.end()) return std::string();
  DebugTrace("GAMESTATE:GetString(%s) = %s\n", name, it->second);
  return it->second;
}

// ---- Bags and the item in use ----

void tGamestate::UseInventory(int bag, int index) {
  // A bag index outside 0..kBagCount-1 is logged and ignored.
  if (bag < 0 || bag >= kBagCount) {
    DebugTrace("tGamestate::UseInventory: there is no bag %d\n", bag);
    return;
  }
  DebugTrace("tGamestate::UseInventory(%s, %d)\n", BagName(bag), index);
  // Picking from the bag in use puts the item away.
  if (bag == usageBag_) {
    ClearInvUsage();
    return;
  }
  std::string name = bags_[bag].NameAt(index);
  // An empty name means the index holds no item, and the item in use stays as it was.
  if (name.empty()) {
    DebugTrace("tGamestate::UseInventory: %s has no item %d\n", BagName(bag), index);
    return;
  }
  usageItem_ = name;
  usageBag_ = bag;
  DebugTrace("tGamestate::UseInventory(%d, %s)\n", bag, usageItem_);
  const tInventoryItem* item = bags_[bag].Find(name);
  // The item's cursor is registered only once, from its ".sw" and ".hw" images, with the hot spot
  // rounded to whole pixels. A cursor that is already known is not registered again.
  if (item && !item->cursor.empty() && !TCursorList::Get().Has(item->cursor))
    TCursorList::Get().Register(item->cursor, item->cursor + ".sw", item->cursor + ".hw",
                                WholePixels(item->hotX), WholePixels(item->hotY));
}

std::string tGamestate::ItemInUseCursor() {
  // No bag in use gives no cursor, and so does an item that is no longer in its bag.
  if (usageBag_ < 0 || usageBag_ >= kBagCount) return std::string();
  const tInventoryItem* item = bags_[usageBag_].Find(usageItem_);
  return item ? item->cursor : std::string();
}

bool tGamestate::CanUseInventory(int bag, int index) {
  if (bag < 0 || bag >= kBagCount) {
    DebugTrace("tGamestate::CanUseInventory: there is no bag %d\n", bag);
    return false;
  }
  DebugTrace("tGamestate::CanUseInventory(%s, %d)\n", BagName(bag), index);
  std::string name = bags_[bag].NameAt(index);
  // An item can be used only if the index names one and the bag currently shows it.
  return !name.empty() && bags_[bag].IsShown(name);
}

void tGamestate::ClearInvUsage() {
  if (!usageItem_.empty()) {
    DebugTrace("tGamestate::ClearInvUsage(%s)\n", usageItem_);
    usageItem_.clear();
  }
  // The bag in use is reset even when no item was in use.
  usageBag_ = kNoBag;
}

// ---- Saved games ----

void tGamestate::Reset() {
  // Clears everything a load restores except the scene names, which LoadGame overwrites directly.
  values_.clear();
  strings_.clear();
  for (tInventory& bag : bags_) bag.Clear();
  usageItem_.clear();
  usageBag_ = kNoBag;
}

bool tGamestate::SaveGame(TPrefs& prefs, int slot, int user) {
  DebugTrace("tGamestate::SaveGame(S%d, U%d)\n", slot, user);
  bool written = true;
  // Each flag becomes a key/value pair at a rising index. For example, flags a=1 and b=2 write
  // keys "a" at I0 and "b" at I1.
  int i = 0;
  for (const auto& [name, value] : values_) {
    written &= prefs.WriteString(ListKey('V', slot, i, "key"), name, user, false);
    written &= prefs.WriteInt(ListKey('V', slot, i, "value"), value, user, false);
    ++i;
  }
  // The empty key at the next index ends the list. Without it, a load could also read entries left
  // behind by an earlier, longer save in the same slot.
  written &= prefs.WriteString(ListKey('V', slot, i, "key"), "", user, false);
  i = 0;
  for (const auto& [name, text] : strings_) {
    written &= prefs.WriteString(ListKey('S', slot, i, "key"), name, user, false);
    written &= prefs.WriteString(ListKey('S', slot, i, "value"), text, user, false);
    ++i;
  }
  written &= prefs.WriteString(ListKey('S', slot, i, "key"), "", user, false);
  for (const tInventory& bag : bags_) written &= bag.Save(prefs, slot, user);
  written &= prefs.WriteString(SlotKey(slot, "IUSE"), usageItem_, user, false);
  written &= prefs.WriteString(SlotKey(slot, "SCENE"), scene_, user, false);
  written &= prefs.WriteString(SlotKey(slot, "LASTSCENE"), lastScene_, user, false);
  // These values are written under the user but outside any slot, so every slot of that user
  // shares them.
  const GameWideValues& flags = GetGameWideValues();
  written &= prefs.WriteInt("DIARY", flags.diaryEnabled ? 1 : 0, user, false);
  written &= prefs.WriteString("DINVTEXT", flags.defaultInventoryWindowText, user, false);
  written &= prefs.WriteInt("HUDENABLED", flags.hudEnabled ? 1 : 0, user, false);
  // One replacement of the file: it holds this whole save or the last one.
  bool flushed = prefs.Flush();
  // The flush runs even after a refused write. Either failure makes the save report false, and the
  // log says which one happened.
  if (!written || !flushed) {
    DebugTrace("tGamestate::SaveGame(S%d, U%d) failed: %s\n", slot, user,
               !written ? "the store refused a value" : "the file could not be replaced");
    return false;
  }
  DebugTrace("SAVED GAME IN SCENE ( %s ) LASTSCENE ( %s )\n", scene_, lastScene_);
  return true;
}

bool tGamestate::LoadGame(const TPrefs& prefs, int slot, int user) {
  // The state is reset first, so flags, strings and bag contents missing from the save do not
  // carry over from the current game.
  Reset();
  for (int i = 0;; ++i) {
    std::string name = prefs.ReadString(ListKey('V', slot, i, "key"), "", user);
    // The first empty key ends the list, matching the terminator SaveGame writes.
    if (name.empty()) break;
    values_[name] = prefs.ReadInt(ListKey('V', slot, i, "value"), 0, user);
  }
  for (int i = 0;; ++i) {
    std::string name = prefs.ReadString(ListKey('S', slot, i, "key"), "", user);
    if (name.empty()) break;
    strings_[name] = prefs.ReadString(ListKey('S', slot, i, "value"), "", user);
  }
  for (tInventory& bag : bags_) bag.Load(prefs, slot, user);
  // Only the item name is read back. The bag in use stays kNoBag after Reset, so the cursor and
  // the cannot-use text read empty until UseInventory picks an item again.
  usageItem_ = prefs.ReadString(SlotKey(slot, "IUSE"), "", user);
  scene_ = prefs.ReadString(SlotKey(slot, "SCENE"), "", user);
  lastScene_ = prefs.ReadString(SlotKey(slot, "LASTSCENE"), "", user);
  GameWideValues& flags = GetGameWideValues();
  // The diary and the HUD default to on when the store has no value for them.
  flags.diaryEnabled = prefs.ReadInt("DIARY", 1, user) != 0;
  flags.hudEnabled = prefs.ReadInt("HUDENABLED", 1, user) != 0;
  flags.defaultInventoryWindowText = prefs.ReadString("DINVTEXT", "", user);
  // This always returns true: keys that are missing simply read their defaults.
  return true;
}

// The current user is read with user -1, and is -1 when the key is absent.
int tGamestate::CurrentUser(const TPrefs& prefs) { return prefs.ReadInt("curuser", -1, -1); }

bool tGamestate::SaveCurrent() {
  TPrefs* prefs = GamePrefs();
  if (!prefs) {
    DebugTrace("tGamestate::SaveCurrent: no preferences store\n");
    return false;
  }
  // Slot 0 holds the running game of the current user.
  return SaveGame(*prefs, 0, CurrentUser(*prefs));
}

bool tGamestate::LoadCurrent() {
  TPrefs* prefs = GamePrefs();
  if (!prefs) {
    DebugTrace("tGamestate::LoadCurrent: no preferences store\n");
    return false;
  }
  return LoadGame(*prefs, 0, CurrentUser(*prefs));
}

bool tGamestate::HasSavedGame() const {
  TPrefs* prefs = GamePrefs();
  // A saved game exists when slot 0 has a scene name. EndGame clears the scene before saving, so
  // an ended game reads as no saved game.
  return prefs && !prefs->ReadString(SlotKey(0, "SCENE"), "", CurrentUser(*prefs)).empty();
}

void tGamestate::EndGame() {
  scene_.clear();
  SaveCurrent();
}

// ---- Awards, metrics and scores ----

void tGamestate::EarnAward(std::string id) {
  if (awards_)
    awards_->Earn(id);
  else
    DebugTrace("tGamestate::EarnAward(%s): no awards manager\n", id);
}

bool tGamestate::HasAward(std::string id) { return awards_ && awards_->Has(id); }

void tGamestate::TaskComplete(std::string task) {
  TGameState& metrics = TGameState::Get();
  metrics.SetState("begin-status", "TaskComplete");
  metrics.SetState("add-value", task);
  metrics.SetState("add-timer", "TaskTime");
  metrics.SetState("end-status", "TaskComplete");
  metrics.SetState("TaskTime", "restart");
  metrics.SetState("TaskTime", "1");
}

float tGamestate::WalkFactor() {
  TSettings* settings = TSettings::Get();
  // Without a settings object the walk factor is 0.
  return settings ? settings->WalkFactor() : 0.0f;
}

void tGamestate::SetScore(int32_t score) {
  // Without a score recorder the score is only logged.
  if (scores_) scores_->Record(score);
  DebugTrace("TSettings::LogHighScore()\n");
}

// ---- Script methods ----

void tGamestate::LuaSetReturnFromScene(std::string scene) {
  // Scripts find the return permission as flag kCanReturn and the scene to return to as string
  // kReturnScene.
  Set(kCanReturn, 1);
  SetText(kReturnScene, scene);
}

std::string tGamestate::LuaGetInvUsageCantUse() {
  if (usageBag_ < 0 || usageBag_ >= kBagCount) return std::string();
  const tInventoryItem* item = bags_[usageBag_].Find(usageItem_);
  return item ? item->cantUse : std::string();
}

int tGamestate::LuaSetString(lua_State* L) {
  std::string name = zvdispatch::Param<std::string>::Get(L, 2);
  // A missing text erases the entry.
  if (lua_isnoneornil(L, 3))
    EraseText(name);
  else
    SetText(name, zvdispatch::Param<std::string>::Get(L, 3));
  // Returns no values to the script.
  return 0;
}

// The game clock: it stands still while the game is paused.
int32_t tGamestate::LuaGetTime() { return GameTimeMs(); }

void RegisterGameFrontClasses() {
  // Registration order: the game state before the actors (when they are
  // registered) and the bag before the mesh.
  const ClassRecord* before = FindClassRecord("tGirl");
  // When tGirl is already registered, it is the record passed with the game state; otherwise the
  // mesh record is.
  AddClassRecord(&tGamestate::kClassRecord, before ? before : &tMesh::kClassRecord);
  AddClassRecord(&tInventory::kClassRecord, &tMesh::kClassRecord);
}
