// The game state: its saved keys, loading, the item in use, game over, a
// failed save, and the script object "game".
#include <map>
#include <memory>

#include "app/game_state.h"
#include "game/adventure/adventure_links.h"
#include "game/adventure/game_bindings.h"
#include "game/adventure/scene/cursor_list.h"
#include "game/front/gamestate.h"
#include "platform/file_replace.h"
#include "script/lang/lauxlib.h"
#include "script/lang/lua.h"
#include "script/lang/lualib.h"
#include "tests/res_prefs/prefs_fixture.h"

namespace {

// Each test gets reset game-wide values and a new TPrefs installed as the game's store. TearDown
// uninstalls the store before destroying it, so the global never points at a freed store.
class Gamestate : public PrefsFixture {
 protected:
  void SetUp() override {
    PrefsFixture::SetUp();
    GetGameWideValues() = GameWideValues{};
    prefs_ = std::make_unique<TPrefs>(true);
    SetGamePrefs(prefs_.get());
  }
  void TearDown() override {
    SetGamePrefs(nullptr);
    prefs_.reset();
    GetGameWideValues() = GameWideValues{};
    PrefsFixture::TearDown();
  }

  // The pairs of file section `section` as written (texts without their
  // NUL).
  std::map<std::string, std::string> FileSection(int section) {
    // Decrypts prefs.dat with the test key and keeps the pairs of one file section. A section
    // record starts a section, and every later record belongs to it; records before any section
    // record have section −1 and never match.
    TCipher cipher;
    cipher.SetKey(kTestKey);
    prefs_file::ReadResult read = prefs_file::ReadRecords(Slurp("prefs.dat"), cipher);
    EXPECT_TRUE(read.complete) << read.cause;
    std::map<std::string, std::string> pairs;
    int current = -1;
    for (const auto& record : read.records) {
      if (record.kind == prefs_file::Record::Kind::kSection) {
        current = record.section;
      } else if (current == section) {
        std::string value = record.value;
        // Stored texts end in a NUL; removing it lets the expectations be plain strings.
        if (!value.empty() && value.back() == '\0') value.pop_back();
        pairs[record.key] = value;
      }
    }
    return pairs;
  }

  static tInventoryItem Item(const std::string& text, const std::string& cantUse = "") {
    tInventoryItem item;
    item.text = text;
    item.cantUse = cantUse;
    return item;
  }

  std::unique_ptr<TPrefs> prefs_;
};

TEST_F(Gamestate, SavesExactlyTheKeysOfItsStateInTheCurrentProfile) {
  // The current profile: unset means the global section (file section 0);
  // profile 0 is file section 1.
  for (int user : {-1, 0}) {
    SCOPED_TRACE(user);
    // The store and its file are rebuilt for each pass, so the file holds only what this pass
    // saved.
    SetGamePrefs(nullptr);
    prefs_.reset();
    std::filesystem::remove(UserFile("prefs.dat"));
    prefs_ = std::make_unique<TPrefs>(true);
    SetGamePrefs(prefs_.get());
    // curuser is written to the global section, which is why section 0 then holds only that pair.
    if (user >= 0) prefs_->WriteInt("curuser", user, -1, false);
    tGamestate game;
    game.Set("b", 7);
    game.Set("a", 5);
    ASSERT_TRUE(game.SaveCurrent());
    // Values are saved in key order, "a" before "b", whatever order they were set in. Each list
    // ends with an entry whose key is empty: index 2 for the values, and index 0 for the empty
    // strings and the empty bag.
    const std::map<std::string, std::string> expected = {
        {"V:S0:I0:key", "a"},  {"V:S0:I0:value", "5"}, {"V:S0:I1:key", "b"}, {"V:S0:I1:value", "7"},
        {"V:S0:I2:key", ""},   {"S:S0:I0:key", ""},    {"I:S0:I0:B[BAG_INV]key", ""},
        {"S0:IUSE", ""},       {"S0:SCENE", ""},       {"S0:LASTSCENE", ""},
        {"DIARY", "1"},        {"DINVTEXT", ""},       {"HUDENABLED", "1"}};
    // Unset, −1, reads file section 0; profile 0 reads file section 1.
    std::map<std::string, std::string> saved = FileSection(user + 1);
    if (user >= 0) EXPECT_EQ(FileSection(0), (std::map<std::string, std::string>{{"curuser", "0"}}));
    EXPECT_EQ(saved, expected);
  }
  // One SaveGame log line per profile, and the scene line twice, once for each pass.
  EXPECT_EQ(LogLines("tGamestate::SaveGame(S0, U-1)").size(), 1u);
  EXPECT_EQ(LogLines("tGamestate::SaveGame(S0, U0)").size(), 1u);
  EXPECT_EQ(LogLines("SAVED GAME IN SCENE (  ) LASTSCENE (  )").size(), 2u);
}

TEST_F(Gamestate, ASaveLoadsBackWholeIntoAnotherGameState) {
  prefs_->WriteInt("curuser", 2, -1, false);
  tGamestate game;
  // The second SetScene makes "pond" current and moves "yard" to last scene.
  game.SetScene("yard", true);
  game.SetScene("pond", true);
  game.Set("door", -3);
  game.SetText("name", "Ida");
  game.SetText("empty", "");
  tInventoryItem ring = Item("A ring", "Not here.");
  ring.shown = false;
  game.Bag().Put("ring", ring);
  game.Bag().Put("apple", Item("An apple"));
  // The bag index follows item name order, apple at 0 and ring at 1, so this selects the ring.
  game.UseInventory(0, 1);
  GetGameWideValues().diaryEnabled = false;
  GetGameWideValues().hudEnabled = false;
  GetGameWideValues().defaultInventoryWindowText = "Nothing to see.";
  ASSERT_TRUE(game.SaveCurrent());
  EXPECT_EQ(LogLines("SAVED GAME IN SCENE ( pond ) LASTSCENE ( yard )").size(), 1u);

  // The display values are reset before loading, to show that the load restores them from the
  // profile.
  GetGameWideValues() = GameWideValues{};
  TPrefs reread(false);
  tGamestate back;
  // A value that is not in the save must be gone after loading; the maps are compared whole.
  back.Set("stale", 1);
  // Loads slot 0 for the profile that the re-read store names as current.
  ASSERT_TRUE(back.LoadGame(reread, 0, tGamestate::CurrentUser(reread)));
  EXPECT_EQ(back.Scene(), "pond");
  EXPECT_EQ(back.LastScene(), "yard");
  EXPECT_EQ(back.Values(), game.Values());
  EXPECT_EQ(back.Strings(), game.Strings());
  EXPECT_EQ(back.GetText("empty"), "");
  EXPECT_EQ(back.Bag().Count(), 2);
  // The ring was saved hidden and comes back shown.
  EXPECT_TRUE(back.Bag().IsShown("ring"));
  // The item's name comes back; the bag in use does not.
  EXPECT_EQ(back.UsageItem(), "ring");
  EXPECT_EQ(back.UsageBag(), -1);
  // The display flags belong to the profile.
  EXPECT_FALSE(GetGameWideValues().diaryEnabled);
  EXPECT_FALSE(GetGameWideValues().hudEnabled);
  EXPECT_EQ(GetGameWideValues().defaultInventoryWindowText, "Nothing to see.");
}

TEST_F(Gamestate, AProfileWithoutASaveLoadsAnEmptyGame) {
  tGamestate game;
  game.SetScene("yard", true);
  game.Set("door", 1);
  game.SetText("name", "Ida");
  game.Bag().Put("apple", Item("An apple"));
  game.UseInventory(0, 0);
  GetGameWideValues().diaryEnabled = false;
  GetGameWideValues().hudEnabled = false;
  GetGameWideValues().defaultInventoryWindowText = "x";
  // Loading a profile that has no save succeeds. It clears the scenes, values, strings, bag and
  // item in use, and puts the display values back to their defaults.
  EXPECT_TRUE(game.LoadCurrent());
  EXPECT_EQ(game.Scene(), "");
  EXPECT_EQ(game.LastScene(), "");
  EXPECT_TRUE(game.Values().empty());
  EXPECT_TRUE(game.Strings().empty());
  EXPECT_EQ(game.Bag().Count(), 0);
  EXPECT_EQ(game.UsageItem(), "");
  EXPECT_EQ(game.UsageBag(), -1);
  EXPECT_TRUE(GetGameWideValues().diaryEnabled);
  EXPECT_TRUE(GetGameWideValues().hudEnabled);
  EXPECT_EQ(GetGameWideValues().defaultInventoryWindowText, "");
  EXPECT_FALSE(game.HasSavedGame());
}

TEST_F(Gamestate, GameOverLeavesASaveThatCannotBeResumed) {
  tGamestate game;
  EXPECT_FALSE(game.HasSavedGame());
  game.SetScene("yard", true);
  game.SetScene("pond", true);
  game.Set("door", 1);
  ASSERT_TRUE(game.SaveCurrent());
  EXPECT_TRUE(game.HasSavedGame());
  // Another profile has no save.
  prefs_->WriteInt("curuser", 1, -1, false);
  EXPECT_FALSE(game.HasSavedGame());
  prefs_->WriteInt("curuser", -1, -1, false);

  // EndGame clears the current scene, and that alone makes HasSavedGame false.
  game.EndGame();
  EXPECT_FALSE(game.HasSavedGame());
  EXPECT_EQ(game.Scene(), "");
  // The rest of the save is still there, and on disk.
  TPrefs reread(false);
  // The store re-read from disk still has the values and the last scene; only the scene key is
  // emptied.
  EXPECT_EQ(reread.ReadString("V:S0:I0:key", "", -1), "door");
  EXPECT_EQ(reread.ReadString("S0:SCENE", "?", -1), "");
  EXPECT_EQ(reread.ReadString("S0:LASTSCENE", "?", -1), "yard");
}

TEST_F(Gamestate, EntriesPastANewTerminatorAreNeverReadBack) {
  tGamestate game;
  for (const char* name : {"a", "b", "c"}) game.Set(name, 1);
  game.SetText("s1", "one");
  game.SetText("s2", "two");
  ASSERT_TRUE(game.SaveCurrent());
  // After Reset the second save writes "z" at index 0 with its terminator at 1, and an empty
  // string list with its terminator at 0. It leaves the older entries beyond those terminators in
  // place.
  game.Reset();
  game.Set("z", 9);
  ASSERT_TRUE(game.SaveCurrent());
  // The older, longer lists are still in the store beyond the terminators.
  EXPECT_EQ(prefs_->ReadString("V:S0:I2:key", "", -1), "c");
  EXPECT_EQ(prefs_->ReadString("S:S0:I1:key", "", -1), "s2");

  tGamestate back;
  // Loading stops at the first empty key, so the older "c", "s1" and "s2" are never read back.
  back.LoadCurrent();
  EXPECT_EQ(back.Values(), (std::map<std::string, int32_t, TStringLess>{{"z", 9}}));
  EXPECT_TRUE(back.Strings().empty());
}

TEST_F(Gamestate, MissingOrDamagedEntriesGiveTheDefaults) {
  // A hand-made save: a flag without its value, a string without its text,
  // a value that is no number, no display flags at all, a zero HUD flag.
  prefs_->WriteString("V:S0:I0:key", "novalue", 0, false);
  prefs_->WriteString("V:S0:I1:key", "junk", 0, false);
  prefs_->WriteString("V:S0:I1:value", "abc", 0, false);
  prefs_->WriteString("S:S0:I0:key", "notext", 0, false);
  prefs_->WriteString("HUDENABLED", "0", 0, false);
  tGamestate game;
  GetGameWideValues().diaryEnabled = false;
  // Loads user 0, the profile the entries were written to. A value that is missing or not a number
  // reads as 0, a missing text as empty, a missing diary flag as on, and HUDENABLED "0" as off.
  ASSERT_TRUE(game.LoadGame(*prefs_, 0, 0));
  EXPECT_EQ(game.Values(), (std::map<std::string, int32_t, TStringLess>{{"junk", 0}, {"novalue", 0}}));
  EXPECT_EQ(game.Strings(), (std::map<std::string, std::string, TStringLess>{{"notext", ""}}));
  EXPECT_TRUE(GetGameWideValues().diaryEnabled);
  EXPECT_FALSE(GetGameWideValues().hudEnabled);
}

TEST_F(Gamestate, AFailedSaveReturnsFalseAndKeepsTheOldFile) {
  tGamestate game;
  game.SetScene("yard", true);
  ASSERT_TRUE(game.SaveCurrent());
  std::string before = Slurp("prefs.dat");
  game.SetScene("pond", true);
  // The fault affects only the next replace: that save fails and leaves the file, and the save
  // after it succeeds.
  platform::InjectReplaceFault(platform::ReplaceFault::kRename);
  EXPECT_FALSE(game.SaveCurrent());
  EXPECT_EQ(Slurp("prefs.dat"), before);
  EXPECT_EQ(LogLines("SAVED GAME IN SCENE ( pond )").size(), 0u);
  // The failure is logged and the success line is not, so a failed save is never reported as
  // saved.
  EXPECT_EQ(LogLines("tGamestate::SaveGame(S0, U-1) failed: the file could not be replaced").size(), 1u);
  // The next save writes it.
  EXPECT_TRUE(game.SaveCurrent());
  TPrefs reread(false);
  EXPECT_EQ(reread.ReadString("S0:SCENE", "", -1), "pond");

  // A profile the store cannot hold refuses the save without writing.
  before = Slurp("prefs.dat");
  // A user above kMaxUser is refused before anything is written.
  EXPECT_FALSE(game.SaveGame(*prefs_, 0, TPrefs::kMaxUser + 1));
  EXPECT_EQ(Slurp("prefs.dat"), before);
  // Without a store nothing is saved.
  SetGamePrefs(nullptr);
  EXPECT_FALSE(game.SaveCurrent());
  EXPECT_FALSE(game.HasSavedGame());
}

TEST_F(Gamestate, UsingItemsFollowsTheBagAndIgnoresWhatIsNotThere) {
  tGamestate game;
  game.Bag().Put("apple", Item("An apple"));
  game.Bag().Put("key", Item("A key"));
  tInventoryItem zebra = Item("A zebra");
  zebra.shown = false;
  game.Bag().Put("zebra", zebra);

  struct Step {
    int bag, index;
    std::string inUse;  // afterwards
  };
  const Step steps[] = {
      {0, 2, "zebra"},  // takes the zebra
      {0, 0, ""},       // any item of the bag in use puts it away
      {0, 7, ""},       // no item 7: nothing changes
      {0, 1, "key"},
      {-1, 0, "key"},   // no such bag: nothing changes
      {1, 0, "key"},
      {0, 1, ""},
      {0, -1, ""},
  };
  // Each step checks the item in use afterwards, and that the bag in use is 0 whenever an item is
  // in use and −1 otherwise.
  for (const Step& step : steps) {
    game.UseInventory(step.bag, step.index);
    EXPECT_EQ(game.UsageItem(), step.inUse) << step.bag << "/" << step.index;
    EXPECT_EQ(game.UsageBag(), step.inUse.empty() ? -1 : 0);
  }
  // Logs name bag 0 as BAG_INV when it is given by index, and by number once the item is resolved.
  EXPECT_EQ(LogLines("tGamestate::UseInventory(BAG_INV, 2)").size(), 1u);
  EXPECT_EQ(LogLines("tGamestate::UseInventory(0, zebra)").size(), 1u);
  EXPECT_EQ(LogLines("tGamestate::ClearInvUsage(zebra)").size(), 1u);
  EXPECT_EQ(LogLines("tGamestate::UseInventory: there is no bag -1").size(), 1u);

  // Usable: the item's shown flag; false without an item or a bag.
  EXPECT_TRUE(game.CanUseInventory(0, 0));
  EXPECT_FALSE(game.CanUseInventory(0, 2));
  EXPECT_FALSE(game.CanUseInventory(0, 3));
  EXPECT_FALSE(game.CanUseInventory(1, 0));
  EXPECT_EQ(LogLines("tGamestate::CanUseInventory(BAG_INV, 2)").size(), 1u);

  // The seam scenes use sees the same item.
  game.UseInventory(0, 1);
  // ItemInUse returns the same item as UsageItem, and ClearItemInUse empties it.
  EXPECT_EQ(game.ItemInUse(), "key");
  game.ClearItemInUse();
  EXPECT_EQ(game.UsageItem(), "");
}

TEST_F(Gamestate, TakingAnItemRegistersItsCursorOnce) {
  TCursorList::Get().Clear();
  // The list already has an entry named "cursor" before the game starts.
  TCursorList::Get().Register("cursor", "cursor/arrow.sw", "cursor/arrow.hw", 1, 1);
  tGamestate game;
  tInventoryItem ring = Item("A ring");
  ring.cursor = "inv/ring_cursor";
  ring.hotX = 12.9f;
  ring.hotY = 3.2f;
  game.Bag().Put("ring", ring);
  tInventoryItem odd = Item("An odd stone");
  odd.cursor = "cursor";  // a name the list already has
  game.Bag().Put("stone", odd);
  game.Bag().Put("twig", Item("A twig"));  // no cursor

  EXPECT_EQ(game.ItemInUseCursor(), "");
  game.UseInventory(0, 0);
  EXPECT_EQ(game.ItemInUseCursor(), "inv/ring_cursor");
  // Taking the ring registers its cursor name in the global cursor list.
  EXPECT_TRUE(TCursorList::Get().Has("inv/ring_cursor"));
  game.ClearInvUsage();
  EXPECT_EQ(game.ItemInUseCursor(), "");
  game.UseInventory(0, 1);
  // An item whose cursor name the list already had reports that name all the same.
  EXPECT_EQ(game.ItemInUseCursor(), "cursor");
  game.ClearInvUsage();
  game.UseInventory(0, 2);
  // An item with no cursor gives an empty cursor name.
  EXPECT_EQ(game.ItemInUseCursor(), "");
  // The cursor list is global, so it is emptied so that later tests do not see these entries.
  TCursorList::Get().Clear();
}

// The script object "game" in a state bound with the game bindings.
class GameObject : public Gamestate {
 protected:
  // Points the global game and inventory objects at the fixture's state and its bag, and opens Lua
  // with the base and string libraries. RegisterGameBindings runs last, after those globals are
  // set.
  void SetUp() override {
    Gamestate::SetUp();
    RegisterGameFrontClasses();
    GetGameGlobalObjects().game = &game_;
    GetGameGlobalObjects().inventory = &game_.Bag();
    L = lua_open();
    luaopen_base(L);
    luaopen_string(L);
    lua_settop(L, 0);
    RegisterGameBindings(L);
  }
  // Closes Lua before clearing the globals that scripts reached, then destroys the TGameState
  // singleton that TaskComplete writes to.
  void TearDown() override {
    lua_close(L);
    GetGameGlobalObjects().game = nullptr;
    GetGameGlobalObjects().inventory = nullptr;
    TGameState::Destroy();
    Gamestate::TearDown();
  }
  // Returns the compile or runtime error message, or an empty string on success, and pops the
  // message so the stack stays empty.
  std::string Run(const std::string& code) {
    if (luaL_loadbuffer(L, code.data(), code.size(), "=test") != 0 || lua_pcall(L, 0, 0, 0) != 0) {
      // An error value that is not a string is reported as "?".
      std::string error = lua_tostring(L, -1) ? lua_tostring(L, -1) : "?";
      lua_pop(L, 1);
      return error;
    }
    return "";
  }
  std::string Global(const char* name) {
    lua_getglobal(L, name);
    // Booleans print as true or false, strings and numbers as text (lua_isstring accepts numbers),
    // and anything else as its type name in angle brackets, for example "<nil>".
    std::string s = lua_isboolean(L, -1) ? (lua_toboolean(L, -1) ? "true" : "false")
                    : lua_isstring(L, -1)  ? lua_tostring(L, -1)
                                           : std::string("<") + lua_typename(L, lua_type(L, -1)) + ">";
    lua_pop(L, 1);
    return s;
  }

  tGamestate game_;
  lua_State* L = nullptr;
};

TEST_F(GameObject, ScriptsReadAndChangeTheGameState) {
  game_.SetScene("yard", true);
  game_.SetScene("pond", true);
  game_.Bag().Put("ring", Item("A ring", "It will not fit."));
  ASSERT_EQ(Run(R"(
    classes = (getmetatable(game) == vtable.tGamestate) and (getmetatable(BAG_INV) == vtable.tInventory)
    scenes = game:GetCurrentScene() .. "<" .. game:GetLastScene()
    game:Set("door", 3)
    door = game:Get("door") + game:Get("absent")
    game:SetString("name", "Ida")
    game:SetString("gone", "soon")
    game:SetString("gone", nil)
    strings = game:GetString("name") .. "/" .. game:GetString("gone")
    game:SetReturnFromScene("yard")
    usable = game:CanUseInventory(BAG.BAG_INV, 0)
    game:UseInventory(BAG.BAG_INV, 0)
    using = game:GetInvUsage() .. ":" .. game:GetInvUsage_CantUse()
    game:ClearInvUsage()
    cleared = game:GetInvUsage()
    saved = game:SaveGame()
    game:Set("door", 4)
    loaded = game:LoadGame()
    door_after_load = game:Get("door")
    award = game:HasAward("brambly_finish")
    game:EarnAward("brambly_finish")
    game:SetScore(120)
    game:TaskComplete("find_key")
    time = game:GetTime()
  )"),
            "");
  EXPECT_EQ(Global("classes"), "true");
  EXPECT_EQ(Global("scenes"), "pond<yard");
  // game:Get of an unset key gives 0, so 3 + 0 = 3.
  EXPECT_EQ(Global("door"), "3");
  // Setting a string to nil removes it, and GetString of a missing key gives an empty string,
  // which produces "Ida/".
  EXPECT_EQ(Global("strings"), "Ida/");
  EXPECT_EQ(game_.Strings().count("gone"), 0u);
  // SetReturnFromScene sets both the flag value and the scene-name text.
  EXPECT_EQ(game_.Get("canreturnfromscene"), 1);
  EXPECT_EQ(game_.GetText("returnfromscene"), "yard");
  EXPECT_EQ(Global("usable"), "true");
  EXPECT_EQ(Global("using"), "ring:It will not fit.");
  EXPECT_EQ(Global("cleared"), "");
  EXPECT_EQ(Global("saved"), "true");
  EXPECT_EQ(Global("loaded"), "true");
  // LoadGame brings back the saved door value of 3 over the 4 set after saving.
  EXPECT_EQ(Global("door_after_load"), "3");
  EXPECT_EQ(Global("award"), "false");
  // SetScore and EarnAward leave log lines; with no awards manager the award is logged and not
  // granted.
  EXPECT_EQ(LogLines("TSettings::LogHighScore()").size(), 1u);
  EXPECT_EQ(LogLines("tGamestate::EarnAward(brambly_finish): no awards manager").size(), 1u);
  EXPECT_NE(Global("time"), "<nil>");
  // The task record went to the play metrics and restarted the task timer.
  EXPECT_EQ(TGameState::Get().GetState("add-value"), "find_key");
  EXPECT_EQ(TGameState::Get().GetState("end-status"), "TaskComplete");
  EXPECT_EQ(TGameState::Get().GetState("TaskTime"), "1");
}

TEST_F(GameObject, MethodsCalledWithoutTheObjectReportIt) {
  // Calling with '.' instead of ':' passes no self. The call gives nil and logs the dispatch error
  // rather than raising a script error.
  EXPECT_EQ(Run("x = game.Get('door')"), "");
  EXPECT_EQ(Global("x"), "<nil>");
  EXPECT_EQ(LogLines("Called dispatch_method_R1P1 without a 'this' object").size(), 1u);
  // A second game state made by a script is a game state of its own.
  EXPECT_EQ(Run("other = Factory('tGamestate'); other:Set('door', 5); y = other:Get('door') .. '/' .. game:Get('door')"), "");
  EXPECT_EQ(Global("y"), "5/0");
}

TEST_F(GameObject, TheInstalledGameStateIsWhatScenesSee) {
  // Calls through GetAdventureGameState reach game_ until it is uninstalled. After that, GetScene
  // returns an empty scene.
  SetAdventureGameState(&game_);
  GetAdventureGameState().SetScene("yard", true);
  GetAdventureGameState().SetValue("canreturnfromscene", 1);
  EXPECT_TRUE(GetAdventureGameState().SaveCurrent());
  EXPECT_EQ(game_.Scene(), "yard");
  EXPECT_TRUE(game_.HasSavedGame());
  GetAdventureGameState().EndGame();
  EXPECT_FALSE(game_.HasSavedGame());
  SetAdventureGameState(nullptr);
  EXPECT_EQ(GetAdventureGameState().GetScene(), "");
}

}  // namespace
