/*
 * Owns the preferences store and publishes it as the game's store and itself as the process-wide
 * settings object. Profiles are numbered sections of that store, and "curuser" in the global
 * section (-1) picks the current one. Per-profile sound levels (0 to 1000) and the mute flag are
 * pushed to the sound manager's groups, the "mute" game state and the master volume. They are also
 * written as text rows to a file whose text is merged into the string table. It also handles the
 * stored full-screen choice, the game-mode index, and medal queries through the optional scores
 * and awards components, all bound to script names by RegisterFunctions.
 */
#include "game/front/settings.h"

#include <algorithm>
#include <cstdio>

#include "app/game_state.h"
#include "app/log.h"
#include "app/platform.h"
#include "app/platform_data.h"
#include "app/settings.h"
#include "game/adventure/debug_trace.h"
#include "game/adventure/game_bindings.h"
#include "game/front/gamestate.h"
#include "game/front/sfx_manager.h"
#include "res/prefs/prefs.h"
#include "res/strings/string_table.h"
#include "res/whole_file.h"
#include "script/binding.h"
#include "sound/sound_manager.h"
#include "ui/modal_window.h"
#include "ui/window_manager.h"

namespace {

// Set by the constructor. The destructor clears it only while it still points at that object.
TSettings* gSettings = nullptr;

constexpr int kGlobal = -1;

const char kFlashRow[] =
    "<Row>\n<Cell ss:StyleID=\"s21\"><Data ss:Type=\"String\">%s</Data></Cell>\n"
    "<Cell ss:StyleID=\"s21\"><Data ss:Type=\"String\">%d</Data></Cell>\n</Row>";

// 100 × (level / 1000)³, truncated; exact in integers.
int FlashValue(int level) {
  // The cube is taken in 64 bits, since 1000³ fits easily. Level 500 gives 125,000,000 × 100 / 1e9
  // = 12 (12.5 truncated), level 1000 gives 100, and level 0 gives 0.
  int64_t l = std::clamp(level, 0, 1000);
  return static_cast<int>(l * l * l * 100 / 1000000000);
}

std::string FlashRow(const char* label, int value) {
  char row[512];
  // Output longer than 511 characters is truncated by snprintf.
  snprintf(row, sizeof row, kFlashRow, label, value);
  return row;
}

}  // namespace

const char* const TSettings::kIdentifiers[kIdentifierCount] = {
    "brambly_adventure",     "brambly_beadmachine",   "brambly_clothingdisplay",
    "brambly_petsupplypuzzle", "brambly_chickensearch", "brambly_chickenchorus",
    "brambly_doughballrolling", "brambly_weddingdress", "brambly_snookums"};

// A later instance replaces both the game store and the singleton pointer.
TSettings::TSettings(bool writesEnabled) : prefs_(std::make_unique<TPrefs>(writesEnabled)) {
  SetGamePrefs(prefs_.get());
  gSettings = this;
}

// Each registration is removed only if it still points here. The store is then flushed before it
// is released.
TSettings::~TSettings() {
  if (gSettings == this) gSettings = nullptr;
  if (GamePrefs() == prefs_.get()) SetGamePrefs(nullptr);
  prefs_->Flush();
  prefs_.reset();
}

TSettings* TSettings::Get() { return gSettings; }

// ---- Profiles ----

int TSettings::CurrentUser() const { return prefs_->ReadInt("curuser", -1, kGlobal); }

int TSettings::UserCount() const { return prefs_->UserCount(); }

std::string TSettings::UserName(int index) const { return prefs_->ReadString("name", "", index); }

// Values outside 0 to 1000 are clamped, so callers can divide by 1000 to get a fraction.
int TSettings::Level(const char* key, int user) const {
  return std::clamp(prefs_->ReadInt(key, kDefaultLevel, user), 0, 1000);
}

// Normalised to 0 or 1, which is what ToggleSoundMute's (x + 1) % 2 relies on.
int TSettings::SoundOff(int user) const { return prefs_->ReadInt("soundoff", 0, user) != 0 ? 1 : 0; }

float TSettings::WalkFactor() const {
  // 0 to 1000 maps to 1.0 to 3.0, so 500 gives 2.0. With no current profile, the global section is
  // read.
  int walk = std::clamp(prefs_->ReadInt("walkspeed", 0, CurrentUser()), 0, 1000);
  return 2.0f * walk / 1000.0f + 1.0f;
}

float TSettings::TalkFraction() const {
  return std::clamp(prefs_->ReadInt("talkspeed", 0, CurrentUser()), 0, 1000) / 1000.0f;
}

// An index at or past the count is ignored. Any negative index is stored as -1 and then nothing
// more happens: the scores player is not updated and volumes are not applied.
void TSettings::SetCurrentUser(int index) {
  if (index >= UserCount()) return;
  if (index < 0) index = -1;
  prefs_->WriteInt("curuser", index, kGlobal, true);
  if (index < 0) return;
  if (scores_) scores_->SetPlayer(UserName(index));
  ApplyVolumes();
}

void TSettings::CreateNewUser(const std::string& name) {
  // The new profile takes index UserCount(). It copies the current profile's levels and mute flag,
  // taken from the global section when there is no current profile, and then becomes current.
  int current = CurrentUser();
  int index = UserCount();
  prefs_->WriteString("name", name, index, true);
  for (const char* key : {"soundlevel", "musiclevel", "voxlevel"})
    prefs_->WriteInt(key, Level(key, current), index, true);
  int soundOff = SoundOff(current);
  prefs_->WriteInt("soundoff", soundOff, index, true);
  TGameState::Get().SetState("mute", soundOff);
  SetCurrentUser(index);
}

void TSettings::ChangeCurrentUserName(const std::string& name) {
  prefs_->WriteString("name", name, CurrentUser(), true);
}

void TSettings::DeleteUser(int index) {
  if (index < 0 || index >= UserCount()) return;
  prefs_->RemoveUser(index);
  // Storing the next current profile saves the removal too.
  SetCurrentUser(index - 1 >= 0 ? index - 1 : UserCount() - 1);
}

bool TSettings::IsNameInUse(const std::string& name) const {
  for (int i = 0; i < UserCount(); ++i)
    if (UserName(i) == name) return true;
  return false;
}

// ---- Sound ----

void TSettings::ApplyVolumes() {
  int user = CurrentUser();
  int soundOff = SoundOff(user);
  if (TSoundManager* manager = TSoundManager::Get()) {
    float effects = Level("soundlevel", user) / 1000.0f;
    manager->SetGroupVolume(kSfxGroupEffects, effects);
    // Group 0 gets the effects volume as well.
    manager->SetGroupVolume(0, effects);
    manager->SetGroupVolume(kSfxGroupVoice, Level("voxlevel", user) / 1000.0f);
    manager->SetGroupVolume(kSfxGroupMusic, Level("musiclevel", user) / 1000.0f);
  }
  if (sfx_) sfx_->AdjustBGVoxVolume(-1);
  // "mute" first: its own handling keeps the master volume it replaces.
  TGameState::Get().SetState("mute", soundOff);
  if (TSoundManager* manager = TSoundManager::Get()) manager->SetMasterVolume(soundOff ? 0.0f : 1.0f);
  // Also rewrites the volume file and string rows, so they match the levels just applied.
  WriteFlashVolumes();
}

// Rows are in the order music, effects, voice. When muted, all three are 0 whatever the levels
// are.
std::string TSettings::FlashVolumeText(int musicLevel, int sfxLevel, int voxLevel, bool muted) {
  std::string text;
  text += FlashRow("FLASH_musicvolume", muted ? 0 : FlashValue(musicLevel)) + "\n";
  text += FlashRow("FLASH_sfxvolume", muted ? 0 : FlashValue(sfxLevel)) + "\n";
  text += FlashRow("FLASH_voxvolume", muted ? 0 : FlashValue(voxLevel)) + "\n";
  return text;
}

bool TSettings::WriteFlashVolumes() {
  int user = CurrentUser();
  std::string text = FlashVolumeText(Level("musiclevel", user), Level("soundlevel", user), Level("voxlevel", user),
                                     SoundOff(user) != 0);
  std::string reason;
  // If the file cannot be replaced, the string table is left unmerged, so table and file stay
  // consistent.
  if (!ReplaceWholeFile(kFlashVolumeFile, text, reason)) {
    DebugTrace("TSettings::WriteFlashVolumes: cannot write %s: %s\n", kFlashVolumeFile, reason.c_str());
    return false;
  }
  TStringTable* strings = strings_;
  if (!strings) {
    // The table given to this object is used first; otherwise the platform's table is used.
    if (TPlatform* platform = TPlatform::Get()) strings = platform->GetStringTable();
  }
  if (strings) strings->MergeFromMemory(text.data(), text.size());
  return true;
}

void TSettings::ToggleSoundMute() {
  int user = CurrentUser();
  // Flips between 0 and 1. Group volumes are left as they are; only the master volume changes.
  int soundOff = (SoundOff(user) + 1) % 2;
  prefs_->WriteInt("soundoff", soundOff, user, true);
  TGameState::Get().SetState("mute", soundOff);
  if (TSoundManager* manager = TSoundManager::Get()) manager->SetMasterVolume(soundOff ? 0.0f : 1.0f);
  WriteFlashVolumes();
}

// ---- Display ----

bool TSettings::StartsFullScreen() const {
  std::string setting = GetSetting("fullscreen", "");
  // A non-empty "fullscreen" application setting overrides the stored choice. When neither exists,
  // the stored default of 1 means full screen.
  if (!setting.empty()) return GetSettingFlag("fullscreen");
  return prefs_->ReadInt("fullscreen", 1, kGlobal) == 1;
}

void TSettings::LogDisplayAtStart(bool fullScreen) {
  if (GetSettingFlag("verbosedebug")) Log("Display at start: %s", fullScreen ? "full screen" : "windowed");
}

void TSettings::StoreFullScreen(bool fullScreen) {
  prefs_->WriteInt("fullscreen", fullScreen ? 1 : 0, kGlobal, true);
  if (GetSettingFlag("verbosedebug")) Log("Display preference stored: %s", fullScreen ? "full screen" : "windowed");
}

bool TSettings::ToggleFullScreen() {
  TPlatform* platform = TPlatform::Get();
  if (!platform || !platform->Data()) return false;
  bool before = platform->Data()->fullScreen;
  bool now = platform->ToggleFullScreen();
  // The choice is stored only when the platform actually changed mode.
  if (now == before) return false;
  StoreFullScreen(now);
  return true;
}

// ---- Game modes ----

void TSettings::SetCurrentGameMode(int index) {
  // An out-of-range index leaves gameMode_ and the scores mode unchanged.
  if (index < 0 || index >= kGameModeCount) return;
  gameMode_ = index;
  if (scores_) scores_->SetGameMode(kIdentifiers[index]);
}

std::string TSettings::GameModeName(int index) {
  if (index < 0 || index >= kGameModeCount) return "";
  return kIdentifiers[index];
}

// ---- Script functions ----

void TSettings::LuaLogHighScore() { DebugTrace("TSettings::LogHighScore()\n"); }

void TSettings::LuaQuitToMainMenu() {
  TWindowManager* windows = TWindowManager::Get();
  if (!windows) return;
  // Pops modals while the top one has a parent. The first modal without a parent stays open.
  while (TModalWindow* top = windows->TopModal()) {
    if (!top->GetParent()) break;
    windows->PopModal();
  }
}

bool TSettings::LuaIsSavedGamePresent() {
  // False when the global game object is missing or is not a tGamestate.
  auto* game = dynamic_cast<tGamestate*>(GetGameGlobalObjects().game);
  return game && game->HasSavedGame();
}

int32_t TSettings::LuaNumMedalsToSubmit() { return scores_ ? scores_->UnsubmittedMedalCount() : 0; }
int32_t TSettings::LuaNumEarnedMedals() { return scores_ ? scores_->MedalCount() : 0; }

// False without a scores component or for a negative index. The getters below then return "" or 0.
bool TSettings::Medal(int index, SettingsMedal& medal) { return scores_ && index >= 0 && scores_->GetMedal(index, medal); }

std::string TSettings::LuaGetMedalName(int32_t index) {
  SettingsMedal m;
  return Medal(index, m) ? m.name : "";
}

int32_t TSettings::LuaGetMedalType(int32_t index) {
  SettingsMedal m;
  return Medal(index, m) ? m.perType : 0;
}

int32_t TSettings::LuaGetMedalGameMode(int32_t index) {
  SettingsMedal m;
  return Medal(index, m) ? m.mode : 0;
}

std::string TSettings::LuaGetMedalGameData(int32_t index) {
  SettingsMedal m;
  return Medal(index, m) ? m.gameData : "";
}

std::string TSettings::LuaGetQMMedalName(int32_t index) {
  // An empty identifier, including the case with no awards component, is logged as "[NULL]".
  std::string id = awards_ ? awards_->MedalIdentifier(index) : "";
  if (id.empty())
    DebugTrace("GetQMMedalName(%d) returns [NULL]\n", index);
  else
    DebugTrace("GetQMMedalName(%d) returns [%s]\n", index, id.c_str());
  return id;
}

// Every name is bound to this instance, so scripts act on this settings object.
void TSettings::RegisterFunctions(lua_State* L) {
  RegisterMethod(L, "ToggleFullScreen", this, &TSettings::ToggleFullScreen);
  RegisterMethod(L, "ToggleSoundMute", this, &TSettings::ToggleSoundMute);
  RegisterMethod(L, "SetCurrentGameMode", this, &TSettings::LuaSetCurrentGameMode);
  RegisterMethod(L, "GetNumUsers", this, &TSettings::LuaGetNumUsers);
  RegisterMethod(L, "CreateNewUser", this, &TSettings::LuaCreateNewUser);
  RegisterMethod(L, "SetCurrentUser", this, &TSettings::LuaSetCurrentUser);
  RegisterMethod(L, "ChangeCurrentUserName", this, &TSettings::LuaChangeCurrentUserName);
  RegisterMethod(L, "DeleteUser", this, &TSettings::LuaDeleteUser);
  RegisterMethod(L, "IsNameInUse", this, &TSettings::LuaIsNameInUse);
  RegisterMethod(L, "QuitToMainMenu", this, &TSettings::LuaQuitToMainMenu);
  RegisterMethod(L, "LogHighScore", this, &TSettings::LuaLogHighScore);
  RegisterMethod(L, "GetQMGameModeName", this, &TSettings::LuaGetQMGameModeName);
  RegisterMethod(L, "IsSavedGamePresent", this, &TSettings::LuaIsSavedGamePresent);
  RegisterMethod(L, "NumMedalsToSubmit", this, &TSettings::LuaNumMedalsToSubmit);
  RegisterMethod(L, "NumEarnedMedals", this, &TSettings::LuaNumEarnedMedals);
  RegisterMethod(L, "GetMedalName", this, &TSettings::LuaGetMedalName);
  RegisterMethod(L, "GetMedalType", this, &TSettings::LuaGetMedalType);
  RegisterMethod(L, "GetMedalGameMode", this, &TSettings::LuaGetMedalGameMode);
  RegisterMethod(L, "GetMedalGameData", this, &TSettings::LuaGetMedalGameData);
  RegisterMethod(L, "GetQMMedalName", this, &TSettings::LuaGetQMMedalName);
}
