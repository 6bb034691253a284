// The mouse cursor a scene asks for (by its mode, the actor pointed at and
// the item in use) and the cursor list that shows it.
#include <gtest/gtest.h>

#include "app/settings.h"
#include "game/adventure/adventure_links.h"
#include "game/adventure/dcombo_file.h"
#include "game/adventure/scene/actor.h"
#include "game/adventure/scene/cursor_list.h"
#include "game/adventure/scene/scene.h"
#include "game/adventure/sprite_hook/animation_bindings.h"
#include "script/lang/lauxlib.h"
#include "script/lang/lua.h"
#include "tests/common/log_and_files.h"
#include "tests/gfx/gfx_fixture.h"

namespace {

// A game state whose item in use has a cursor of its own.
class ItemState final : public MemoryGameState {
 public:
  std::string cursor;
  std::string ItemInUse() override { return cursor.empty() ? "" : "key"; }
  void ClearItemInUse() override { cursor.clear(); }
  std::string ItemInUseCursor() override { return cursor; }
};

// A box 40 × 40 around the lamp's foot.
std::string LampZone() {
  DcomboData d;
  d.vertices = {{-20, -40}, {20, -40}, {20, 0}, {-20, 0}};
  d.triangles = {{{0, 1, 2}}, {{0, 2, 3}}};
  return WriteDcombo(d);
}

class CursorChoiceTest : public ::testing::Test, public LogAndMemoryFiles {
 protected:
  CursorChoiceTest() {
    RegisterSceneClasses();
    SetSetting("cheatmode", "0");
    AddFile("quest/scenelist.lua", "scenelist = { {'Room', 'quest/room/', 'room'} }");
    AddFile("quest/shared.lua", "");
    AddFile("quest/room/room.lua", R"(
      scene_spec = { actorlist = {
        { name = "girl", command = function(self) self:JumpToPoint({ x = 50, y = 50 }) end },
        { name = "lamp", halo = "lamp_zone",
          command = function(self) self:JumpToPoint({ x = 200, y = 100 }) end },
      } }
    )");
    AddFile("quest/room/lamp_zone.dcombo", LampZone());
    ReloadSceneList();
    EXPECT_TRUE(scene.LoadSceneByName("room")) << AllLog();
    SetAdventureGameState(&state);
  }
  ~CursorChoiceTest() override { SetAdventureGameState(nullptr); }

  AnimationGameBindings bindings;
  ItemState state;
  tScene scene;
};

TEST_F(CursorChoiceTest, TheModeThePointedActorAndTheItemInUsePickTheCursor) {
  struct Case {
    int sceneMode;
    bool follows;         // the girl follows clicks
    bool pointing;        // the mouse is over the lamp
    const char* lampCursor;
    const char* item;     // cursor of the item in use
    const char* expected;  // "" leaves the cursor as it is
  } cases[] = {
      {kModeCutscene, true, true, "cursor_talk", "", "cursor_inactive"},
      {kModeCutscene, true, false, "", "cursor_key", "cursor_key"},
      {kModeNone, false, true, "", "", "cursor_inactive"},
      {kModeStatic, false, false, "", "cursor_key", "cursor_key"},
      {kModeNone, true, false, "", "", "cursor"},
      {kModeFollowClicks, true, true, "", "", "cursor_object"},
      {kModeFollowClicks, true, true, "cursor_talk", "", "cursor_talk"},
      {kModeNone, true, true, "cursor_talk", "cursor_key", "cursor_talk"},
      {kModeNone, true, true, "", "cursor_key", "cursor_key"},
      {kModeNone, true, false, "", "cursor_key", "cursor_key"},
      // A conversation is always active; pointing at actors does not count.
      {kModeDialog, false, true, "cursor_talk", "", "cursor"},
      {kModeDialog, false, true, "cursor_talk", "cursor_key", "cursor_talk"},
      {kModeDialog, false, false, "", "cursor_key", "cursor_key"},
      {7, true, true, "", "", ""},
  };
  tGirl* girl = scene.FindActor("girl");
  tGirl* lamp = scene.FindActor("lamp");
  ASSERT_TRUE(girl && lamp);
  for (const Case& c : cases) {
    scene.SetMode(c.sceneMode);
    girl->mode = c.follows ? kModeFollowClicks : kModeNone;
    lamp->SetPointAtCursor(c.lampCursor);
    state.cursor = c.item;
    scene.OnMouseMove(c.pointing ? TVec2{200, 80} : TVec2{120, 200});
    EXPECT_EQ(scene.ChooseCursor(), c.expected)
        << "mode " << c.sceneMode << " follows " << c.follows << " pointing " << c.pointing << " lamp '"
        << c.lampCursor << "' item '" << c.item << "'";
  }
}

class CursorListTest : public GfxFixture {
 protected:
  void SetUp() override {
    GfxFixture::SetUp();
    OpenDisplay(64, 64);
    std::string arrow = MakePng(Pixels(8, 8, [](int, int) { return 0xFFFFFFFFu; }), 8, 8, true);
    WriteAsset("cursor/arrow.sw.png", arrow);
    WriteAsset("cursor/arrow.hw.png", arrow);
    WriteAsset("cursor/hand.sw.png", arrow);
    WriteAsset("quest/scenelist.lua", R"(
      scenelist = { "room" }
      cursorlist = {
        { "cursor", "cursor/arrow", 1, 1 },
        { "cursor_object", "cursor/hand", 4, 2 },
        { "cursor_broken", "cursor/none", 0, 0 },
        { "cursor", "cursor/hand", 9, 9 },
        "end",
        { "cursor_after_end", "cursor/arrow", 0, 0 },
      }
    )");
    Reindex();
    ReloadSceneList();
  }
  void TearDown() override {
    TCursorList::Get().Clear();
    GfxFixture::TearDown();
  }
};

TEST_F(CursorListTest, TheSceneListRegistersCursorsThatLoadWhenFirstShown) {
  TCursorList& list = TCursorList::Get();
  EXPECT_TRUE(list.Has("cursor"));
  EXPECT_TRUE(list.Has("cursor_object"));
  EXPECT_TRUE(list.Has("cursor_broken"));
  EXPECT_FALSE(list.Has("cursor_after_end"));  // the list ends at the first entry that is not a table
  // The first registration of a name stays.
  EXPECT_FALSE(list.Register("cursor", "cursor/hand.sw", "cursor/hand.hw", 0, 0));

  EXPECT_TRUE(list.Activate("cursor"));
  EXPECT_EQ(list.Current(), "cursor");
  // Without its overlay picture a cursor still shows its plain one.
  EXPECT_TRUE(list.Activate("cursor_object"));
  EXPECT_EQ(list.Current(), "cursor_object");
  EXPECT_TRUE(list.Activate("cursor_object"));

  // An unknown name and a cursor without pictures keep the one shown, and
  // are reported once however often they are asked for.
  for (int i = 0; i < 3; ++i) {
    EXPECT_FALSE(list.Activate("cursor_nowhere"));
    EXPECT_FALSE(list.Activate("cursor_broken"));
  }
  EXPECT_EQ(list.Current(), "cursor_object");
  EXPECT_EQ(CountLogged("Failed to ActivateCursor(cursor_nowhere)"), 1);
  EXPECT_EQ(CountLogged("Cursor cursor_broken: picture cursor/none.sw did not load"), 1);
}

TEST_F(CursorListTest, ASceneListWithoutCursorsSaysSo) {
  WriteAsset("quest/scenelist.lua", "scenelist = { 'room' }");
  Reindex();
  ReloadSceneList();
  EXPECT_TRUE(Logged("No cursorlist table"));
  EXPECT_FALSE(TCursorList::Get().Has("cursor"));
  ASSERT_EQ(SceneList().size(), 1u);
}

}  // namespace
