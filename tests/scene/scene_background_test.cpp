// A scene's background pictures ("bg_image"): atlas pictures before files,
// the depth and blend of each entry, where the list ends, the two named
// depths, duplicates and missing files; the scene's bounds they make.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "game/adventure/scene/scene.h"
#include "game/adventure/sprite_hook/animation_bindings.h"
#include "gfx/animated_texture.h"
#include "gfx/sprite/animated_sprite.h"
#include "gfx/sprite/sprite.h"
#include "tests/gfx/gfx_fixture.h"

namespace {

class SceneBackgroundTest : public GfxFixture {
 protected:
  void SetUp() override {
    GfxFixture::SetUp();
    RegisterSceneClasses();
    OpenDisplay(128, 96);
    auto grey = [](int, int) { return 0xFF808080u; };
    // Files: "a" 32 wide, "b" 24 wide, and a "leaf" file the atlas hides.
    WriteAsset("quest/room/a.png", MakePng(Pixels(32, 16, grey), 32, 16, false));
    WriteAsset("quest/room/b.png", MakePng(Pixels(24, 16, grey), 24, 16, false));
    WriteAsset("quest/room/leaf.png", MakePng(Pixels(40, 16, grey), 40, 16, false));
    // The atlas: "leaf.png" 4 wide, "stone.jpg" 6 wide and a bare "stone"
    // 2 wide (the ".jpg" name is found first).
    WriteAsset("quest/room/own.png", MakePng(Pixels(16, 4, grey), 16, 4, true));
    WriteAsset("quest/room/own.xml", R"(<sequence name="own"><img name="own.png" w="16" h="4"/><framelist>
      <frame name="leaf.png" x="0" y="0" w="4" h="4" regx="0" regy="0"/>
      <frame name="stone" x="4" y="0" w="2" h="4" regx="0" regy="0"/>
      <frame name="stone.jpg" x="8" y="0" w="6" h="4" regx="0" regy="0"/>
      </framelist></sequence>)");
    WriteAsset("quest/scenelist.lua", "scenelist = { {'Room', 'quest/room/', 'room'} }");
    WriteAsset("quest/shared.lua", "");
    ReloadSceneList();
  }

  // Loads a scene whose "bg_image" is `images` (Lua); each world-layer
  // picture as "atlas|file WIDTH @DEPTH /BLEND", sorted.
  std::vector<std::string> Backgrounds(tScene& scene, const std::string& images) {
    WriteAsset("quest/room/room.lua", "scene_spec = { atlas = 'own.xml', bg_image = " + images + ", actorlist = {} }");
    EXPECT_TRUE(scene.LoadSceneByName("room")) << images;
    std::vector<std::string> out;
    for (const auto& child : scene.WorldLayer()->Children()) {
      std::string kind = "file";
      int width = child->GetDrawable() ? int(child->GetDrawable()->GetWidth()) : -1;
      if (auto* atlas = dynamic_cast<TAnimatedTexture*>(child->GetDrawable().get())) {
        kind = "atlas";
        width = atlas->FrameRect(static_cast<TAnimatedSprite*>(child.get())->GetCurrentFrame()).Width();
      }
      out.push_back(kind + " " + std::to_string(width) + " @" + std::to_string(child->GetLayer()) + " /" +
                    std::to_string(child->Params().blendMode));
    }
    std::sort(out.begin(), out.end());
    return out;
  }

  AnimationGameBindings bindings_;
};

TEST_F(SceneBackgroundTest, EntriesGiveTheirPictureDepthAndBlend) {
  using V = std::vector<std::string>;
  struct Case {
    const char* images;
    V expected;
  } cases[] = {
      // Texts stand at their index, a plain text at 1.
      {"{ 'a', 'b' }", {"file 24 @2 /0", "file 32 @1 /0"}},
      {"'b'", {"file 24 @1 /0"}},
      // Atlas pictures before files of the same name; ".jpg" before the
      // bare name; tables give depth and blend; -2 is the back, -1 the front.
      {"{ 'leaf', 'stone' }", {"atlas 4 @1 /0", "atlas 6 @2 /0"}},
      {"{ { 'leaf', -2, blend = 2 }, { 'a', -1, blend = 1 }, { 'b', 7 } }",
       {"atlas 4 @0 /2", "file 24 @7 /0", "file 32 @600 /1"}},
      // The list ends at an entry that is neither text nor table, or at a
      // table without a name.
      {"{ 'a', 5, 'b' }", {"file 32 @1 /0"}},
      {"{ 'a', { '', 3 }, 'b' }", {"file 32 @1 /0"}},
      {"{ 'a', { 'b', 7 }, {}, 'leaf' }", {"file 24 @7 /0", "file 32 @1 /0"}},
      {"{ 'a', nil, 'b' }", {"file 32 @1 /0"}},
      // Duplicates are each shown.
      {"{ 'a', 'a', { 'leaf', 3 }, { 'leaf', 3 } }", {"atlas 4 @3 /0", "atlas 4 @3 /0", "file 32 @1 /0", "file 32 @2 /0"}},
      // A missing file is skipped and the rest still load.
      {"{ 'missing', 'b' }", {"file 24 @2 /0"}},
      // Values of the wrong kind: nothing, or a depth and blend of 0.
      {"5", {}},
      {"{ { 'b', 'deep', blend = 'much' } }", {"file 24 @0 /0"}},
  };
  for (const Case& c : cases) {
    tScene scene;
    EXPECT_EQ(Backgrounds(scene, c.images), c.expected) << c.images;
  }
}

TEST_F(SceneBackgroundTest, AtlasLookupsThatFailSaySoAndTheFileIsUsed) {
  tScene scene;
  Backgrounds(scene, "{ 'leaf', 'a', 'missing' }");
  EXPECT_FALSE(Logged("AssignAtlasTexture(leaf) failed"));
  EXPECT_TRUE(Logged("AssignAtlasTexture(a) failed"));
  EXPECT_TRUE(Logged("AssignAtlasTexture(missing) failed"));
  EXPECT_TRUE(Logged("Failed to load quest/room/missing"));
}

TEST_F(SceneBackgroundTest, TheBoundsAreTheUnionOfThePictures) {
  tScene scene;
  Backgrounds(scene, "{ 'b', 'a', 'stone' }");
  TRect b = scene.Bounds();
  EXPECT_EQ(b.left, 0);
  EXPECT_EQ(b.top, 0);
  EXPECT_EQ(b.right, 32);
  EXPECT_EQ(b.bottom, 16);
  // Without pictures the camera stays put.
  tScene bare;
  Backgrounds(bare, "{}");
  bare.SetCameraPosition({50, 50});
  EXPECT_EQ(bare.Camera().x, 0);
}

}  // namespace
