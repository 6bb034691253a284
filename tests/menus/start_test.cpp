// The scene list read in its own state, and the start modes and scene
// chooser functions that turn a menu choice into a loaded scene and a
// saved game.
#include <gtest/gtest.h>

#include <list>
#include <memory>

#include "game/adventure/game_bindings.h"
#include "game/adventure/scene/scene.h"
#include "game/adventure/scene/scene_list.h"
#include "game/adventure/scene/started_scene.h"
#include "game/adventure/sprite_hook/animation_bindings.h"
#include "game/front/gamestate.h"
#include "game/menus/choose_scene.h"
#include "game/menus/privacy_policy.h"
#include "game/menus/start_modes.h"
#include "script/lang/lua.h"
#include "script/script.h"
#include "tests/res_prefs/prefs_fixture.h"

namespace {

// Each test gets its own prefs, a fresh tGamestate registered both as the global game and as the
// adventure game state, and memory files for two loadable scenes. TearDown undoes this in reverse
// order.
class StartTest : public PrefsFixture {
 protected:
  // RegisterSceneClasses runs before any scene list is read. meadow.lua sits in quest/meadow/ and
  // barn.lua in quest/, matching the folders the scene list gives those scenes. Each defines an
  // empty scene_spec.
  void SetUp() override {
    PrefsFixture::SetUp();
    RegisterSceneClasses();
    prefs_ = std::make_unique<TPrefs>(true);
    SetGamePrefs(prefs_.get());
    game_ = std::make_unique<tGamestate>();
    GetGameGlobalObjects().game = game_.get();
    SetAdventureGameState(game_.get());
    File("quest/shared.lua", "");
    File("quest/meadow/meadow.lua", "scene_spec = {}");
    File("quest/barn.lua", "scene_spec = {}");
  }
  void TearDown() override {
    // Any scene a test started but never took is dropped here, so it does not outlive the game
    // state that is cleared next.
    TakeStartedScene().reset();
    SetAdventureGameState(nullptr);
    GetGameGlobalObjects().game = nullptr;
    game_.reset();
    SetGamePrefs(nullptr);
    prefs_.reset();
    // Every memory file this test added is overwritten with a null, zero-size entry. The scene
    // list is then read again, so no entries carry over to the next test.
    for (const std::string& name : names_) AddMemoryFile(name, nullptr, 0);
    ReloadSceneList();
    PrefsFixture::TearDown();
  }
  // texts_ is a std::list, so each stored string keeps its address while more are pushed.
  // AddMemoryFile is handed a pointer into that string, and a vector could move it on growth.
  // names_ lets TearDown clear every file again.
  void File(const std::string& name, const std::string& text) {
    texts_.push_back(text);
    names_.push_back(name);
    AddMemoryFile(name, texts_.back().data(), texts_.back().size());
  }
  // Writing the same path again replaces the previous text, and the immediate reload means
  // SceneList() already reflects the new file when this returns.
  void SceneListFile(const std::string& text) {
    File("quest/scenelist.lua", text);
    ReloadSceneList();
  }
  // A substring match over every captured log line, so a check needs only part of a message.
  bool LoggedLine(const std::string& fragment) const {
    for (const std::string& l : log_)
      if (l.find(fragment) != std::string::npos) return true;
    return false;
  }
  // The scene the profile's saved game is in, read back from the store.
  std::string SavedScene() {
    // A separate tGamestate loads the stored game, so the answer cannot come from game_'s unsaved
    // in-memory values.
    tGamestate reread;
    reread.LoadCurrent();
    return reread.Scene();
  }

  AnimationGameBindings bindings_;
  std::unique_ptr<TPrefs> prefs_;
  std::unique_ptr<tGamestate> game_;
  std::list<std::string> texts_;
  std::vector<std::string> names_;
};

// A bare string gives label and scene both equal to the string and folder "quest/". A table gives
// label, folder and scene in that order, e.g. { 'The shed', 'quest/shed/', 'shed' }. In the second
// case the number 7 ends the reading, so 'lost' is never listed. cursorlist is present there, so
// nothing is logged. A non-table scenelist and a file that fails to run both leave an empty list.
TEST_F(StartTest, TheSceneListReadsTextsAndTablesUntilTheFirstOtherValue) {
  struct Entry {
    std::string label, scene, folder;
  };
  struct Case {
    const char* file;
    std::vector<Entry> entries;
    const char* logged;  // a line the reading must log, or null
  } cases[] = {
      {"scenelist = { 'meadow', 'barn', { 'The shed', 'quest/shed/', 'shed' } }",
       {{"meadow", "meadow", "quest/"}, {"barn", "barn", "quest/"}, {"The shed", "shed", "quest/shed/"}},
       "No cursorlist table"},
      // A folder without its final "/" gets one; reading stops at a number.
      {"scenelist = { { 'Pond', 'quest/pond', 'pond' }, 7, 'lost' } cursorlist = {}",
       {{"Pond", "pond", "quest/pond/"}},
       nullptr},
      {"scenelist = 'meadow'", {}, "scenelist wasn't a table"},
      {"scenelist = {", {}, "RunScript failed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // Cleared per case so a message logged by an earlier case cannot satisfy this case's check.
    log_.clear();
    SceneListFile(c.file);
    const auto& list = SceneList();
    // ASSERT rather than EXPECT, so the loop below never indexes past either vector.
    ASSERT_EQ(list.size(), c.entries.size());
    for (size_t i = 0; i < list.size(); ++i) {
      EXPECT_EQ(list[i].label, c.entries[i].label);
      EXPECT_EQ(list[i].scene, c.entries[i].scene);
      EXPECT_EQ(list[i].folder, c.entries[i].folder);
    }
    if (c.logged) EXPECT_TRUE(LoggedLine(c.logged));
    // The count reaches the menus' script as "kSceneCount".
    TScript menus;
    // A fresh script state gets the count as a number global, which is 0 for the two failed reads.
    PublishSceneCount(menus.GetState());
    lua_getglobal(menus.GetState(), "kSceneCount");
    EXPECT_EQ(lua_tonumber(menus.GetState(), -1), double(c.entries.size()));
  }
}

// After a successful read the file's Lua state stays open, so other globals such as awardlist
// remain readable. A file that fails to run leaves no state at all.
TEST_F(StartTest, TheSceneListStateStaysForTheOtherListsOfTheFile) {
  SceneListFile("scenelist = { 'barn' } awardlist = { 'first' }");
  lua_State* L = SceneListState();
  ASSERT_NE(L, nullptr);
  lua_getglobal(L, "awardlist");
  EXPECT_TRUE(lua_istable(L, -1));
  lua_pop(L, 1);
  SceneListFile("scenelist = {");
  EXPECT_EQ(SceneListState(), nullptr);
}

// The steps run in order on one game and one save. Each later check relies on what the earlier
// steps stored.
TEST_F(StartTest, StartModesLoadTheRightSceneAndSaveOnlyANewGameThatStarted) {
  // A new game with no scenes to start in fails and saves nothing.
  SceneListFile("scenelist = {}");
  // Set before the failed start, so the 0 checked after the successful start shows that a new game
  // reset it.
  game_->Set("apples", 3);
  EXPECT_FALSE(SetStartMode(kStartNew));
  EXPECT_FALSE(HasStartedScene());
  EXPECT_FALSE(game_->HasSavedGame());

  // A new game starts in the first scene, forgets the old story and saves.
  SceneListFile("scenelist = { { 'Meadow', 'quest/meadow', 'meadow' }, 'barn' }");
  EXPECT_TRUE(SetStartMode(kStartNew)) << ::testing::PrintToString(log_);
  EXPECT_EQ(game_->Get("apples"), 0);
  EXPECT_EQ(SavedScene(), "meadow");
  // Taking the started scene hands ownership to the test and leaves none started. Later
  // HasStartedScene checks then see only what the next call started.
  std::unique_ptr<tScene> started = TakeStartedScene();
  ASSERT_NE(started, nullptr);
  EXPECT_EQ(started->Name(), "meadow");

  // Resuming goes back to the saved scene with the story kept.
  game_->Set("apples", 5);
  // The save holds barn with 5 apples. Then the in-memory game is reset and moved to meadow, so
  // landing in barn with 5 apples can only come from reading the save.
  game_->SetScene("barn", true);
  ASSERT_TRUE(game_->SaveCurrent());
  game_->Reset();
  game_->SetScene("meadow", true);
  // Resume and load behave the same here. Each loads the save and starts its scene.
  for (int mode : {kStartResume, kStartLoad}) {
    EXPECT_TRUE(SetStartMode(mode)) << mode;
    EXPECT_EQ(game_->Get("apples"), 5);
    started = TakeStartedScene();
    ASSERT_NE(started, nullptr);
    EXPECT_EQ(started->Name(), "barn");
  }
  // An activity loads the saved game only.
  EXPECT_TRUE(SetStartMode(kStartActivity));
  EXPECT_FALSE(HasStartedScene());

  // After game over the save has no scene: loading it fails.
  game_->EndGame();
  // EndGame leaves a save with no scene, so the load fails and nothing starts.
  EXPECT_FALSE(SetStartMode(kStartLoad));
  EXPECT_FALSE(HasStartedScene());

  // Rejected values are logged with the number itself, e.g. "Bad STARTMODE 9".
  for (int bad : {0, 9, -1}) {
    EXPECT_FALSE(SetStartMode(bad));
    EXPECT_TRUE(LoggedLine("Bad STARTMODE " + std::to_string(bad)));
  }
}

// Indices follow the scene list: 0 is meadow and 1 is barn. Jumping keeps the story and records
// the previous scene as LastScene. StartAtScene resets the story. Index 2 (the list has two
// entries) and -1 fail without moving the game. JumpToActivity loads by name and leaves the game's
// scene as it is.
TEST_F(StartTest, TheChooserJumpsToListedScenesOnly) {
  SceneListFile("scenelist = { { 'Meadow', 'quest/meadow', 'meadow' }, 'barn' }");
  game_->Set("apples", 2);
  game_->SetScene("meadow", true);
  EXPECT_TRUE(JumpToScene(1));
  EXPECT_EQ(SelectedScene(), 1);
  EXPECT_EQ(game_->Scene(), "barn");
  EXPECT_EQ(game_->LastScene(), "meadow");
  EXPECT_EQ(game_->Get("apples"), 2);
  EXPECT_EQ(TakeStartedScene()->Name(), "barn");
  // StartAtScene begins a new story.
  EXPECT_TRUE(StartAtScene(0));
  EXPECT_EQ(game_->Get("apples"), 0);
  EXPECT_EQ(TakeStartedScene()->Name(), "meadow");
  for (int outside : {2, -1}) {
    EXPECT_FALSE(JumpToScene(outside));
    EXPECT_FALSE(HasStartedScene());
  }
  EXPECT_EQ(game_->Scene(), "meadow");
  // An activity is loaded without moving the game.
  EXPECT_TRUE(JumpToActivity("barn"));
  EXPECT_EQ(game_->Scene(), "meadow");
  EXPECT_FALSE(JumpToActivity("nowhere"));
}

// UpdateSceneListCommand writes the first argument, the label count and a table of quoted labels,
// each followed by a comma. A quote becomes \", a backslash \\, newline \n, carriage return \r and
// NUL \000. The three digits keep the following '1' from joining the escape, so "n\0" "1" comes
// out as "n\0001".
TEST(SceneChooserCommand, LabelsAreWrittenAsStringLiteralsThatCannotRunAsScript) {
  struct Case {
    std::vector<std::string> labels;
    const char* command;
  } cases[] = {
      {{}, "UpdateSceneList( 2, 0, {} )"},
      {{"Meadow", "The barn"}, "UpdateSceneList( 2, 2, {\"Meadow\",\"The barn\",} )"},
      {{"a\"b\\", "x\ny\r", std::string("n\0" "1", 3)},
       "UpdateSceneList( 2, 3, {\"a\\\"b\\\\\",\"x\\ny\\r\",\"n\\0001\",} )"},
  };
  for (const Case& c : cases) {
    std::string command = UpdateSceneListCommand(2, c.labels);
    EXPECT_EQ(command, c.command);
    // Run, the labels come back exactly.
    TScript script;
    lua_State* L = script.GetState();
    // A stub UpdateSceneList stores the received table in the global got.
    script.DoString("function UpdateSceneList(s, n, l) got = l end");
    // The length is passed explicitly rather than relying on a terminating NUL.
    script.DoString(command.c_str(), int(command.size()));
    lua_getglobal(L, "got");
    ASSERT_TRUE(lua_istable(L, -1)) << command;
    for (size_t i = 0; i < c.labels.size(); ++i) {
      lua_rawgeti(L, -1, int(i + 1));
      // lua_strlen gives the full length, so a label holding a NUL is compared whole rather than
      // cut short at the NUL.
      EXPECT_EQ(std::string(lua_tostring(L, -1), lua_strlen(L, -1)), c.labels[i]);
      lua_pop(L, 1);
    }
  }
}

// The opener is replaced by a recorder. Only http and https addresses reach it. An empty setting
// and other schemes are refused, and a line is logged naming the reason.
TEST_F(StartTest, ThePrivacyPolicyOpensOnlyWebAddresses) {
  std::vector<std::string> opened;
  SetPrivacyPolicyOpener([&](const std::string& a) {
    opened.push_back(a);
    return true;
  });
  struct Case {
    const char* setting;
    bool opens;
    const char* logged;
  } cases[] = {
      {"", false, "no \"privacypolicyurl\" setting"},
      {"https://example.org/privacy", true, nullptr},
      {"http://example.org/p", true, nullptr},
      {"file:///etc/passwd", false, "only http and https addresses open, not file:///etc/passwd"},
      {"javascript:alert(1)", false, "only http and https"},
  };
  for (const Case& c : cases) {
    opened.clear();
    SetSetting("privacypolicyurl", c.setting);
    EXPECT_EQ(LaunchPrivacyPolicy(), c.opens) << c.setting;
    EXPECT_EQ(opened.size(), c.opens ? 1u : 0u);
    if (c.opens) EXPECT_EQ(opened[0], c.setting);
    if (c.logged) EXPECT_TRUE(LoggedLine(c.logged)) << c.setting;
  }
  // The recorder captures the local vector by reference. It is cleared here so no later call
  // reaches a destroyed vector.
  SetPrivacyPolicyOpener(nullptr);
}

}  // namespace
