// A scene's background pictures: "bg_image" of the scene's spec, each shown
// from the scene's atlases when one has it, else loaded from its file as a
// large (tiled) image; all of them in the world layer, their rectangles
// making up the scene's bounds.
#include "game/adventure/debug_trace.h"
#include "game/adventure/scene/large_image.h"
#include "game/adventure/scene/scene.h"
#include "game/adventure/zv_lua.h"
#include "gfx/animated_texture.h"
#include "gfx/sprite/animated_sprite.h"
#include "gfx/sprite/sprite.h"
#include "script/lang/lua.h"

namespace {

// The depths a background may name instead of a number: the very back and
// the front of the room.
constexpr int kDepthBack = -2;
constexpr int kDepthFront = -1;

std::string RawString(lua_State* L, int table, int index) {
  lua_rawgeti(L, table, index);
  std::string s = lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : "";
  lua_pop(L, 1);
  return s;
}

}  // namespace

std::shared_ptr<TAnimatedTexture> tScene::FindAtlasImage(const std::string& image, int& frame) const {
  static const char* const kSuffixes[] = {".png", ".jpg", ".jp2", ""};
  for (const auto& atlas : atlases_)
    for (const char* suffix : kSuffixes) {
      int f = atlas->FindFrame(image + suffix);
      if (f >= 0) {
        frame = f;
        return atlas;
      }
    }
  return nullptr;
}

bool tScene::AssignAtlasTexture(TAnimatedSprite& sprite, const std::string& name) const {
  int frame = -1;
  std::shared_ptr<TAnimatedTexture> atlas = FindAtlasImage(name, frame);
  if (!atlas) {
    DebugTrace("AssignAtlasTexture(%s) failed\n", name);
    return false;
  }
  sprite.SetDrawable(atlas);
  sprite.SetCurrentFrame(frame);
  return true;
}

void tScene::LoadBackgrounds(lua_State* L, int spec) {
  lua_pushstring(L, "bg_image");
  lua_rawget(L, spec);
  if (lua_type(L, -1) == LUA_TSTRING) {
    AddBackground(lua_tostring(L, -1), 1, 0);
  } else if (lua_istable(L, -1)) {
    // Texts stand at their index's depth, tables give name, depth and
    // blend; the list ends at anything else or at a table without a name.
    int list = lua_gettop(L);
    for (int i = 1;; ++i) {
      lua_rawgeti(L, list, i);
      int entry = lua_gettop(L);
      if (lua_type(L, entry) == LUA_TSTRING) {
        AddBackground(lua_tostring(L, entry), i, 0);
      } else if (lua_istable(L, entry)) {
        std::string image = RawString(L, entry, 1);
        if (image.empty()) {
          lua_pop(L, 1);
          break;
        }
        lua_rawgeti(L, entry, 2);
        int depth = ToInteger(L, -1);
        lua_pushstring(L, "blend");
        lua_rawget(L, entry);
        int blend = lua_isnil(L, -1) ? 0 : ToInteger(L, -1);
        lua_pop(L, 2);
        AddBackground(image, depth, blend);
      } else {
        lua_pop(L, 1);
        break;
      }
      lua_pop(L, 1);
    }
  }
  lua_pop(L, 1);
}

void tScene::AddBackground(const std::string& image, int depth, int blend) {
  if (depth == kDepthBack) depth = 0;
  if (depth == kDepthFront) depth = 600;
  auto sprite = std::make_shared<TAnimatedSprite>(depth);
  if (AssignAtlasTexture(*sprite, image)) {
    // The frame's registration point is its position: its corner goes to
    // the world's origin.
    TRect f = std::static_pointer_cast<TAnimatedTexture>(sprite->GetDrawable())->FrameBounds(sprite->GetCurrentFrame());
    sprite->SetPosition(float(-f.left), float(-f.top));
    sprite->SetBlendMode(blend);
    world_->AddChild(sprite);
    world_->SortChildren();
    AddToBounds(TRect{0, 0, f.Width(), f.Height()});
    return;
  }
  // Not in an atlas: the picture file, cut into tiles when it is large.
  auto picture = std::make_unique<tLargeImage>();
  picture->SetBlend(blend);
  if (!picture->Load(ResolvePath(image), depth)) return;
  picture->AttachTo(*world_);
  world_->SortChildren();
  AddToBounds(TRect{0, 0, picture->Width(), picture->Height()});
  backgrounds_.push_back(std::move(picture));
}

void tScene::AddToBounds(const TRect& rect) {
  if (!boundsSet_) {
    bounds_ = rect;
    boundsSet_ = true;
  } else {
    UniteBounds(bounds_, rect);
  }
}
