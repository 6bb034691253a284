// Profiles and settings: the store's keys and defaults, creating, choosing
// and deleting profiles, the levels applied to the sound groups, the flash
// volume file, mute, game modes, the display preference and the global
// script functions.
#include "game/front/settings.h"

#include <memory>
#include <string>
#include <vector>

#include "app/game_state.h"
#include "game/adventure/adventure_links.h"
#include "game/front/gamestate.h"
#include "game/front/sfx_manager.h"
#include "platform/audio_output.h"
#include "platform/file_replace.h"
#include "res/strings/string_table.h"
#include "script/lang/lauxlib.h"
#include "script/lang/lua.h"
#include "script/lang/lualib.h"
#include "sound/sound_manager.h"
#include "tests/res_prefs/prefs_fixture.h"

namespace {

// The online-score component and the awards manager as tests see them.
class RecordingScores : public SettingsScoreLink, public SettingsAwardLink {
 public:
  // Records each player and game mode it is told about, so tests can check the order and number of
  // these calls.
  void SetPlayer(const std::string& name) override { players.push_back(name); }
  void SetGameMode(const std::string& id) override { modes.push_back(id); }
  // Always reports one medal to submit, whatever the medal list holds.
  int UnsubmittedMedalCount() override { return 1; }
  int MedalCount() override { return static_cast<int>(medals.size()); }
  // Copies the medal at the index and returns true, or returns false for an index outside the
  // list.
  bool GetMedal(int index, SettingsMedal& medal) override {
    if (index < 0 || index >= static_cast<int>(medals.size())) return false;
    medal = medals[index];
    return true;
  }
  // Only index 1 has an identifier; every other index gives "".
  std::string MedalIdentifier(int index) override { return index == 1 ? "brambly_snookums" : ""; }

  std::vector<std::string> players, modes;
  std::vector<SettingsMedal> medals;
};

class Settings : public PrefsFixture {
 protected:
  // The master volume hooks of the game state reach the sound manager made here, which starts on a
  // null audio output; mute is set to 0 so no test starts muted.
  void SetUp() override {
    PrefsFixture::SetUp();
    manager_ = std::make_unique<TSoundManager>();
    ASSERT_TRUE(manager_->Init(platform::CreateNullAudioOutput()));
    TGameState::Get().setMasterVolume = [this](float v) { manager_->SetMasterVolume(v); };
    TGameState::Get().getMasterVolume = [this] { return manager_->GetMasterVolume(); };
    TGameState::Get().SetState("mute", 0);
    settings_ = std::make_unique<TSettings>();
    settings_->SetStringTable(&strings_);
    settings_->SetChannels(&sfx_);
    settings_->SetScoreLink(&scores_);
    settings_->SetAwardLink(&scores_);
  }
  void TearDown() override {
    // Clears any injected replace fault first, so a test that fails midway cannot leave later file
    // writes failing.
    platform::InjectReplaceFault(platform::ReplaceFault::kNone);
    settings_.reset();
    TGameState::Get().SetState("mute", 0);
    // The hooks capture this and call manager_, so they are cleared before manager_ is destroyed.
    TGameState::Get().setMasterVolume = nullptr;
    TGameState::Get().getMasterVolume = nullptr;
    manager_.reset();
    PrefsFixture::TearDown();
  }

  TPrefs& Prefs() { return settings_->Prefs(); }
  std::vector<std::string> Names() {
    std::vector<std::string> names;
    for (int i = 0; i < settings_->UserCount(); ++i) names.push_back(settings_->UserName(i));
    return names;
  }
  void MakeUsers(std::initializer_list<const char*> names) {
    for (const char* name : names) settings_->CreateNewUser(name);
  }
  // The store as the next run reads it.
  std::unique_ptr<TPrefs> Reopened() {
    // Flushes before opening a second store, so the new TPrefs reads what the settings wrote and
    // not what they only hold in memory.
    settings_->Prefs().Flush();
    return std::make_unique<TPrefs>(false);
  }

  std::unique_ptr<TSoundManager> manager_;
  tSFXManager sfx_;
  TStringTable strings_;
  RecordingScores scores_;
  std::unique_ptr<TSettings> settings_;
};

TEST_F(Settings, AFreshStoreHasNoProfilesAndTheFirstNewOneGetsTheDefaults) {
  EXPECT_EQ(settings_->UserCount(), 0);
  EXPECT_EQ(settings_->CurrentUser(), -1);
  EXPECT_TRUE(settings_->StartsFullScreen());
  EXPECT_FLOAT_EQ(settings_->WalkFactor(), 1.0f);
  EXPECT_FLOAT_EQ(settings_->TalkFraction(), 0.0f);

  settings_->CreateNewUser("Wren");
  auto stored = Reopened();
  EXPECT_EQ(stored->UserCount(), 1);
  // The current profile is stored under profile -1 and the profile's own values under its index, 0
  // here.
  EXPECT_EQ(stored->ReadInt("curuser", -1, -1), 0);
  EXPECT_EQ(stored->ReadString("name", "", 0), "Wren");
  for (const char* key : {"soundlevel", "musiclevel", "voxlevel"}) EXPECT_EQ(stored->ReadInt(key, -1, 0), 750) << key;
  EXPECT_EQ(stored->ReadInt("soundoff", -1, 0), 0);
  EXPECT_EQ(scores_.players, std::vector<std::string>{"Wren"});
  // The default level of 750 reaches the sound manager as 750 / 1000 = 0.75.
  EXPECT_FLOAT_EQ(manager_->GetGroupVolume(1001), 0.75f);
}

TEST_F(Settings, DeletingAProfileMovesTheLaterOnesDownAndPicksTheNextCurrent) {
  struct Case {
    int index;
    std::vector<std::string> names;
    int current;
  };
  // Each case deletes one index from Ash, Bea, Cal with Cal (2) current, then gives the names left
  // and the current index expected.
  const Case cases[] = {
      {0, {"Bea", "Cal"}, 1},         // index - 1 is negative: the last remaining one
      {2, {"Ash", "Bea"}, 1},         // index - 1
      {1, {"Ash", "Cal"}, 0},         // index - 1
      {3, {"Ash", "Bea", "Cal"}, 2},  // outside the profiles: nothing changes
      {-1, {"Ash", "Bea", "Cal"}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.index);
    // The store file is removed and the settings rebuilt, so each case starts from the same three
    // new profiles, with the last one made current.
    settings_.reset();
    std::filesystem::remove(UserFile("prefs.dat"));
    settings_ = std::make_unique<TSettings>();
    MakeUsers({"Ash", "Bea", "Cal"});
    ASSERT_EQ(settings_->CurrentUser(), 2);
    settings_->DeleteUser(c.index);
    EXPECT_EQ(Names(), c.names);
    EXPECT_EQ(settings_->CurrentUser(), c.current);
    auto stored = Reopened();
    EXPECT_EQ(stored->UserCount(), static_cast<int>(c.names.size()));
    EXPECT_EQ(stored->ReadInt("curuser", -9, -1), c.current);
  }
  // The last profile goes: none is current.
  settings_->DeleteUser(2);
  settings_->DeleteUser(1);
  settings_->DeleteUser(0);
  EXPECT_EQ(settings_->UserCount(), 0);
  EXPECT_EQ(settings_->CurrentUser(), -1);
}

TEST_F(Settings, ChoosingAProfileIgnoresIndicesPastTheListAndStoresMinusOneForNegatives) {
  MakeUsers({"Ash", "Bea"});
  // With two profiles, index 5 is ignored and Bea (1) stays current.
  settings_->SetCurrentUser(5);
  EXPECT_EQ(settings_->CurrentUser(), 1);
  settings_->SetCurrentUser(0);
  EXPECT_EQ(settings_->CurrentUser(), 0);
  // A negative index is stored as -1; the score link was told only of Ash, Bea and Ash, so neither
  // 5 nor -7 named a player to it.
  settings_->SetCurrentUser(-7);
  EXPECT_EQ(Reopened()->ReadInt("curuser", 0, -1), -1);
  EXPECT_EQ(scores_.players, (std::vector<std::string>{"Ash", "Bea", "Ash"}));
}

// A new profile takes the sound, music and voice levels and the mute flag of the current one, but
// not its walk speed.
TEST_F(Settings, ANewProfileCopiesTheCurrentLevelsAndMute) {
  MakeUsers({"Ash"});
  Prefs().WriteInt("soundlevel", 300, 0, false);
  Prefs().WriteInt("musiclevel", 400, 0, false);
  Prefs().WriteInt("voxlevel", 500, 0, false);
  Prefs().WriteInt("soundoff", 1, 0, false);
  Prefs().WriteInt("walkspeed", 900, 0, false);  // not copied
  settings_->CreateNewUser("Bea");
  EXPECT_EQ(settings_->CurrentUser(), 1);
  auto stored = Reopened();
  EXPECT_EQ(stored->ReadInt("soundlevel", 0, 1), 300);
  EXPECT_EQ(stored->ReadInt("musiclevel", 0, 1), 400);
  EXPECT_EQ(stored->ReadInt("voxlevel", 0, 1), 500);
  EXPECT_EQ(stored->ReadInt("soundoff", 0, 1), 1);
  EXPECT_EQ(stored->ReadInt("walkspeed", -1, 1), -1);
  EXPECT_EQ(TGameState::Get().GetState("mute"), "1");
  // The copied mute sets the master volume to 0, so the group reads 0 whatever its own level.
  EXPECT_FLOAT_EQ(manager_->GetMasterVolume(), 0.0f);
  EXPECT_FLOAT_EQ(manager_->GetGroupVolume(1000) , 0.0f);  // master × group
}

TEST_F(Settings, NamesInUseAreComparedExactly) {
  MakeUsers({"Ash", "Bea"});
  EXPECT_TRUE(settings_->IsNameInUse("Bea"));
  EXPECT_FALSE(settings_->IsNameInUse("bea"));
  EXPECT_FALSE(settings_->IsNameInUse("Be"));
  settings_->ChangeCurrentUserName("Beatrix");
  EXPECT_FALSE(settings_->IsNameInUse("Bea"));
  EXPECT_EQ(Reopened()->ReadString("name", "", 1), "Beatrix");
}

// Levels are clamped to 0..1000 and divided by 1000: 1500 gives 1.0, -20 gives 0 and 250 gives
// 0.25; walk speed 500 gives a factor of 2.0 and talk speed 2000 a fraction of 1.0.
TEST_F(Settings, LevelsGoToTheGroupsClampedAndSpeedsBecomeFactors) {
  MakeUsers({"Ash"});
  manager_->SetMasterVolume(1.0f);
  Prefs().WriteInt("soundlevel", 1500, 0, false);
  Prefs().WriteInt("musiclevel", -20, 0, false);
  Prefs().WriteInt("voxlevel", 250, 0, false);
  Prefs().WriteInt("walkspeed", 500, 0, false);
  Prefs().WriteInt("talkspeed", 2000, 0, false);
  settings_->ApplyVolumes();
  EXPECT_FLOAT_EQ(manager_->GetGroupVolume(1000), 1.0f);
  EXPECT_FLOAT_EQ(manager_->GetGroupVolume(0), 1.0f);
  EXPECT_FLOAT_EQ(manager_->GetGroupVolume(1001), 0.0f);
  EXPECT_FLOAT_EQ(manager_->GetGroupVolume(1002), 0.25f);
  EXPECT_FLOAT_EQ(manager_->GetGroupVolume(1003), 0.25f);  // background voice, factor 1
  EXPECT_FLOAT_EQ(settings_->WalkFactor(), 2.0f);
  EXPECT_FLOAT_EQ(settings_->TalkFraction(), 1.0f);
}

// The adventure game state reads the walk factor of the current profile: Bea has walk speed 1000
// and gives 3.0, Ash has the default and gives 1.0.
TEST_F(Settings, TheGameStateGivesActorsTheCurrentPlayersWalkFactor) {
  tGamestate game;
  SetAdventureGameState(&game);
  MakeUsers({"Ash", "Bea"});
  Prefs().WriteInt("walkspeed", 1000, 1, false);
  EXPECT_FLOAT_EQ(GetAdventureGameState().WalkFactor(), 3.0f);
  settings_->SetCurrentUser(0);
  EXPECT_FLOAT_EQ(GetAdventureGameState().WalkFactor(), 1.0f);
  SetAdventureGameState(nullptr);
  settings_.reset();
  EXPECT_FLOAT_EQ(game.WalkFactor(), 0.0f);  // no settings: actors use their fallback
}

// The first row of the file must be the music volume, here 12 for a level of 500.
TEST_F(Settings, TheFlashVolumeFileHoldsTheCubedLevelsAndReachesTheStringTable) {
  const std::string row =
      "<Row>\n<Cell ss:StyleID=\"s21\"><Data ss:Type=\"String\">FLASH_musicvolume</Data></Cell>\n"
      "<Cell ss:StyleID=\"s21\"><Data ss:Type=\"String\">12</Data></Cell>\n</Row>\n";
  EXPECT_EQ(TSettings::FlashVolumeText(500, 750, 1000, false).substr(0, row.size()), row);

  // The file values are the levels cubed and scaled to 100, with the fraction dropped: 500 gives
  // 0.125 and so 12, 750 gives 42, 999 gives 99 and 1000 gives 100; muting writes 0 for all three.
  struct Case {
    int music, sfx, vox, off;
    const char *musicValue, *sfxValue, *voxValue;
  };
  const Case cases[] = {
      {750, 750, 750, 0, "42", "42", "42"},
      {500, 999, 1000, 0, "12", "99", "100"},
      {500, 750, 0, 1, "0", "0", "0"},
  };
  MakeUsers({"Ash"});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.music);
    Prefs().WriteInt("musiclevel", c.music, 0, false);
    Prefs().WriteInt("soundlevel", c.sfx, 0, false);
    Prefs().WriteInt("voxlevel", c.vox, 0, false);
    Prefs().WriteInt("soundoff", c.off, 0, false);
    ASSERT_TRUE(settings_->WriteFlashVolumes());
    EXPECT_EQ(Slurp("flashvolume.xml"), TSettings::FlashVolumeText(c.music, c.sfx, c.vox, c.off != 0));
    // Each write also passes the same three values to the string table under the FLASH_ keys.
    EXPECT_EQ(strings_.LookupWithParams("FLASH_musicvolume"), c.musicValue);
    EXPECT_EQ(strings_.LookupWithParams("FLASH_sfxvolume"), c.sfxValue);
    EXPECT_EQ(strings_.LookupWithParams("FLASH_voxvolume"), c.voxValue);
  }
}

// Making the profile already wrote the file with the default 42; a forced write fault must then
// leave that file and the strings unchanged and log one line naming the file.
TEST_F(Settings, AnUnwritableFlashVolumeFileKeepsTheOldFileAndStrings) {
  MakeUsers({"Ash"});
  const std::string before = Slurp("flashvolume.xml");
  ASSERT_NE(before.find(">42<"), std::string::npos);
  Prefs().WriteInt("musiclevel", 500, 0, false);
  platform::InjectReplaceFault(platform::ReplaceFault::kWrite);
  EXPECT_FALSE(settings_->WriteFlashVolumes());
  platform::InjectReplaceFault(platform::ReplaceFault::kNone);
  EXPECT_EQ(Slurp("flashvolume.xml"), before);
  EXPECT_EQ(strings_.LookupWithParams("FLASH_musicvolume"), "42");
  EXPECT_EQ(LogLines("flashvolume.xml").size(), 1u);
}

// Muting sets "soundoff" in the profile, "mute" in the game state, the master volume to 0 and the
// flash values to 0; the second toggle undoes all four.
TEST_F(Settings, MuteTogglesTheProfileTheEngineAndTheMasterVolume) {
  MakeUsers({"Ash"});
  settings_->ToggleSoundMute();
  EXPECT_EQ(Prefs().ReadInt("soundoff", 0, 0), 1);
  EXPECT_EQ(TGameState::Get().GetState("mute"), "1");
  EXPECT_FLOAT_EQ(manager_->GetMasterVolume(), 0.0f);
  EXPECT_EQ(strings_.LookupWithParams("FLASH_sfxvolume"), "0");
  settings_->ToggleSoundMute();
  EXPECT_EQ(Reopened()->ReadInt("soundoff", -1, 0), 0);
  EXPECT_EQ(TGameState::Get().GetState("mute"), "0");
  EXPECT_FLOAT_EQ(manager_->GetMasterVolume(), 1.0f);
  EXPECT_EQ(strings_.LookupWithParams("FLASH_sfxvolume"), "42");
}

// Modes outside 0..6 are ignored, so 7 and -1 leave mode 3 set, and the score component hears only
// about the one accepted mode.
TEST_F(Settings, GameModesStopAtSixAndTellTheScoreComponent) {
  settings_->SetCurrentGameMode(3);
  settings_->SetCurrentGameMode(7);
  settings_->SetCurrentGameMode(-1);
  EXPECT_EQ(settings_->GameMode(), 3);
  EXPECT_EQ(scores_.modes, std::vector<std::string>{"brambly_petsupplypuzzle"});
  EXPECT_EQ(TSettings::GameModeName(0), "brambly_adventure");
  EXPECT_EQ(TSettings::GameModeName(6), "brambly_doughballrolling");
  EXPECT_EQ(TSettings::GameModeName(7), "");
}

// The run's "fullscreen" setting wins over the stored value but is not written back, so the store
// still holds the stored false.
TEST_F(Settings, TheRunsFullScreenSettingOverridesTheStoredOneWithoutStoringIt) {
  settings_->StoreFullScreen(false);
  EXPECT_FALSE(settings_->StartsFullScreen());
  SetSetting("fullscreen", "1");
  EXPECT_TRUE(settings_->StartsFullScreen());
  EXPECT_EQ(Reopened()->ReadInt("fullscreen", -1, -1), 0);
  SetSetting("fullscreen", "0");
  settings_->StoreFullScreen(true);
  EXPECT_FALSE(settings_->StartsFullScreen());
  int opened = -1;
  // The callback sets opened to the full-screen flag when asked for 800x600 and to -2 for any
  // other size.
  settings_->ApplyDisplayAtStart([&](int w, int h, bool full) { opened = w == 800 && h == 600 ? full : -2; });
  EXPECT_EQ(opened, 0);
}

// The global functions as scripts call them.
class SettingsScript : public Settings {
 protected:
  void SetUp() override {
    Settings::SetUp();
    L_ = lua_open();
    luaopen_base(L_);
    luaopen_string(L_);
    settings_->RegisterFunctions(L_);
  }
  void TearDown() override {
    lua_close(L_);
    Settings::TearDown();
  }
  // Runs `code` and returns its one result as text.
  std::string Run(const std::string& code) {
    if (luaL_loadbuffer(L_, code.data(), code.size(), "test") != 0 || lua_pcall(L_, 0, 1, 0) != 0) {
      std::string error = lua_tostring(L_, -1);
      lua_pop(L_, 1);
      return "error: " + error;
    }
    std::string result = lua_isboolean(L_, -1) ? (lua_toboolean(L_, -1) ? "true" : "false")
                         : lua_isnil(L_, -1)   ? "nil"
                                               : lua_tostring(L_, -1);
    lua_pop(L_, 1);
    return result;
  }
  lua_State* L_ = nullptr;
};

TEST_F(SettingsScript, ProfilesModesAndMedalsThroughTheGlobalFunctions) {
  EXPECT_EQ(Run("return GetNumUsers()"), "0");
  EXPECT_EQ(Run("CreateNewUser('Ash') CreateNewUser('Bea') return GetNumUsers()"), "2");
  EXPECT_EQ(Run("return IsNameInUse('Ash')"), "true");
  EXPECT_EQ(Run("return IsNameInUse('ASH')"), "false");
  EXPECT_EQ(Run("SetCurrentUser(0) ChangeCurrentUserName('Asher') return IsNameInUse('Asher')"), "true");
  // DeleteUser ignores an index past the profiles, as DeleteUser on TSettings does.
  EXPECT_EQ(Run("DeleteUser(5) return GetNumUsers()"), "2");
  EXPECT_EQ(Run("DeleteUser(0) return GetNumUsers()"), "1");
  EXPECT_EQ(Run("return GetQMGameModeName(1) .. '|' .. GetQMGameModeName(7) .. '|'"), "brambly_beadmachine||");
  // SetCurrentGameMode(9) is ignored, so mode 2 stays set.
  EXPECT_EQ(Run("SetCurrentGameMode(2) SetCurrentGameMode(9) return 0"), "0");
  EXPECT_EQ(settings_->GameMode(), 2);
  EXPECT_EQ(Run("return IsSavedGamePresent()"), "false");

  scores_.medals.push_back({"Wedding dress", 1, 2, "42"});
  // One medal earned and the fixed count of one to submit, joined as text, give "11".
  EXPECT_EQ(Run("return NumEarnedMedals() .. NumMedalsToSubmit()"), "11");
  EXPECT_EQ(Run("return GetMedalName(0) .. '|' .. GetMedalType(0) .. '|' .. GetMedalGameMode(0) .. '|' .. "
                "GetMedalGameData(0)"),
            "Wedding dress|1|2|42");
  // An index outside the medal list gives empty text and a type of 0.
  EXPECT_EQ(Run("return GetMedalName(1) .. '|' .. GetMedalType(1) .. '|' .. GetMedalGameData(-1) .. '|'"), "|0||");
  EXPECT_EQ(Run("return GetQMMedalName(1) .. '|' .. GetQMMedalName(4) .. '|'"), "brambly_snookums||");
  // GetQMMedalName logs what it returns, with [NULL] for an index that has no identifier.
  EXPECT_EQ(LogLines("GetQMMedalName(1) returns [brambly_snookums]").size(), 1u);
  EXPECT_EQ(LogLines("GetQMMedalName(4) returns [NULL]").size(), 1u);
  Run("LogHighScore()");
  EXPECT_EQ(LogLines("TSettings::LogHighScore()").size(), 1u);
}

// Without the score and award links the medal queries give 0 and empty text rather than failing,
// while profiles and modes still work.
TEST_F(SettingsScript, WithoutScoreOrAwardComponentsMedalQueriesAreEmpty) {
  settings_->SetScoreLink(nullptr);
  settings_->SetAwardLink(nullptr);
  EXPECT_EQ(Run("return NumEarnedMedals() + NumMedalsToSubmit()"), "0");
  EXPECT_EQ(Run("return GetMedalName(0) .. GetMedalGameData(0) .. GetQMMedalName(0) .. '|'"), "|");
  EXPECT_EQ(LogLines("GetQMMedalName(0) returns [NULL]").size(), 1u);
  // No score component: choosing profiles and modes still works.
  EXPECT_EQ(Run("CreateNewUser('Ash') SetCurrentGameMode(4) return GetNumUsers()"), "1");
}

}  // namespace
