#include "game/adventure/scene/scene.h"

#include <algorithm>
#include <cmath>

#include "app/debug_flags.h"
#include "app/settings.h"
#include "game/adventure/adventure_links.h"
#include "game/adventure/debug_trace.h"
#include "game/adventure/dispatch.h"
#include "game/adventure/game_bindings.h"
#include "game/adventure/play_metrics.h"
#include "game/adventure/scene/actor.h"
#include "game/adventure/scene/cursor_list.h"
#include "game/adventure/scene/large_image.h"
#include "game/adventure/scene/scene_list.h"
#include "gfx/animated_texture.h"
#include "gfx/best_texture_ref.h"
#include "gfx/renderer.h"
#include "gfx/sprite/animated_sprite.h"
#include "gfx/sprite/sprite.h"
#include "gfx/texture.h"
#include "gfx/vertex.h"
#include "res/file.h"
#include "script/lang/lauxlib.h"
#include "script/lang/lua.h"
#include "script/script.h"

bool TakePointingRefresh();

namespace {

tScene* gMainScene = nullptr;

constexpr char kHudAtlas[] = "quest/hud/pieces.xml";

void (*gSceneStateHook)(lua_State*) = nullptr;

std::string FieldString(lua_State* L, int table, int index) {
  lua_rawgeti(L, table, index);
  std::string s = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
  lua_pop(L, 1);
  return s;
}

}  // namespace

void SetSceneStateHook(void (*hook)(lua_State*)) { gSceneStateHook = hook; }

tScene::tScene() {
  SetClassRecord(&kClassRecord);
  if (!gMainScene) gMainScene = this;
}

tScene::~tScene() {
  Reset();
  if (gMainScene == this) gMainScene = nullptr;
}

tScene* tScene::Main() { return gMainScene; }

tScene* tScene::Current() { return gMainScene; }

void tScene::Reset() {
  mode_ = kModeNone;
  mainActor_ = pointed_ = nullptr;
  // Actors go first: their procedures are threads of the scene's state.
  while (!actors_.empty()) {
    std::unique_ptr<tGirl> actor = std::move(actors_.back());
    actors_.pop_back();
    actor.reset();
  }
  backgrounds_.clear();
  atlases_.clear();
  ground_.Clear();
  ground_.ReleaseLuaObject();
  ReleaseLuaObject();
  if (GetGameGlobalObjects().scene == this) GetGameGlobalObjects().scene = nullptr;
  script_.reset();
  L_ = nullptr;
  world_.reset();
  screen_.reset();
  overHud_.reset();
  roomY0_ = 0;
  roomY1_ = 600;
  roomS0_ = roomS1_ = 1;
  camera_ = {0, 0};
  margin_ = {140, 140};
  screenSize_ = {800, 600};
  screenPos_ = {0, 0};
  bounds_ = TRect{};
  boundsSet_ = false;
  orderDirty_ = false;
  fadeColor_ = fadeTarget_ = TColor{0, 0, 0, 0};
  choiceMade_ = false;
  bgAborted_ = false;
}

std::string tScene::ResolvePath(const std::string& path) const {
  if (path.rfind("./", 0) == 0) return folder_ + path.substr(2);
  if (path.find('/') == std::string::npos && path.find('\\') == std::string::npos) return folder_ + path;
  return path;
}

void tScene::DiagnosticLoad(const std::string& file) {
  std::string text;
  if (!ReadWholeFile(file, text)) {
    DebugTrace("Couldn't open %s\n", file);
    return;
  }
  int top = lua_gettop(L_);
  if (luaL_loadbuffer(L_, text.data(), text.size(), file.c_str()) != 0) {
    ShowGlobalScriptError("script load", lua_isstring(L_, -1) ? lua_tostring(L_, -1) : "");
  } else if (lua_pcall(L_, 0, 0, 0) != 0) {
    ShowGlobalScriptError("script execute", lua_isstring(L_, -1) ? lua_tostring(L_, -1) : "");
  }
  lua_settop(L_, top);
}

bool tScene::LoadSceneByName(const std::string& sceneName) {
  // Recorded lines of the scene before are not needed any more.
  GetAdventureChannels().PurgeVoiceCache();
  Reset();
  name_ = sceneName;
  folder_ = "quest/";
  scriptFile_ = folder_ + sceneName + ".lua";
  for (const SceneListEntry& e : SceneList()) {
    if (e.scene != sceneName) continue;
    folder_ = e.folder;
    if (!folder_.empty() && folder_.back() != '/') folder_ += '/';
    ZV_ASSERT(folder_.empty() || folder_[0] != '/');
    scriptFile_ = folder_ + sceneName + ".lua";
    break;
  }
  // A scene entered by name is no side trip: there is nothing to return to.
  GetAdventureGameState().SetValue("canreturnfromscene", 0);
  world_ = std::make_shared<TSprite>();
  screen_ = std::make_shared<TSprite>();
  overHud_ = std::make_shared<TSprite>();
  // The HUD's pieces come first among the atlases: every scene can show
  // them by name.
  LoadAtlas(kHudAtlas);

  script_ = std::make_unique<TScript>();
  L_ = script_->GetState();
  RegisterGameBindings(L_);
  if (gSceneStateHook) gSceneStateHook(L_);
  if (!script_->RunFile("quest/shared.lua")) {
    DebugTrace("SHARED.LUA failed\n");
    DiagnosticLoad("quest/shared.lua");
    return false;
  }
  if (!script_->RunFile(scriptFile_)) {
    DebugTrace("FILENAME %s failed\n", scriptFile_);
    DiagnosticLoad(scriptFile_);
    return false;
  }
  lua_getglobal(L_, "scene_spec");
  int spec = lua_gettop(L_);
  if (!lua_istable(L_, spec)) {
    DebugTrace("scene_spec wasn't a table\n");
    lua_settop(L_, 0);
    return false;
  }
  bounds_ = TRect{};
  boundsSet_ = false;
  screenSize_ = {800, 600};

  // Atlases, background images, ground.
  lua_pushstring(L_, "atlas");
  lua_gettable(L_, spec);
  if (lua_isstring(L_, -1)) {
    LoadAtlas(lua_tostring(L_, -1));
  } else if (lua_istable(L_, -1)) {
    int t = lua_gettop(L_);
    for (int i = 1;; ++i) {
      std::string file = FieldString(L_, t, i);
      if (file.empty()) break;
      LoadAtlas(file);
    }
  }
  lua_pop(L_, 1);
  LoadBackgrounds(L_, spec);
  lua_pushstring(L_, "ground");
  lua_gettable(L_, spec);
  if (lua_type(L_, -1) == LUA_TSTRING) {
    std::string ground = lua_tostring(L_, -1);
    if (LoadGround(ground)) DebugTrace("LoadGround(%s) failed\n", ground);
  } else {
    DebugTrace("No ground string or table detected\n");
  }
  lua_pop(L_, 1);

  // The scene's table as the global `scene`, the ground mesh as scene.mesh.
  CreateLuaObject(L_);
  lua_pushstring(L_, "scene");
  PushLuaObject(L_);
  lua_settable(L_, LUA_GLOBALSINDEX);
  GetGameGlobalObjects().scene = this;
  ground_.ReleaseLuaObject();
  ground_.CreateLuaObject(L_);
  PushLuaObject(L_);
  lua_pushstring(L_, "mesh");
  ground_.PushLuaObject(L_);
  lua_settable(L_, -3);
  lua_pop(L_, 1);

  // The actors.
  lua_pushstring(L_, "actorlist");
  lua_gettable(L_, spec);
  if (!lua_istable(L_, -1)) {
    DebugTrace("No actor defined in %s\n", scriptFile_);
  } else {
    int list = lua_gettop(L_);
    for (int i = 1;; ++i) {
      lua_rawgeti(L_, list, i);
      if (!lua_istable(L_, -1)) {
        lua_pop(L_, 1);
        break;
      }
      int top = lua_gettop(L_);
      tGirl* actor = SpawnActor(L_, top, {0, 0});
      if (actor && !mainActor_) mainActor_ = actor;
      lua_settop(L_, top - 1);
    }
  }
  lua_settop(L_, 0);
  return true;
}

void tScene::LoadBackgrounds(lua_State* L, int spec) {
  lua_pushstring(L, "bg_image");
  lua_gettable(L, spec);
  if (lua_type(L, -1) == LUA_TSTRING) {
    AddBackground(lua_tostring(L, -1), 1, 0);
  } else if (lua_istable(L, -1)) {
    int t = lua_gettop(L);
    for (int i = 1;; ++i) {
      lua_rawgeti(L, t, i);
      if (lua_type(L, -1) == LUA_TSTRING) {
        AddBackground(lua_tostring(L, -1), i, 0);
      } else if (lua_istable(L, -1)) {
        int e = lua_gettop(L);
        std::string image = FieldString(L, e, 1);
        if (image.empty()) {
          lua_pop(L, 1);
          break;
        }
        lua_rawgeti(L, e, 2);
        int depth = ToInteger(L, -1);
        lua_pop(L, 1);
        lua_pushstring(L, "blend");
        lua_gettable(L, e);
        int blend = lua_isnil(L, -1) ? 0 : ToInteger(L, -1);
        lua_pop(L, 1);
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

void tScene::AddBackground(const std::string& image, int depth, int blend) {
  if (depth == -2) depth = 0;
  if (depth == -1) depth = 600;
  int frame = -1;
  std::shared_ptr<TAnimatedTexture> atlas = FindAtlasImage(image, frame);
  if (!atlas) {
    // Not in an atlas: the picture file, cut into tiles when it is large.
    auto picture = std::make_unique<tLargeImage>();
    picture->SetBlend(blend);
    if (!picture->Load(ResolvePath(image), depth)) return;
    picture->AttachTo(*world_);
    world_->SortChildren();
    AddToBounds(TRect{0, 0, picture->Width(), picture->Height()});
    backgrounds_.push_back(std::move(picture));
    return;
  }
  auto sprite = std::make_shared<TAnimatedSprite>(depth);
  sprite->SetDrawable(atlas);
  sprite->SetCurrentFrame(frame);
  TRect f = atlas->FrameBounds(frame);
  sprite->SetPosition(float(-f.left), float(-f.top));
  sprite->SetBlendMode(blend);
  world_->AddChild(sprite);
  world_->SortChildren();
  AddToBounds(TRect{0, 0, f.Width(), f.Height()});
}

void tScene::AddToBounds(const TRect& rect) {
  if (!boundsSet_) {
    bounds_ = rect;
    boundsSet_ = true;
  } else {
    UniteBounds(bounds_, rect);
  }
}

bool tScene::LoadAtlas(std::string file) {
  std::shared_ptr<TAnimatedTexture> atlas = BestAnimatedRef(ResolvePath(file));
  if (!atlas) {
    DebugTrace("Failed to load atlas %s\n", file);
    return true;
  }
  atlases_.push_back(atlas);
  return false;
}

bool tScene::LoadGround(std::string file) { return ground_.Load(ResolvePath(file)) != 0; }

tGirl* tScene::SpawnActor(lua_State* L, int spec, TVec2 where) {
  orderDirty_ = true;
  if (spec < 0) spec = lua_gettop(L) + 1 + spec;
  if (lua_gettop(L) < 1 || !lua_istable(L, spec)) {
    TraceAssert("luaSpec.gettop() >= 1");
    TraceAssert("luaSpec.istable()");
    return nullptr;
  }
  auto owned = std::make_unique<tGirl>();
  tGirl* actor = owned.get();
  actor->scene = this;
  actor->CreateLuaObject(L_);
  actors_.push_back(std::move(owned));
  actor->JumpToPoint(where);
  actor->AttachSprites();

  auto specString = [&](const char* key) {
    lua_pushstring(L, key);
    lua_gettable(L, spec);
    std::string s = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
    lua_pop(L, 1);
    return s;
  };
  // "anim" is a file or a list of files; "gfx" holds "anim" and "image" too.
  auto loadAnims = [&](int table) {
    lua_pushstring(L, "anim");
    lua_gettable(L, table);
    if (lua_isstring(L, -1)) {
      actor->LoadAnimFile(lua_tostring(L, -1));
    } else if (lua_istable(L, -1)) {
      int t = lua_gettop(L);
      for (int i = 1;; ++i) {
        std::string f = FieldString(L, t, i);
        if (f.empty()) break;
        actor->LoadAnimFile(f);
      }
    }
    lua_pop(L, 1);
  };
  actor->name = specString("name");
  if (actor->name.empty())
    ShowGlobalScriptError("Spawn", "No name provided for actor #" + std::to_string(actors_.size()));
  loadAnims(spec);
  std::string image = specString("image");
  lua_pushstring(L, "gfx");
  lua_gettable(L, spec);
  if (lua_istable(L, -1)) {
    int g = lua_gettop(L);
    loadAnims(g);
    lua_pushstring(L, "image");
    lua_gettable(L, g);
    if (lua_isstring(L, -1)) image = lua_tostring(L, -1);
    lua_pop(L, 1);
  }
  lua_pop(L, 1);
  actor->LoadImage(image);
  std::string halo = specString("halo");
  if (!halo.empty()) actor->LoadZoneFile(halo);
  lua_pushstring(L, "hotspot");
  lua_gettable(L, spec);
  if (lua_istable(L, -1)) {
    actor->hotspot = ReadPointTable(L, lua_gettop(L));
  } else if (lua_isstring(L, -1)) {
    std::string label = lua_tostring(L, -1);
    TVec2 v;
    if (!actor->zone)
      DebugTrace("named hotspot [%s] with no actor zone\n", label);
    else if (actor->zone->LookupVert(label, v))
      actor->hotspot = v;
  }
  lua_pop(L, 1);

  // The actor table: its name, its spec and the copied keys; the scene's
  // table refers to it by name.
  actor->PushLuaObject(L);
  int table = lua_gettop(L);
  lua_pushstring(L, "name");
  lua_pushstring(L, actor->name.c_str());
  lua_settable(L, table);
  PushLuaObject(L);
  if (lua_istable(L, -1)) {
    lua_pushstring(L, actor->name.c_str());
    lua_gettable(L, -2);
    if (!lua_isnil(L, -1)) ShowGlobalScriptError("Attempt to spawn duplicate actor", actor->name);
    lua_pop(L, 1);
    lua_pushstring(L, actor->name.c_str());
    lua_pushvalue(L, table);
    lua_settable(L, -3);
  }
  lua_pop(L, 1);
  lua_pushstring(L, "actorspec");
  lua_pushvalue(L, spec);
  lua_settable(L, table);
  static const char* const kCopied[] = {"point_at_name", "point_at_color", "point_at_color_outline", "point_at_fn",
                                        "point_at",      "on_collide",     "on_arrive",              "on_use_inv",
                                        "on_misuse_inv", "on_hit_edge",    "on_click",               "on_release",
                                        "cantuse"};
  for (const char* key : kCopied) {
    lua_pushstring(L, key);
    lua_pushstring(L, key);
    lua_gettable(L, spec);
    lua_settable(L, table);
  }
  lua_pushstring(L, "command");
  lua_gettable(L, spec);
  if (lua_isfunction(L, -1)) actor->StartProcedure(L, lua_gettop(L));
  lua_pop(L, 1);
  // The actor table stays on the stack for the caller.
  return actor;
}

int tScene::LuaSpawn(lua_State* L) {
  if (lua_gettop(L) < 2 || !lua_istable(L, 2)) {
    TraceAssert("luaSpec.gettop() >= 1");
    TraceAssert("luaSpec.istable()");
    return 0;
  }
  return SpawnActor(L, 2, {0, 0}) ? 1 : 0;
}

tGirl* tScene::FindActor(const std::string& actorName) const {
  for (const auto& a : actors_)
    if (a->name == actorName) return a.get();
  return nullptr;
}

void tScene::SortActors() {
  if (!orderDirty_) return;
  orderDirty_ = false;
  std::stable_sort(actors_.begin(), actors_.end(), [](const std::unique_ptr<tGirl>& a, const std::unique_ptr<tGirl>& b) {
    return a->depthValue > b->depthValue;
  });
}

tGirl* tScene::HitTest(TVec2 screen) const {
  TVec2 world{screen.x + camera_.x, screen.y + camera_.y};
  for (int pass = 0; pass < 2; ++pass)
    for (const auto& a : actors_) {
      bool fixed = (a->flags & AFLAG_FIXED_SCREEN) != 0;
      if (fixed != (pass == 0) || !a->zone) continue;
      // Zones for inventory use only count while an item is in use.
      if ((a->flags & AFLAG_HALO_FOR_USE_ONLY) && GetAdventureGameState().ItemInUse().empty()) continue;
      if (a->ZoneHit(fixed ? screen : world)) return a.get();
    }
  return nullptr;
}

bool tScene::AnyFollowingClicks() const {
  for (const auto& a : actors_)
    if (a->mode == kModeFollowClicks) return true;
  return false;
}

bool tScene::AnyWaitingForClick() const {
  for (const auto& a : actors_)
    if (a->waitMask & (1u << kOnClick)) {
      DebugTrace("AnyWaitingForClick says [%s] wanted that click\n", a->name);
      return true;
    }
  DebugTrace("AnyWaitingForClick didn't find anybody who wanted that click\n");
  return false;
}

bool tScene::FadeDone() const {
  return fadeColor_.r == fadeTarget_.r && fadeColor_.g == fadeTarget_.g && fadeColor_.b == fadeTarget_.b &&
         fadeColor_.a == fadeTarget_.a;
}

bool tScene::IsBGConversationAborted() {
  if (bgAborted_) DebugTrace("NOTICE that tScene::IsBGConversationAborted() returns true\n");
  return bgAborted_;
}

void tScene::AbortBGConversation(bool aborted) {
  DebugTrace("tScene::AbortBGConversation(%d)\n", aborted ? 1 : 0);
  bgAborted_ = aborted;
}

std::string tScene::ChooseCursor() const {
  std::string item = GetAdventureGameState().ItemInUseCursor();
  bool active;
  switch (mode_) {
    case kModeCutscene:
      active = false;
      break;
    case kModeDialog:
      active = true;
      break;
    case kModeNone:
    case kModeFollowClicks:
    case kModeStatic:
      active = AnyFollowingClicks();
      break;
    default:
      return "";  // another mode leaves the cursor as it is
  }
  if (!active) return item.empty() ? "cursor_inactive" : item;
  std::string pointing = pointed_ ? pointed_->pointCursor : std::string();
  if (!item.empty()) return pointing.empty() ? item : pointing;
  if (!pointed_ || mode_ == kModeDialog) return "cursor";
  return pointing.empty() ? "cursor_object" : pointing;
}

void tScene::UpdateCursor() {
  std::string name = ChooseCursor();
  if (!name.empty()) TCursorList::Get().Activate(name);
}

float tScene::ComputeRoomScale(float y) const {
  float t;
  if (roomY0_ == roomY1_) {
    DebugTrace("bad inv_flerp(%f, %f)\n", roomY0_, roomY1_);
    t = 0.5f;
  } else {
    t = (y - roomY0_) / (roomY1_ - roomY0_);
  }
  float v = roomS0_ + (roomS1_ - roomS0_) * t;
  float lo = std::min(roomS0_, roomS1_), hi = std::max(roomS0_, roomS1_);
  return std::clamp(v, lo, hi);
}

TRect tScene::ScreenRect() const {
  auto px = [](float v) { return static_cast<int32_t>(std::isfinite(v) ? std::clamp(v, -1.0e7f, 1.0e7f) : 0.0f); };
  return {px(screenPos_.x), px(screenPos_.y), px(screenPos_.x + screenSize_.x), px(screenPos_.y + screenSize_.y)};
}

void tScene::SetRoomScale(float y0, float y1, float s0, float s1) {
  roomY0_ = y0;
  roomY1_ = y1;
  roomS0_ = s0;
  roomS1_ = s1;
}

void tScene::SetCameraPosition(TVec2 p) {
  float w = screenSize_.x, h = screenSize_.y;
  if (float(bounds_.Width()) < w) {
    p.x = 0;
  } else {
    p.x = std::max(p.x, float(bounds_.left));
    p.x = std::min(p.x, float(bounds_.right) - w);
  }
  if (float(bounds_.Height()) < h) {
    p.y = 0;
  } else {
    p.y = std::max(p.y, float(bounds_.top));
    p.y = std::min(p.y, float(bounds_.bottom) - h);
  }
  camera_ = p;
}

void tScene::SetCameraFollowActor(lua_State* L) {
  if (lua_isnil(L, 2) || lua_gettop(L) < 2) {
    mainActor_ = nullptr;
    return;
  }
  if (lua_istable(L, 2)) {
    if (auto* a = static_cast<tGirl*>(GetObjectArg(L, 2, &tGirl::kClassRecord))) mainActor_ = a;
    return;
  }
  DebugTrace("oops. Unimplemented lf_SetCameraFollowActor!!\n");
}

TSprite* tScene::LayerFor(int depthMode, uint32_t actorFlags) const {
  if (depthMode == kDepthOverHud) return overHud_.get();
  if (actorFlags & AFLAG_FIXED_SCREEN) return screen_.get();
  return world_.get();
}

void tScene::RemoveActor(size_t index) {
  tGirl* a = actors_[index].get();
  if (L_) {
    PushLuaObject(L_);
    lua_pushstring(L_, a->name.c_str());
    lua_gettable(L_, -2);
    bool registered = !lua_isnil(L_, -1);
    lua_pop(L_, 1);
    if (registered) {
      lua_pushstring(L_, a->name.c_str());
      lua_pushnil(L_);
      lua_settable(L_, -3);
    } else {
      DebugTrace("SCENE DIDN'T HAVE ACTOR %s registered\n", a->name);
    }
    lua_pop(L_, 1);
  }
  if (pointed_ == a) pointed_ = nullptr;
  if (mainActor_ == a) mainActor_ = nullptr;
  std::unique_ptr<tGirl> gone = std::move(actors_[index]);
  actors_.erase(actors_.begin() + static_cast<long>(index));
}

void tScene::Update(uint32_t nowMs) {
  // Actors in list order; one that expired is removed after its own update.
  for (size_t i = 0; i < actors_.size();) {
    tGirl* a = actors_[i].get();
    if (!a->expired) a->Update(nowMs);
    if (a->expired) {
      RemoveActor(i);
      continue;
    }
    ++i;
  }
  if (TakePointingRefresh()) OnMouseMove(cursor_);
}

void tScene::StepScenes(tScene& main, uint32_t nowMs) {
  tScene* top = Current() ? Current() : &main;
  top->Update(nowMs);
  top->UpdateCursor();
}

bool tScene::HasActor(const tGirl* actor) const {
  return std::any_of(actors_.begin(), actors_.end(), [actor](const auto& p) { return p.get() == actor; });
}

void tScene::OnMouseMove(TVec2 screen) {
  cursor_ = screen;
  SortActors();
  tGirl* now = HitTest(screen);
  if (now == pointed_) return;
  // The previous actor hears first that it is no longer pointed at.
  tGirl* before = pointed_;
  pointed_ = now;
  if (before && HasActor(before)) before->PointedAt(false);
  if (now && HasActor(now) && pointed_ == now) now->PointedAt(true);
}

void tScene::ForEachActor(const std::function<void(tGirl*)>& fn) {
  // A callback may spawn actors: walk a snapshot of the list, skipping any
  // actor that went meanwhile.
  std::vector<tGirl*> list;
  for (const auto& a : actors_) list.push_back(a.get());
  for (tGirl* a : list)
    if (HasActor(a)) fn(a);
}

void tScene::OnMouseDown(TVec2 screen) {
  mouseDown_ = true;
  clickScreen_ = screen;
  clickWorld_ = {screen.x + camera_.x, screen.y + camera_.y};
  CountMetric("TotalClicks");
  SortActors();
  TVec2 world = clickWorld_;
  ForEachActor([&](tGirl* a) { a->OnSceneClick(screen, world); });
}

void tScene::OnMouseUp(TVec2 screen) {
  mouseDown_ = false;
  clickScreen_ = screen;
  clickWorld_ = {screen.x + camera_.x, screen.y + camera_.y};
  SortActors();
  ForEachActor([&](tGirl* a) { a->OnSceneRelease(screen); });
}

void tScene::OnKey(int code) {
  if (!L_) return;
  int top = lua_gettop(L_);
  lua_getglobal(L_, "on_key");
  if (!lua_isfunction(L_, -1)) {
    lua_settop(L_, top);
    return;
  }
  lua_pushnumber(L_, code);
  if (lua_pcall(L_, 1, 0, 0) != 0) ShowGlobalScriptError("on_key", lua_isstring(L_, -1) ? lua_tostring(L_, -1) : "");
  lua_settop(L_, top);
}

void tScene::ReloadTextures() {
  for (const auto& picture : backgrounds_)
    if (picture->Build()) {
      picture->AttachTo(*world_);
      world_->SortChildren();
    }
  for (const auto& a : actors_) a->ReloadTextures();
}

namespace {

// Draws lines between consecutive pairs of points, in screen pixels.
void DrawLines(const std::vector<TVec2>& points, uint32_t argb) {
  if (points.size() < 2) return;
  std::vector<TVertex> v(points.size());
  for (size_t i = 0; i < points.size(); ++i) {
    v[i].x = points[i].x;
    v[i].y = points[i].y;
    v[i].diffuse = argb;
  }
  TRenderer& r = TRenderer::Get();
  r.SetTexture(nullptr);
  // Plain lines whatever was drawn before (an effect may have left an
  // additive mode in force).
  int blend = r.GetBlendMode();
  r.SetBlendMode(kBlendNormal);
  TVertexSet set;
  set.kind = 1;
  set.vertices = v.data();
  set.count = static_cast<int>(v.size());
  r.DrawVertices(kPrimLineList, set);
  r.SetBlendMode(blend);
}

}  // namespace

void tScene::Draw(TVec2 origin) {
  if (!world_) return;
  // Camera follow, then clamp.
  if (mainActor_) {
    TVec2 p{mainActor_->pos.x - camera_.x, mainActor_->pos.y - camera_.y};
    TVec2 c = camera_;
    if (p.x < margin_.x) c.x = mainActor_->pos.x - margin_.x;
    if (p.x > screenSize_.x - margin_.x) c.x = mainActor_->pos.x + margin_.x - screenSize_.x;
    if (p.y < margin_.y) c.y = mainActor_->pos.y - margin_.y;
    if (p.y > screenSize_.y - margin_.y) c.y = mainActor_->pos.y + margin_.y - screenSize_.y;
    SetCameraPosition(c);
  }
  for (const auto& a : actors_) a->PlaceSprites();
  origin_ = origin;
  TDrawParams world(origin.x - camera_.x, origin.y - camera_.y, 1.0f);
  world_->Draw(world);
  screen_->Draw(TDrawParams(origin.x, origin.y, 1.0f));
  bool cheat = GetSettingFlag("cheatmode");
  if (cheat && DebugFlag('s')) DrawMeshOverlay();
  if (cheat && DebugFlag('t')) DrawPathOverlay();
  if (cheat && DebugFlag('w')) DrawZoneOverlay();
  // Effects without a sprite of their own are drawn with their actors,
  // over the layers (those above the HUD come with the over-HUD layer).
  for (const auto& a : actors_)
    if (a->depthMode != kDepthOverHud) a->DrawParty(origin);
  if (cheat && DebugFlag('v'))
    for (const auto& a : actors_) a->DrawSpeechDebug(origin);
}

void tScene::DrawOverHud(TVec2 origin) {
  if (!overHud_) return;
  overHud_->Draw(TDrawParams(origin.x, origin.y, 1.0f));
  for (const auto& a : actors_)
    if (a->depthMode == kDepthOverHud) a->DrawParty(origin);
}

void tScene::DrawMeshOverlay() {
  std::vector<TVec2> lines;
  TVec2 shift{origin_.x - camera_.x, origin_.y - camera_.y};
  const auto& verts = ground_.Vertices();
  for (const tMeshTri& t : ground_.Triangles()) {
    if (!t.enabled) continue;
    for (int k = 0; k < 3; ++k) {
      TVec2 a = ground_.ToWorld(verts[t.v[k]]), b = ground_.ToWorld(verts[t.v[(k + 1) % 3]]);
      lines.push_back({a.x + shift.x, a.y + shift.y});
      lines.push_back({b.x + shift.x, b.y + shift.y});
    }
  }
  DrawLines(lines, 0xFF40FF40u);
  lines.clear();
  for (const auto& [a, b] : ground_.OuterEdges()) {
    TVec2 p = ground_.ToWorld(verts[a]), q = ground_.ToWorld(verts[b]);
    lines.push_back({p.x + shift.x, p.y + shift.y});
    lines.push_back({q.x + shift.x, q.y + shift.y});
  }
  DrawLines(lines, 0xFFFF4040u);
}

void tScene::DrawPathOverlay() {
  const std::vector<TVec2>& path = tMesh::DebugPath();
  TVec2 shift{origin_.x - camera_.x, origin_.y - camera_.y};
  std::vector<TVec2> lines;
  for (size_t i = 0; i + 1 < path.size(); ++i) {
    lines.push_back({path[i].x + shift.x, path[i].y + shift.y});
    lines.push_back({path[i + 1].x + shift.x, path[i + 1].y + shift.y});
  }
  DrawLines(lines, 0xFFFFFF40u);
}

void tScene::DrawZoneOverlay() {
  std::vector<TVec2> lines;
  for (const auto& a : actors_) {
    if (!a->zone) continue;
    TVec2 base = a->GetScreenPosition();
    if (a->flags & AFLAG_FIXED_HALO) base = {-camera_.x, -camera_.y};
    const tMesh& z = *a->zone;
    for (const tMeshTri& t : z.Triangles())
      for (int k = 0; k < 3; ++k) {
        TVec2 p = z.ToWorld(z.Vertices()[t.v[k]]), q = z.ToWorld(z.Vertices()[t.v[(k + 1) % 3]]);
        lines.push_back({origin_.x + base.x + p.x, origin_.y + base.y + p.y});
        lines.push_back({origin_.x + base.x + q.x, origin_.y + base.y + q.y});
      }
  }
  DrawLines(lines, 0xFF40C0FFu);
  // A cross at each walk-to point.
  lines.clear();
  for (const auto& a : actors_) {
    TVec2 w;
    if (!a->ZonePoint("walkto", w)) continue;
    TVec2 c{origin_.x - camera_.x + w.x, origin_.y - camera_.y + w.y};
    lines.push_back({c.x - 5, c.y - 5});
    lines.push_back({c.x + 5, c.y + 5});
    lines.push_back({c.x - 5, c.y + 5});
    lines.push_back({c.x + 5, c.y - 5});
  }
  DrawLines(lines, 0xFFFFFFFFu);
}

// ---- Class records ----

namespace {

void RegisterSceneMethods(lua_State* L) {
  RegisterObjectMethod(L, "SetRoomScale", &tScene::SetRoomScale);
  RegisterObjectMethod(L, "ComputeRoomScale", &tScene::LuaComputeRoomScale);
  RegisterObjectMethod(L, "Spawn", &tScene::LuaSpawn);
  RegisterObjectMethod(L, "LoadAtlas", &tScene::LoadAtlas);
  RegisterObjectMethod(L, "LoadGround", &tScene::LoadGround);
  RegisterObjectMethod(L, "SetCameraFollowActor", &tScene::LuaSetCameraFollowActor);
  RegisterObjectMethod(L, "SetCameraPosition", &tScene::LuaSetCameraPosition);
  RegisterObjectMethod(L, "GetCameraPosition", &tScene::GetCameraPosition);
  RegisterObjectMethod(L, "SetCameraMargin", &tScene::SetCameraMargin);
  RegisterObjectMethod(L, "GetCameraMargin", &tScene::GetCameraMargin);
  RegisterObjectMethod(L, "SetMode", &tScene::SetMode);
  RegisterObjectMethod(L, "GetMode", &tScene::GetMode);
  RegisterObjectMethod(L, "GetClickedAtWorld", &tScene::GetClickedAtWorld);
  RegisterObjectMethod(L, "GetClickedAtScreen", &tScene::GetClickedAtScreen);
  RegisterObjectMethod(L, "GetCursorPos", &tScene::GetCursorPos);
  RegisterObjectMethod(L, "IsBGConversationAborted", &tScene::IsBGConversationAborted);
  RegisterObjectMethod(L, "AbortBGConversation", &tScene::AbortBGConversation);
  RegisterObjectMethod(L, "SetScreenSize", &tScene::SetScreenSize);
  RegisterObjectMethod(L, "SetScreenPosition", &tScene::SetScreenPosition);
}

}  // namespace

const ClassRecord tScene::kClassRecord = {"tScene", nullptr, &RegisterSceneMethods, &baseObj::kClassRecord};

namespace {

const std::string* CurrentSceneName() {
  tScene* current = tScene::Current();
  return current ? &current->Name() : nullptr;
}

}  // namespace

void RegisterSceneClasses() {
  SetPlayMetricsSceneSource(&CurrentSceneName);
  // tGirl stands before tMesh in the registration order, tScene after it.
  AddClassRecord(&tGirl::kClassRecord, &tMesh::kClassRecord);
  AddClassRecord(&tScene::kClassRecord, &baseObj::kClassRecord);
}
