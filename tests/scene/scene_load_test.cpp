// Loading a scene by name: what the scene before leaves behind (metrics,
// voice lines), the scene's strings and its string functions, the side-trip
// flag and the load line.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/game_state.h"
#include "app/settings.h"
#include "game/adventure/adventure_links.h"
#include "game/adventure/scene/actor.h"
#include "game/adventure/scene/scene.h"
#include "res/strings/string_loading.h"
#include "script/lang/lauxlib.h"
#include "script/lang/lua.h"
#include "tests/common/log_and_files.h"

namespace {

using Writes = std::vector<std::pair<std::string, std::string>>;

// The scene-change keys written to the game-state store, in order (the
// store keeps its handlers for the run, so one recorder serves all tests).
Writes& SceneWrites() {
  // A function-local static, so the list outlives every fixture; each test clears it before the
  // writes it compares.
  static Writes writes;
  return writes;
}

class SceneKeyRecorder : public TGameStateHandler {
 public:
  bool OnSetState(const std::string& key, const std::string& value) override {
    // Keeps "SceneTime", any key containing "status" (begin-status, end-status) and any key
    // starting with "add-" (rfind at 0 is a prefix test); "add-timer" is kept, while a key such as
    // "HintsClicked" on its own is not.
    if (key == "SceneTime" || key.find("status") != std::string::npos || key.rfind("add-", 0) == 0)
      SceneWrites().emplace_back(key, value);
    return false;
  }
};

// Builds a spreadsheet XML workbook with one Row per pair, the label cell before the text cell;
// {{"pot", "a pot"}} gives a single row.
std::string Rows(const std::vector<std::pair<std::string, std::string>>& rows) {
  std::string out = "<Workbook><Worksheet><Table>\n";
  for (const auto& [label, text] : rows)
    out += "<Row><Cell><Data ss:Type=\"String\">" + label + "</Data></Cell><Cell><Data ss:Type=\"String\">" + text +
           "</Data></Cell></Row>\n";
  return out + "</Table></Worksheet></Workbook>\n";
}

// Channels that list the voice kills and purges.
class VoiceLog final : public SilentChannels {
 public:
  void KillVox() override { calls.push_back("KillVox"); }
  void KillBGVox() override { calls.push_back("KillBGVox"); }
  void PurgeVoiceCache() override { calls.push_back("Purge"); }
  std::vector<std::string> calls;
};

class SceneLoadTest : public ::testing::Test, public LogAndMemoryFiles {
 protected:
  SceneLoadTest() {
    // The store keeps its handlers for the whole run, so this static flag registers the recorder
    // only in the first fixture built; later fixtures would otherwise add duplicates and record
    // each write twice.
    static bool recorder = false;
    if (!recorder) TGameState::Get().AddHandler(std::make_unique<SceneKeyRecorder>());
    recorder = true;
    // Each test starts without shared strings, so its first load reads strings_shared.xml again.
    ResetSharedSceneStrings();
    RegisterSceneClasses();
    // Verbose logging stays off until a test turns it on, so the "Loading scene" line appears only
    // where expected.
    SetSetting("verbosedebug", "0");
    SetAdventureChannels(&channels);
    AddFile("quest/scenelist.lua", "scenelist = { {'Room', 'quest/room/', 'room'}, {'Hall', 'quest/hall/', 'hall'} }");
    AddFile("quest/shared.lua", "");
    AddFile("quest/room/room.lua", "scene_spec = { actorlist = { { name = 'girl' } } }");
    AddFile("quest/hall/hall.lua", "scene_spec = { actorlist = { { name = 'girl' } } }");
    AddFile("quest/strings_shared.xml", Rows({{"shared", "from shared"}, {"both", "shared"}}));
    // Each row covers a case: "both" overrides the shared row, "Fenn:" names a speaker with an
    // escaped line break, a leading colon has no speaker, "%1%"/"%2%" take arguments, and "#"
    // marks a label that reads as nil.
    AddFile("quest/room/strings_room.xml",
            Rows({{"both", "room"},
                  {"pot", "a pot"},
                  {"line", "Fenn:Hello\\nthere"},
                  {"plain", ":no speaker"},
                  {"count", "%1% apples and %2%"},
                  {"literal", "#not text"}}));
    ReloadSceneList();
  }
  ~SceneLoadTest() override {
    // The scene code is given no channels here, so later tests do not reach this fixture's
    // VoiceLog after it is destroyed.
    SetAdventureChannels(nullptr);
    ResetSharedSceneStrings();
  }

  // Runs `code` in the scene's state; "" or the error.
  std::string Run(tScene& scene, const std::string& code) {
    lua_State* L = scene.State();
    // Loading and running share one error path: either failure leaves the message on the stack
    // top.
    if (luaL_loadbuffer(L, code.data(), code.size(), "=test") != 0 || lua_pcall(L, 0, 0, 0) != 0) {
      std::string error = lua_tostring(L, -1) ? lua_tostring(L, -1) : "?";
      // Popping the message keeps the stack balanced for the next call; a value that is not a
      // string is reported as "?".
      lua_pop(L, 1);
      return error;
    }
    return "";
  }

  VoiceLog channels;
};

TEST_F(SceneLoadTest, LeavingASceneRecordsItsChangeAndEnteringOneRestartsItsTimer) {
  {
    tScene scene;
    // Cleared after the scene is built, so the comparison covers only this load's writes.
    SceneWrites().clear();
    ASSERT_TRUE(scene.LoadSceneByName("room"));
    // Nothing was left before the first scene.
    EXPECT_EQ(SceneWrites(), (Writes{{"SceneTime", "restart"}, {"SceneTime", "1"}}));
    SceneWrites().clear();
    ASSERT_TRUE(scene.LoadSceneByName("hall"));
    // Leaving "room" writes one begin/end-status block naming it, and then the new scene restarts
    // its timer.
    EXPECT_EQ(SceneWrites(), (Writes{{"begin-status", "SceneChange"},
                                     {"add-value", "room"},
                                     {"add-state", "HintsClicked"},
                                     {"add-timer", "SceneTime"},
                                     {"end-status", "room"},
                                     {"SceneTime", "restart"},
                                     {"SceneTime", "1"}}));
    // Cleared inside the block, so only the writes from the destructor at the closing brace
    // remain.
    SceneWrites().clear();
  }
  // Freeing the scene leaves it too, once.
  EXPECT_EQ(SceneWrites(), (Writes{{"begin-status", "SceneChange"},
                                   {"add-value", "hall"},
                                   {"add-state", "HintsClicked"},
                                   {"add-timer", "SceneTime"},
                                   {"end-status", "hall"}}));
}

TEST_F(SceneLoadTest, TheMainSceneSilencesTheVoicesOfTheSceneBeforeAndEveryLoadPurges) {
  tScene main;
  tScene other;
  // The first scene constructed is the main one; only its loads silence the voices.
  ASSERT_EQ(tScene::Main(), &main);
  ASSERT_TRUE(main.LoadSceneByName("room"));
  EXPECT_EQ(channels.calls, (std::vector<std::string>{"Purge", "KillVox", "KillBGVox"}));
  channels.calls.clear();
  ASSERT_TRUE(other.LoadSceneByName("hall"));
  EXPECT_EQ(channels.calls, (std::vector<std::string>{"Purge"}));
}

TEST_F(SceneLoadTest, StringsComeFromTheSharedFileThenTheScenesOwn) {
  tScene scene;
  ASSERT_TRUE(scene.LoadSceneByName("room"));
  EXPECT_EQ(Run(scene, R"(
    assert(scene:grabstring('shared') == 'from shared')
    assert(scene:grabstring('both') == 'room')
    assert(scene:grabstring('pot') == 'a pot')
    assert(scene:grabstring('nothing') == nil)
    assert(scene:grabstring('literal') == nil)
    local who, line = scene:grabspeechline('line')
    assert(who == 'Fenn' and line == 'Hello\nthere', tostring(who) .. '|' .. tostring(line))
    who, line = scene:grabspeechline('plain')
    assert(who == '' and line == ':no speaker')
    who, line = scene:grabspeechline('nothing')
    assert(who == '' and line == '')
    assert(scene:grabformattedstring('count', { 'three', 'a pear' }) == 'three apples and a pear')
    assert(scene:grabformattedstring('count', { 'three' }) == '#####')
    assert(scene:grabformattedstring('nothing', {}) == '#####')
    assert(scene:grabformattedstring('count', { '1', '2', '3', '4', '5', '6' }) == nil)
  )"),
            "");
  // Six arguments make grabformattedstring return nil and write this line.
  EXPECT_TRUE(Logged("Too many params (6) to grabformattedstring"));
  // A scene's table never reports missing labels.
  EXPECT_FALSE(Logged("Missing string"));

  // Wrong arguments are script errors with their lines.
  EXPECT_NE(Run(scene, "scene:grabstring(5)").find("grabstring"), std::string::npos);
  // The two functions log bad calls in different letter case, and each check expects that exact
  // text.
  EXPECT_TRUE(Logged("BAD CALL OF grabstring"));
  EXPECT_NE(Run(scene, "scene:grabspeechline({})").find("grabspeechline"), std::string::npos);
  EXPECT_TRUE(Logged("BAD CALL OF GRABSPEECHLINE"));

  // The next scene starts again from the shared strings.
  ASSERT_TRUE(scene.LoadSceneByName("hall"));
  // The hall has no strings file of its own, so "both" falls back to the shared text and "pot" is
  // gone.
  EXPECT_EQ(Run(scene, "assert(scene:grabstring('both') == 'shared'); assert(scene:grabstring('pot') == nil)"), "");
}

TEST_F(SceneLoadTest, SharedStringsAreReadOncePerRun) {
  tScene scene;
  ASSERT_TRUE(scene.LoadSceneByName("room"));
  // Rewriting the shared file after the first load changes nothing for later loads in this test.
  AddFile("quest/strings_shared.xml", Rows({{"shared", "changed"}}));
  ASSERT_TRUE(scene.LoadSceneByName("hall"));
  EXPECT_EQ(Run(scene, "assert(scene:grabstring('shared') == 'from shared')"), "");
}

TEST_F(SceneLoadTest, WithVerboseDebugEachLoadNamesItsScene) {
  tScene scene;
  ASSERT_TRUE(scene.LoadSceneByName("room"));
  EXPECT_FALSE(Logged("Loading scene"));
  SetSetting("verbosedebug", "1");
  ASSERT_TRUE(scene.LoadSceneByName("hall"));
  // "cellar" is not in the scene list, so the load fails, yet its name is still logged.
  EXPECT_FALSE(scene.LoadSceneByName("cellar"));
  SetSetting("verbosedebug", "0");
  EXPECT_TRUE(Logged("Loading scene: hall"));
  EXPECT_TRUE(Logged("Loading scene: cellar"));
  // The room was loaded while verbose logging was off.
  EXPECT_FALSE(Logged("Loading scene: room"));
}

}  // namespace
