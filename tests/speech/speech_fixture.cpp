/*
 * Builds the speech scene for each test. It copies and writes assets into the game folder, reloads
 * the scene list, loads the room and finds both actors, and keeps the recording channels installed
 * until teardown. RunScene, Steps and DrawScene then drive that scene, and AnyPixel reads whatever
 * the last draw left in the back buffer.
 */
#include "tests/speech/speech_fixture.h"

#include <cstdlib>

#include "gfx/renderer.h"
#include "script/lang/lauxlib.h"
#include "script/lang/lua.h"

namespace {

// A figure 20 × 60: a light body with a dark head, opaque.
uint32_t Figure(int x, int y) {
  // Rows 0–13 are the head, dark and opaque only in columns 4–15 and transparent elsewhere. Every
  // lower row is the light body.
  if (y < 14) return (x >= 4 && x < 16) ? 0xFF303030u : 0u;
  return 0xFFB0C8E0u;
}

}  // namespace

void SpeechFixture::SetUp() {
  // Set before WidgetFixture::SetUp, which runs with whatever size these hold.
  displayWidth_ = 480;
  displayHeight_ = 360;
  WidgetFixture::SetUp();
  RegisterSceneClasses();
  SetAdventureChannels(&channels_);
  CopyGameAsset("quest/shared/bubble_a_small.png");
  CopyGameAsset("quest/shared/bubble_a.png");
  CopyGameAsset("fonts/arial.mvec");
  WritePicture("quest/room/figure", 20, 60, &Figure);
  WriteAsset("quest/scenelist.lua", "scenelist = { {'Speech room', 'quest/room/', 'room'} }");
  WriteAsset("quest/shared.lua", "");
  WriteAsset("quest/room/room.lua", R"(
    scene_spec = {
      actorlist = {
        { name = "girl", image = "figure.png", hotspot = { x = 10, y = 60 },
          command = function(self) self:JumpToPoint({ x = 150, y = 300 }) end },
        { name = "lamp", image = "figure.png", hotspot = { x = 10, y = 60 },
          command = function(self) self:JumpToPoint({ x = 360, y = 300 }) end },
      },
    }
  )");
  // The assets are all written before this reload, so the scene list and the room script are there
  // to be read.
  ReloadSceneList();
  scene_ = std::make_unique<tScene>();
  ASSERT_TRUE(scene_->LoadSceneByName("room"));
  scene_->SetScreenSize({480, 360});
  girl_ = scene_->FindActor("girl");
  lamp_ = scene_->FindActor("lamp");
  ASSERT_NE(girl_, nullptr);
  ASSERT_NE(lamp_, nullptr);
}

void SpeechFixture::TearDown() {
  // Teardown runs in reverse order: the scene is destroyed while its channels are still installed.
  scene_.reset();
  SetAdventureChannels(nullptr);
  WidgetFixture::TearDown();
}

std::string SpeechFixture::RunScene(const std::string& code) {
  lua_State* L = scene_->State();
  // The error is popped, so repeated calls leave the Lua stack as they found it. An error value
  // that is not a string or number reads as "?".
  if (luaL_loadbuffer(L, code.data(), code.size(), "=test") != 0 || lua_pcall(L, 0, 0, 0) != 0) {
    std::string error = lua_tostring(L, -1) ? lua_tostring(L, -1) : "?";
    lua_pop(L, 1);
    return error;
  }
  return "";
}

void SpeechFixture::Steps(int n) {
  // now_ advances before each update: starting from 1000, Steps(2) updates at 1016 and then 1032.
  for (int i = 0; i < n; ++i) scene_->Update(now_ += 16);
}

void SpeechFixture::DrawScene() {
  TRenderer& r = TRenderer::Get();
  ASSERT_TRUE(r.BeginDraw(true));
  ASSERT_TRUE(r.Begin2d());
  r.FillRect(TRect{0, 0, 480, 360}, TColor{0.25f, 0.25f, 0.25f, 1});
  scene_->Draw({0, 0});
  r.End2d();
  r.EndDraw(true);
}

bool SpeechFixture::AnyPixel(const TRect& rect, uint32_t rgb, int tolerance) {
  // The rectangle is clipped to the surface, so an edge outside the screen is harmless.
  platform::Surface& s = Back();
  for (int y = std::max(0, rect.top); y < std::min(s.Height(), rect.bottom); ++y)
    for (int x = std::max(0, rect.left); x < std::min(s.Width(), rect.right); ++x) {
      uint32_t p = s.Row(y)[x];
      bool near = true;
      // Compares the low three bytes one channel at a time and ignores the top byte. A pixel
      // matches only when every channel is within tolerance.
      for (int sh = 0; sh < 24; sh += 8)
        if (std::abs(int((p >> sh) & 0xFF) - int((rgb >> sh) & 0xFF)) > tolerance) near = false;
      if (near) return true;
    }
  return false;
}
