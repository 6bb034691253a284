/*
 * Runs an adventure scene. LoadSceneByName resets the scene and finds its folder. It then starts a
 * fresh script state, runs the shared and scene scripts, and reads the global scene_spec for
 * atlases, backgrounds, ground and actors. Each step, StepScenes updates only the top scene (the
 * sub-scene while one is open), which serves game over, popups, scene requests and its actors,
 * then refreshes pointing and the cursor and closes a sub-scene that asked to close. Mouse input
 * goes to an open choice window, otherwise to the actors. The main scene, the sub-scene and its
 * owner are file-wide pointers that every scene shares.
 */
#include "game/adventure/scene/scene.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/debug_flags.h"
#include "app/platform.h"
#include "app/settings.h"
#include "game/adventure/adventure_links.h"
#include "game/adventure/debug_trace.h"
#include "game/adventure/dispatch.h"
#include "game/adventure/game_bindings.h"
#include "game/adventure/play_metrics.h"
#include "game/adventure/scene/actor.h"
#include "game/adventure/scene/choice_window.h"
#include "game/adventure/scene/cursor_list.h"
#include "game/adventure/scene/large_image.h"
#include "game/adventure/scene/scene_list.h"
#include "game/adventure/scene/scene_strings.h"
#include "game/adventure/scene/scene_tooltip.h"
#include "gfx/animated_texture.h"
#include "gfx/best_texture_ref.h"
#include "gfx/renderer.h"
#include "gfx/sprite/animated_sprite.h"
#include "gfx/sprite/sprite.h"
#include "gfx/texture.h"
#include "gfx/vertex.h"
#include "res/file.h"
#include "res/strings/string_table.h"
#include "res/strings/string_text.h"
#include "script/lang/lauxlib.h"
#include "script/lang/lua.h"
#include "script/lua_handles.h"
#include "script/script.h"
#include "ui/message.h"
#include "ui/modal_window.h"
#include "ui/window_manager.h"
#include "ui/window_script.h"

bool TakePointingRefresh();

namespace {

// Set by the first scene constructed. Current() prefers gSubScene over it.
tScene* gMainScene = nullptr;
tScene* gSubScene = nullptr;
// The scene whose sub_ holds the sub-scene.
tScene* gSubOwner = nullptr;

constexpr char kHudAtlas[] = "quest/hud/pieces.xml";

// Set through SetSceneStateHook. It runs on every new scene script state, right after the game
// bindings and before quest/shared.lua.
void (*gSceneStateHook)(lua_State*) = nullptr;

// Reads table[index] raw. Anything other than a string or a number gives "", which the list loops
// below take as the end of the list.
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
  // A scene becomes the main one only if no main scene exists, so sub-scenes made later leave it
  // alone.
  if (!gMainScene) gMainScene = this;
}

tScene::~tScene() {
  // A scene that owns the open sub-scene destroys that sub-scene first, so gSubScene never points
  // into a freed owner.
  if (gSubOwner == this) CloseSubScene();
  if (gSubScene == this) gSubScene = nullptr;
  Reset();
  if (gMainScene == this) gMainScene = nullptr;
}

tScene* tScene::Main() { return gMainScene; }

tScene* tScene::Sub() { return gSubScene; }

tScene* tScene::Current() { return gSubScene ? gSubScene : gMainScene; }

void tScene::CloseSubScene() {
  tScene* owner = gSubOwner;
  if (!gSubScene || !owner) return;
  // The globals are cleared before the sub-scene is destroyed. Its destructor then finds neither
  // pointer equal to itself and does not call CloseSubScene again.
  gSubScene = nullptr;
  gSubOwner = nullptr;
  std::unique_ptr<tScene> gone = std::move(owner->sub_);
  gone.reset();
  // Scripts bound from now on see the scene below again.
  if (gMainScene && gMainScene->State()) GetGameGlobalObjects().scene = gMainScene;
}

TSaySpec tScene::DefaultSaySpec() {
  // Starting values for SetSaySpec: a say box covering the 800 x 600 screen, 20-pixel lines, white
  // text and a 2-pixel outline.
  TSaySpec s = TSaySpec::Base();
  s.box = {0, 0, 800, 600};
  s.flags = 5;
  s.font = "fonts/arial.mvec";
  s.lineHeight = 20;
  s.color = {1, 1, 1, 1};
  s.bubble = BUBBLE_SHOW;
  s.outlineColor = {0, 0, 0, 1};
  s.outlineSize = 2;
  return s;
}

void tScene::Reset() {
  // The scene before is left: its time and hint clicks go to the metrics.
  if (!name_.empty()) RecordSceneLeft(name_);
  name_.clear();
  mode_ = kModeNone;
  mainActor_ = pointed_ = nullptr;
  popup_ = false;
  tooltip_.reset();
  choice_.reset();
  conversation_ = false;
  conversationActor_ = nullptr;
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
  // The Lua objects are released while script_ still exists. The global game object stops pointing
  // here before the state is destroyed.
  ReleaseLuaObject();
  if (GetGameGlobalObjects().scene == this) GetGameGlobalObjects().scene = nullptr;
  script_.reset();
  L_ = nullptr;
  world_.reset();
  screen_.reset();
  overHud_.reset();
  strings_.reset();
  // Defaults: scale 1 from y 0 to y 600, an 800 x 600 screen, a 140-pixel camera margin, and text
  // bounds 10 pixels inside the screen.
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
  fade_ = tSceneFade{};
  music_ = tMusicFade{};
  slide_ = tDrawEnvSlide{};
  textBounds_ = {10, 10, 790, 590};
  choiceMade_ = false;
  bgAborted_ = false;
}

std::string tScene::ResolvePath(const std::string& path) const {
  // With folder_ "quest/": "./a.png" and "a.png" both become "quest/a.png", while "gfx/a.png" or
  // any path with a backslash stays as given.
  if (path.rfind("./", 0) == 0) return folder_ + path.substr(2);
  if (path.find('/') == std::string::npos && path.find('\\') == std::string::npos) return folder_ + path;
  return path;
}

void tScene::DiagnosticLoad(const std::string& file) {
  std::string text;
  // Called only after RunFile has failed. Loading and running the text again brings the Lua error
  // message to ShowGlobalScriptError. The stack returns to its entry height either way.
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
  if (GetSettingFlag("verbosedebug")) DebugTrace("Loading scene: %s\n", sceneName);
  // Recorded lines of the scene before are not needed any more; the main
  // scene's lines still being spoken end with it.
  AdventureChannels& channels = GetAdventureChannels();
  channels.PurgeVoiceCache();
  if (this == gMainScene) {
    channels.KillVox();
    channels.KillBGVox();
  }
  // Reset records the old scene as left and clears name_, so the new name is set only afterwards.
  Reset();
  name_ = sceneName;
  // A scene missing from the scene list lives in quest/. A listed scene takes its own folder with
  // a slash appended, so folder "quest/ch1" gives the script quest/ch1/<name>.lua.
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
  strings_ = MakeSceneStrings(folder_, name_);
  // A scene entered by name is no side trip: there is nothing to return to.
  GetAdventureGameState().SetValue("canreturnfromscene", 0);
  RecordSceneEntered();
  world_ = std::make_shared<TSprite>();
  screen_ = std::make_shared<TSprite>();
  overHud_ = std::make_shared<TSprite>();
  // The HUD's pieces come first among the atlases: every scene can show
  // them by name.
  LoadAtlas(kHudAtlas);

  // Each load gets a new script state. The bindings and the hook are installed before any script
  // runs.
  script_ = std::make_unique<TScript>();
  L_ = script_->GetState();
  RegisterGameBindings(L_);
  if (gSceneStateHook) gSceneStateHook(L_);
  if (!script_->RunFile("quest/shared.lua")) {
    DebugTrace("SHARED.LUA failed\n");
    DiagnosticLoad("quest/shared.lua");
    // A failed script leaves the scene named and its layers made but without actors, and the
    // caller gets false.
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
    // The stack is emptied on this exit, as it is at the end of a successful load.
    lua_settop(L_, 0);
    return false;
  }
  bounds_ = TRect{};
  boundsSet_ = false;
  screenSize_ = {800, 600};

  // Atlases, background images, ground.
  lua_pushstring(L_, "atlas");
  lua_gettable(L_, spec);
  // atlas is either one file or a list of files. A list ends at its first entry that is not a
  // string.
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
    // Actors spawn in list order up to the first entry that is not a table. The first one that
    // spawns becomes the main actor the camera follows.
    for (int i = 1;; ++i) {
      lua_rawgeti(L_, list, i);
      if (!lua_istable(L_, -1)) {
        lua_pop(L_, 1);
        break;
      }
      int top = lua_gettop(L_);
      tGirl* actor = SpawnActor(L_, top, {0, 0});
      if (actor && !mainActor_) mainActor_ = actor;
      // SpawnActor leaves the actor table on the stack. Setting the top back drops that table
      // together with the spec.
      lua_settop(L_, top - 1);
    }
  }
  lua_settop(L_, 0);
  return true;
}

// Returns true when the atlas did not load and false when it was added. Atlases keep their load
// order, with the HUD atlas first.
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
  // A relative index is made absolute before anything more is pushed. With five values on the
  // stack, spec -1 becomes 5.
  if (spec < 0) spec = lua_gettop(L) + 1 + spec;
  if (lua_gettop(L) < 1 || !lua_istable(L, spec)) {
    TraceAssert("luaSpec.gettop() >= 1");
    TraceAssert("luaSpec.istable()");
    return nullptr;
  }
  // The actor joins actors_ before its graphics or procedure load, so it stays in the scene
  // whatever fails below.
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
  // An unnamed actor is reported but still spawned. The number shown is its place in the list.
  if (actor->name.empty())
    ShowGlobalScriptError("Spawn", "No name provided for actor #" + std::to_string(actors_.size()));
  loadAnims(spec);
  // An image given inside gfx overrides the top-level one. Anims from both places are loaded, the
  // top level first.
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
  // hotspot is either a point table or the name of a vertex in the actor's zone. A name that is
  // not found leaves the hotspot unchanged.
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
  // A duplicate name is reported and then takes over the name in the scene table. Both actors stay
  // in actors_.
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
  // Each listed key is copied from the spec onto the actor table as it is, nil values included.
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
  // A function under command starts the actor's procedure.
  if (lua_isfunction(L, -1)) actor->StartProcedure(L, lua_gettop(L));
  lua_pop(L, 1);
  // The actor table stays on the stack for the caller.
  return actor;
}

int tScene::LuaSpawn(lua_State* L) {
  // Called as a method: argument 1 is the scene, argument 2 the spec. On success, the actor table
  // that SpawnActor left on top is the single value returned.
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

// Orders actors by depthValue, largest first. The sort is stable, so equal depths keep spawn
// order. It runs only after a spawn has marked the order dirty.
void tScene::SortActors() {
  if (!orderDirty_) return;
  orderDirty_ = false;
  std::stable_sort(actors_.begin(), actors_.end(), [](const std::unique_ptr<tGirl>& a, const std::unique_ptr<tGirl>& b) {
    return a->depthValue > b->depthValue;
  });
}

tGirl* tScene::HitTest(TVec2 screen) const {
  // Screen plus camera gives the world point. Fixed-screen actors are tried first against the
  // screen point, then the others against the world point, each pass in list order, and the first
  // zone hit wins.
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

bool tScene::IsBGConversationAborted() {
  if (bgAborted_) DebugTrace("NOTICE that tScene::IsBGConversationAborted() returns true\n");
  return bgAborted_;
}

int tScene::LuaGrabString(lua_State* L) { return strings_ ? GrabString(L, *strings_) : 0; }

int tScene::LuaGrabFormattedString(lua_State* L) { return strings_ ? GrabFormattedString(L, *strings_) : 0; }

int tScene::LuaGrabSpeechLine(lua_State* L) { return strings_ ? GrabSpeechLine(L, *strings_) : 0; }

void tScene::AbortBGConversation(bool aborted) {
  DebugTrace("tScene::AbortBGConversation(%d)\n", aborted ? 1 : 0);
  bgAborted_ = aborted;
}

// An empty result keeps the current cursor. In dialog mode the plain pointer shows even over
// actors. With an item in use, an actor's own pointCursor wins over the item cursor. In a
// cutscene, or while no actor follows clicks, the item cursor or cursor_inactive shows.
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
  // Scale is linear in y between the two room lines, then clamped to the two scales. With lines at
  // 100 and 500 and scales 0.5 and 1, y 300 gives 0.75, and y 600 gives 1.125, clamped to 1.
  if (roomY0_ == roomY1_) {
    // Equal lines cannot divide, so the midpoint of the two scales is used.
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
  // Non-finite values become 0 and the rest are clamped to plus or minus ten million, so the cast
  // to int stays in range.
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
  // Keeps the camera's top-left inside bounds_. With bounds 0 to 1600 wide and an 800-pixel
  // screen, x 1000 becomes 800. A room narrower than the screen pins x to 0.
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
  // A missing or nil argument stops the follow. A table must be an actor object, and any other
  // kind is only logged.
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
  // The over-HUD depth wins over the fixed-screen flag.
  if (depthMode == kDepthOverHud) return overHud_.get();
  if (actorFlags & AFLAG_FIXED_SCREEN) return screen_.get();
  return world_.get();
}

void tScene::RemoveActor(size_t index) {
  tGirl* a = actors_[index].get();
  // The actor's name is removed from the scene table only if that name is registered there. A
  // missing entry is logged.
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
  if (pointed_ == a) {
    pointed_ = nullptr;
    tooltip_.reset();
  }
  if (mainActor_ == a) mainActor_ = nullptr;
  if (conversationActor_ == a) conversationActor_ = nullptr;
  // The unique_ptr is moved out before the erase, so the actor is destroyed only when this
  // function returns, after every pointer to it is cleared.
  std::unique_ptr<tGirl> gone = std::move(actors_[index]);
  actors_.erase(actors_.begin() + static_cast<long>(index));
}

void tScene::Update(uint32_t nowMs) {
  // A pending game over ends the step, and nothing else of the scene runs.
  if (ServeGameOver()) return;
  ServePopup();
  music_.Step();
  GetAdventureChannels().SetMusicScale(music_.current);
  // While a movie plays, scene requests and actors wait, but the music fade and the slide still
  // move.
  if (!GetAdventureGameScreen().MoviePlaying()) {
    ServeSceneRequests();
    // Actors in list order; one that expired is removed after its own
    // update.
    for (size_t i = 0; i < actors_.size();) {
      tGirl* a = actors_[i].get();
      if (!a->expired) a->Update(nowMs);
      // An actor that expired in its own update is removed at once. i does not advance, so the
      // next actor, now at i, is not skipped.
      if (a->expired) {
        RemoveActor(i);
        continue;
      }
      ++i;
    }
  }
  slide_.Update();
}

bool tScene::ServeGameOver() {
  if (!gameOver_) return false;
  gameOver_ = false;
  DebugTrace("GAME WAS OVER\n");
  GetAdventureGameState().EndGame();
  // The game screen's layer closes through its message, after this step.
  if (TWindowManager* m = TWindowManager::Get())
    if (TModalWindow* top = m->TopModal()) m->PostMessage(std::make_unique<TMessage>(kCloseWindow, top->Identifier()));
  return true;
}

// Quotes and backslashes get a backslash. Control bytes and 127 become a backslash with three
// decimal digits, so a newline becomes \010. Bytes 128 and up pass unchanged.
std::string ScriptStringLiteral(const std::string& text) {
  std::string out = "\"";
  for (unsigned char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += char(c);
    } else if (c < 32 || c == 127) {
      // Three decimal digits, so a digit after the escape stays a digit.
      char code[5];
      std::snprintf(code, sizeof code, "\\%03u", unsigned(c));
      out += code;
    } else {
      out += char(c);
    }
  }
  return out + "\"";
}

void tScene::ServePopup() {
  // Shows the popup recorded by DoPopup once, in the window script rather than in the scene's
  // state. A missing window script or a load error drops the popup.
  if (!popup_) return;
  popup_ = false;
  DebugTrace("DEFERRED POPUP (%s, %s, %s)\n", popupGraphic_, popupTitle_, popupBody_);
  // The texts go in as string literals: a quote or a bracket in them is
  // text, never script.
  std::string command = "DisplayDialog { 'scripts/popup.lua', popupgfx=" + ScriptStringLiteral(popupGraphic_) +
                        ", body=" + ScriptStringLiteral(popupBody_) + ", title=" + ScriptStringLiteral(popupTitle_) +
                        " };";
  TWindowManager* m = TWindowManager::Get();
  TWindowScript* script = m ? m->Script() : nullptr;
  if (!script) {
    DebugTrace("DEFERRED POPUP: no window script to run it\n");
    return;
  }
  lua_State* L = script->GetState();
  // The chunk is named "=popup" for error messages. On success it stays on the stack for the
  // TLuaFunction that wraps it.
  if (luaL_loadbuffer(L, command.data(), command.size(), "=popup") != 0) {
    DebugTrace("DEFERRED POPUP: %s\n", lua_isstring(L, -1) ? lua_tostring(L, -1) : "");
    lua_pop(L, 1);
    return;
  }
  auto function = std::make_unique<TLuaFunction>(L);
  script->DeliverToScript(nullptr, std::move(function));
}

void tScene::ServeSceneRequests() {
  if (!subRequest_.empty()) {
    std::string name = std::move(subRequest_);
    // A moved-from string has no fixed value, so it is cleared, and the request is served once.
    subRequest_.clear();
    tScene* sub = gSubScene;
    if (!sub) {
      // A new sub-scene always hangs under the main scene when one exists, and starts with the
      // requesting scene's say spec. An open sub-scene is reloaded in place instead.
      tScene* owner = gMainScene ? gMainScene : this;
      owner->sub_ = std::make_unique<tScene>();
      sub = owner->sub_.get();
      gSubScene = sub;
      gSubOwner = owner;
      sub->CopySaySpec(saySpec_);
    }
    sub->LoadSceneByName(name);
  }
  if (!chainRequest_.empty()) {
    std::string name = std::move(chainRequest_);
    chainRequest_.clear();
    AdventureGameState& game = GetAdventureGameState();
    // A chain replaces this scene. The game state records the new scene and saves before the
    // reload.
    game.SetScene(name, true);
    game.SaveCurrent();
    LoadSceneByName(name);
  }
}

void tScene::StepScenes(tScene& main, uint32_t nowMs) {
  // Only the top scene updates, so the main scene stands still while a sub-scene is open.
  tScene* top = gSubScene ? gSubScene : &main;
  top->Update(nowMs);
  // The update may have opened a sub-scene: that is the top scene now.
  top = gSubScene ? gSubScene : &main;
  // When a refresh is pending, the pointer is replayed at its last position so the pointed actor
  // and tooltip fit the new state.
  if (TakePointingRefresh()) top->OnMouseMove(top->cursor_);
  top->UpdateCursor();
  // The close comes last, after the sub-scene has finished its step and set its cursor.
  if (gSubScene && gSubScene->closeRequested_) CloseSubScene();
}

bool tScene::HasActor(const tGirl* actor) const {
  return std::any_of(actors_.begin(), actors_.end(), [actor](const auto& p) { return p.get() == actor; });
}

void tScene::OnMouseMove(TVec2 screen) {
  cursor_ = screen;
  // An open choice window takes hover and hides the tooltip. A scene under an open sub-scene, or
  // any scene while a movie plays, leaves pointing as it is.
  if (choice_) {
    choice_->Hover(screen);
    tooltip_.reset();
    return;
  }
  if ((gSubScene && gSubScene != this) || GetAdventureGameScreen().MoviePlaying()) return;
  SortActors();
  tGirl* now = HitTest(screen);
  if (now != pointed_) {
    // The previous actor hears first that it is no longer pointed at.
    tGirl* before = pointed_;
    pointed_ = now;
    tooltip_.reset();
    // The callbacks may remove actors or change pointed_. Each is called only if its actor is
    // still listed, and the new one only if it is still pointed at.
    if (before && HasActor(before)) before->PointedAt(false);
    if (now && HasActor(now) && pointed_ == now) {
      ShowTooltipFor(now);
      now->PointedAt(true);
    }
  }
  if (tooltip_) {
    const GameWideValues& g = GetGameWideValues();
    // The tooltip follows the pointer, kept within the text bounds with the game-wide margins.
    tooltip_->Place(screen, textBounds_, g.toolTipMarginX, g.toolTipMarginY);
  }
}

void tScene::ShowTooltipFor(tGirl* actor) {
  // A tooltip shows only for an actor whose table holds a string point_at_name. That name is a key
  // into the scene's strings, or the platform's strings before the scene has its own.
  if (!L_) return;
  int top = lua_gettop(L_);
  actor->PushLuaObject(L_);
  int table = lua_gettop(L_);
  if (!lua_istable(L_, table)) {
    lua_settop(L_, top);
    return;
  }
  auto field = [&](const char* key) {
    lua_pushstring(L_, key);
    lua_rawget(L_, table);
    return lua_gettop(L_);
  };
  int nameAt = field("point_at_name");
  // Only a true string counts here, so a number stored under the key gives no tooltip.
  std::string key = lua_type(L_, nameAt) == LUA_TSTRING ? lua_tostring(L_, nameAt) : "";
  if (key.empty()) {
    lua_settop(L_, top);
    return;
  }
  std::string text = key;
  // The scene's own strings; the game's before the scene has its table.
  const TStringTable* strings = strings_.get();
  TPlatform* platform = TPlatform::Get();
  if (!strings && platform) strings = platform->GetStringTable();
  if (strings) text = LookupLocalizedText(*strings, key);
  TColor color = saySpec_.color;
  int colorAt = field("point_at_color");
  // Colour tables on the actor override the say spec's colours for this tooltip only.
  if (lua_istable(L_, colorAt)) color = ReadColorTable(L_, colorAt, 1.0f);
  TColor outline = saySpec_.outlineColor;
  int outlineAt = field("point_at_color_outline");
  if (lua_istable(L_, outlineAt)) outline = ReadColorTable(L_, outlineAt, 1.0f);
  lua_settop(L_, top);
  if (saySpec_.outlineSize > 0) text = OutlinePrefix(SafeColor(outline), saySpec_.outlineSize) + text;
  tooltip_ = std::make_unique<tSceneTooltip>(text, saySpec_.font, saySpec_.lineHeight, color);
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
  // The click is stored in screen and world form first, so scripts can read it even when a choice
  // window takes the click.
  mouseDown_ = true;
  clickScreen_ = screen;
  clickWorld_ = {screen.x + camera_.x, screen.y + camera_.y};
  if (choice_) {
    ChoiceClick(screen);
    return;
  }
  if (gSubScene && gSubScene != this) return;
  // Only clicks that reach the actors are counted.
  CountMetric("TotalClicks");
  SortActors();
  TVec2 world = clickWorld_;
  ForEachActor([&](tGirl* a) { a->OnSceneClick(screen, world); });
}

void tScene::ChoiceClick(TVec2 screen) {
  std::string choice = choice_->LinkAt(screen);
  // A click off every link does nothing and leaves the window open.
  if (choice.empty()) return;
  CountMetric("ChoicesMade");
  RecordPlayEvent("ClickedChoice", choice, "");
  // The chosen link goes to the game string conv, and the conversation actor is signalled after
  // the window closes.
  GetAdventureGameState().SetString("conv", choice);
  CloseChoiceWindow();
  choiceMade_ = true;
  if (conversationActor_) conversationActor_->Signal();
}

void tScene::OnMouseUp(TVec2 screen) {
  mouseDown_ = false;
  clickScreen_ = screen;
  clickWorld_ = {screen.x + camera_.x, screen.y + camera_.y};
  if (choice_ || (gSubScene && gSubScene != this)) return;
  SortActors();
  ForEachActor([&](tGirl* a) { a->OnSceneRelease(screen); });
}

void tScene::SetConversation(bool on, tGirl* actor) {
  conversation_ = on;
  // Turning conversation off always forgets the actor, even if one is passed.
  conversationActor_ = on ? actor : nullptr;
  // Talking actors leave (or take up again) their talk animation.
  for (const auto& a : actors_) a->ChooseAnimation();
}

int tScene::LuaConversationMode(lua_State* L) {
  // Argument 2 decides. An actor table turns conversation on with that actor (off if it is no
  // actor object), a number turns it on when nonzero, and anything else goes by Lua truth, so nil
  // turns it off.
  if (lua_istable(L, 2)) {
    auto* actor = static_cast<tGirl*>(GetObjectArg(L, 2, &tGirl::kClassRecord));
    SetConversation(actor != nullptr, actor);
  } else if (lua_isnumber(L, 2)) {
    SetConversation(lua_tonumber(L, 2) != 0, nullptr);
  } else {
    SetConversation(lua_toboolean(L, 2) != 0, nullptr);
  }
  return 0;
}

void tScene::ShowChoices(const std::string& text) {
  // Each call replaces any open window. The new one is hovered at the last pointer position at
  // once.
  choice_ = std::make_unique<tChoiceWindow>(saySpec_, text);
  choiceMade_ = false;
  tooltip_.reset();
  choice_->Hover(cursor_);
}

void tScene::CloseChoiceWindow() { choice_.reset(); }

void tScene::SetFadeSpeed(float speed) { fade_.speed = std::isfinite(speed) ? speed : 0.0f; }

namespace {

// Keeps volumes in 0..1, and NaN or infinity become 0.
float Volume(float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; }

}  // namespace

void tScene::SetMusicVolumeSpeed(float v) { music_.speed = std::isfinite(v) ? std::max(v, 0.0f) : 0.0f; }
void tScene::SetMusicVolumeCurrent(float v) { music_.current = Volume(v); }
void tScene::SetMusicVolumeTarget(float v) { music_.target = Volume(v); }

void tScene::SetTextBoundsXY(int32_t x, int32_t y) {
  // x and y are margins on both sides. On the 800 x 600 screen, 10, 10 gives 10, 10, 790, 590.
  textBounds_ = {x, y, int32_t(screenSize_.x) - x, int32_t(screenSize_.y) - y};
}

void tScene::SetTextBoundsLTRB(int32_t l, int32_t t, int32_t r, int32_t b) {
  // r and b count inward from the right and bottom edges. On 800 x 600, 10, 20, 30, 40 gives 10,
  // 20, 770, 560.
  textBounds_ = {l, t, int32_t(screenSize_.x) - r, int32_t(screenSize_.y) - b};
}

void tScene::SetSceneSaySpec(TSaySpecArg arg) {
  // SetSaySpec starts from DefaultSaySpec, while ModifySaySpec changes only what the table gives.
  saySpec_ = DefaultSaySpec();
  ReadSaySpec(arg.L, arg.index, saySpec_);
}

void tScene::ModifySceneSaySpec(TSaySpecArg arg) { ReadSaySpec(arg.L, arg.index, saySpec_); }

void tScene::ReturnFromScene() {
  // Inside a sub-scene, the return closes it at the end of the step. Otherwise the scene chains to
  // the scene named by the game string returnfromscene.
  if (gSubScene) {
    gSubScene->closeRequested_ = true;
    return;
  }
  ChainTo(GetAdventureGameState().GetString("returnfromscene"));
}

void tScene::DoPopup(std::string graphic, std::string title, std::string body) {
  // Only recorded here. ServePopup shows it at the next update that is not ended by game over.
  popup_ = true;
  popupGraphic_ = std::move(graphic);
  popupTitle_ = std::move(title);
  popupBody_ = std::move(body);
}

void tScene::PauseGame() { GetAdventureGameScreen().PauseGame(); }
void tScene::QuitGame() { GetAdventureGameScreen().QuitGame(); }
void tScene::QuitToLastMenu() { GetAdventureGameScreen().QuitToLastMenu(); }
void tScene::DisplayFlash(std::string movie) { GetAdventureGameScreen().DisplayFlash(movie); }

void tScene::AdjustBGVoxAlpha(float alpha) { DebugTrace("AdjustBGVoxAlpha(%f)\n", alpha); }

// Zones belong to actors; the scene keeps no named zones of its own, so
// there is never one to remove.
void tScene::ZapZone(std::string zone) { DebugTrace("ZapZone(%s): the scene has no zone of that name\n", zone); }

// Items reach the strip through the bag itself; the scene only notes the
// request.
void tScene::DoInvAdd(std::string item, int32_t bag) { DebugTrace("DoInvAdd(%s, %d)\n", item, bag); }

void tScene::OnKey(int code) {
  // Calls the script's global on_key with the key code, if that global is a function. Errors are
  // shown and the stack returns to its entry height.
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
  // Points are taken in pairs, each pair one line. The blend mode is restored after drawing.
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
    // Keeps the main actor at least margin_ from each screen edge. With margin 140, screen width
    // 800, camera 0 and the actor at x 900, the camera moves to 240, putting the actor at 660.
    TVec2 p{mainActor_->pos.x - camera_.x, mainActor_->pos.y - camera_.y};
    TVec2 c = camera_;
    if (p.x < margin_.x) c.x = mainActor_->pos.x - margin_.x;
    if (p.x > screenSize_.x - margin_.x) c.x = mainActor_->pos.x + margin_.x - screenSize_.x;
    if (p.y < margin_.y) c.y = mainActor_->pos.y - margin_.y;
    if (p.y > screenSize_.y - margin_.y) c.y = mainActor_->pos.y + margin_.y - screenSize_.y;
    SetCameraPosition(c);
  }
  // Sprites are placed before the layers draw, so this frame shows the current positions.
  for (const auto& a : actors_) a->PlaceSprites();
  origin_ = origin;
  // Both layers go through the draw-environment slide.
  world_->Draw(slide_.LayerParams(origin, {-camera_.x, -camera_.y}));
  screen_->Draw(slide_.LayerParams(origin, {0, 0}));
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
  // The fade moves once per drawn frame while the game runs.
  if (!GetAdventureGameScreen().IsPaused()) fade_.Step();
  // A fade under the HUD fills here. An over-HUD fade waits for DrawOverHud.
  if (!fade_.overHud) fade_.Fill(FadeRect(origin));
  for (const auto& a : actors_) a->UpdateZoneTransform();
  const GameWideValues& g = GetGameWideValues();
  // The tooltip draws only while some actor follows clicks.
  if (tooltip_ && AnyFollowingClicks()) tooltip_->Draw(origin, g.toolTipFill, g.toolTipEdge);
  if (conversation_) {
    // The conversation overlay: the say box in the tooltip colours.
    tSceneFade overlay;
    overlay.color = g.toolTipFill;
    const TRect& b = saySpec_.box;
    overlay.Fill({b.left + int32_t(origin.x), b.top + int32_t(origin.y), b.right + int32_t(origin.x),
                  b.bottom + int32_t(origin.y)});
  }
  if (choice_) choice_->Draw(origin);
}

TRect tScene::FadeRect(TVec2 origin) const {
  auto px = [](float v) { return static_cast<int32_t>(std::isfinite(v) ? std::clamp(v, -1.0e7f, 1.0e7f) : 0.0f); };
  return {px(origin.x), px(origin.y), px(origin.x + screenSize_.x), px(origin.y + screenSize_.y)};
}

void tScene::DrawOverHud(TVec2 origin) {
  // Drawn after the HUD: the over-HUD layer, its actors' effects, then an over-HUD fade.
  if (!overHud_) return;
  overHud_->Draw(TDrawParams(origin.x, origin.y, 1.0f));
  for (const auto& a : actors_)
    if (a->depthMode == kDepthOverHud) a->DrawParty(origin);
  DrawFadeOverHud(origin);
}

void tScene::DrawFadeOverHud(TVec2 origin) {
  if (fade_.overHud) fade_.Fill(FadeRect(origin));
}

void tScene::DrawMeshOverlay() {
  std::vector<TVec2> lines;
  // Mesh points are world points, and shift turns them into screen pixels through the draw origin
  // and the camera.
  TVec2 shift{origin_.x - camera_.x, origin_.y - camera_.y};
  const auto& verts = ground_.Vertices();
  for (const tMeshTri& t : ground_.Triangles()) {
    // Disabled triangles are skipped. The outer edges follow in a second colour.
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
  // The last path found by the mesh, drawn segment by segment.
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
    // A fixed halo is placed by the camera alone, not by the actor's position.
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
    // Actors with no walkto point in their zone get no cross. Each cross is two diagonals 10
    // pixels across.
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

// The script names of the scene's methods. Several of them point at wrappers that read their own
// Lua arguments.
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
  RegisterObjectMethod(L, "AdjustBGVoxAlpha", &tScene::AdjustBGVoxAlpha);
  RegisterObjectMethod(L, "IsDrawEnvSlideDone", &tScene::IsDrawEnvSlideDone);
  RegisterObjectMethod(L, "SetDrawEnvSlideSpeed", &tScene::SetDrawEnvSlideSpeed);
  RegisterObjectMethod(L, "SetDrawEnvSlidePos", &tScene::SetDrawEnvSlidePos);
  RegisterObjectMethod(L, "SetMusicVolumeSpeed", &tScene::SetMusicVolumeSpeed);
  RegisterObjectMethod(L, "SetMusicVolumeCurrent", &tScene::SetMusicVolumeCurrent);
  RegisterObjectMethod(L, "SetMusicVolumeTarget", &tScene::SetMusicVolumeTarget);
  RegisterObjectMethod(L, "IsMusicVolumeFadeDone", &tScene::IsMusicVolumeFadeDone);
  RegisterObjectMethod(L, "SetFadeOverHud", &tScene::SetFadeOverHud);
  RegisterObjectMethod(L, "SetFadeSpeed", &tScene::SetFadeSpeed);
  RegisterObjectMethod(L, "SetFadeColor", &tScene::SetFadeColor);
  RegisterObjectMethod(L, "SetFadeTarget", &tScene::SetFadeTarget);
  RegisterObjectMethod(L, "IsFadeDone", &tScene::IsFadeDone);
  RegisterObjectMethod(L, "SetTextBounds", &tScene::SetTextBounds);
  RegisterObjectMethod(L, "SetTextBoundsXY", &tScene::SetTextBoundsXY);
  RegisterObjectMethod(L, "SetTextBoundsLTRB", &tScene::SetTextBoundsLTRB);
  RegisterObjectMethod(L, "SetSaySpec", &tScene::SetSceneSaySpec);
  RegisterObjectMethod(L, "ModifySaySpec", &tScene::ModifySceneSaySpec);
  RegisterObjectMethod(L, "ZapZone", &tScene::ZapZone);
  RegisterObjectMethod(L, "ChainTo", &tScene::ChainTo);
  RegisterObjectMethod(L, "ChainToSubScene", &tScene::ChainToSubScene);
  RegisterObjectMethod(L, "GameOver", &tScene::GameOver);
  RegisterObjectMethod(L, "PauseGame", &tScene::PauseGame);
  RegisterObjectMethod(L, "QuitGame", &tScene::QuitGame);
  RegisterObjectMethod(L, "QuitToLastMenu", &tScene::QuitToLastMenu);
  RegisterObjectMethod(L, "ReturnFromScene", &tScene::ReturnFromScene);
  RegisterObjectMethod(L, "DoPopup", &tScene::DoPopup);
  RegisterObjectMethod(L, "DoInvAdd", &tScene::DoInvAdd);
  RegisterObjectMethod(L, "DisplayFlash", &tScene::DisplayFlash);
  RegisterObjectMethod(L, "ConversationMode", &tScene::LuaConversationMode);
  RegisterObjectMethod(L, "grabspeechline", &tScene::LuaGrabSpeechLine);
  RegisterObjectMethod(L, "grabstring", &tScene::LuaGrabString);
  RegisterObjectMethod(L, "grabformattedstring", &tScene::LuaGrabFormattedString);
}

}  // namespace

// Named "tScene", with its methods registered by RegisterSceneMethods, based on baseObj's record.
const ClassRecord tScene::kClassRecord = {"tScene", nullptr, &RegisterSceneMethods, &baseObj::kClassRecord};

namespace {

// Gives the metrics the name of the current scene (the sub-scene while one is open), or null when
// there is no scene.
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
