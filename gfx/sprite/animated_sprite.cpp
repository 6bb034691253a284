/*
 * Ties a sprite to a Lua script host. The host's registry holds a light pointer back to the
 * sprite, so the static Lua bindings find their sprite through FromState, and the destructor
 * clears it so late calls find none. CreateHost loads the library, bindings, hook and the
 * animation's script; each Play then runs on a new coroutine task of that host. Stop and Die park
 * the running task and host in retired slots rather than freeing them, and the next stop or the
 * destructor releases them, task before host. Draw, hit tests and bounds first copy this sprite's
 * frame into the animated texture.
 */
#include "gfx/sprite/animated_sprite.h"

#include <cstdint>
#include <string>

#include "app/platform.h"
#include "app/platform_data.h"
#include "app/random.h"
#include "app/task_list.h"
#include "gfx/animated_texture.h"
#include "gfx/sprite/animation_library.h"
#include "gfx/sprite/sprite_script_task.h"
#include "script/binding.h"
#include "script/lang/lua.h"
#include "script/script_code.h"

namespace {

// Registry key (its address) under which a host state keeps its sprite.
const char kSpriteKey = 0;

// Set by SetTaskList. When null, Schedule falls back to the platform's global tasks and, without a
// platform, drops the link.
TTaskList* gTaskList = nullptr;

// Stores the sprite as light userdata under the key's address in the registry, or nil to unbind
// it; FromState reads it back with the same raw access.
void BindSprite(lua_State* L, TAnimatedSprite* sprite) {
  lua_pushlightuserdata(L, const_cast<char*>(&kSpriteKey));
  if (sprite)
    lua_pushlightuserdata(L, sprite);
  else
    lua_pushnil(L);
  lua_rawset(L, LUA_REGISTRYINDEX);
}

// Uses the platform's random source when there is a platform; otherwise it uses a function-local
// generator made on first use.
uint32_t NextPlatformRandom() {
  if (TPlatform* p = TPlatform::Get()) return p->Data()->random.Next();
  static TRandom fallback;
  return fallback.Next();
}

int32_t ToInt32(double v) { return ScriptNumberTo<int32_t>(v); }

// A missing or nil argument gives def; any other value is read with lua_tonumber, so a string that
// is not a number reads as 0.
int IntArg(lua_State* L, int index, int def) {
  return lua_gettop(L) >= index && !lua_isnil(L, index) ? ToInt32(lua_tonumber(L, index)) : def;
}

}  // namespace

// The address of a function-local static is distinct for each class, so comparing these ids tells
// classes apart.
TSpriteClassId TAnimatedSprite::ClassId() {
  static const char id = 0;
  return &id;
}

void TAnimatedSprite::SetTaskList(TTaskList* list) { gTaskList = list; }

TAnimatedSprite::TAnimatedSprite(int layer) : TSprite(layer) {}

TAnimatedSprite::~TAnimatedSprite() {
  // A coroutine of this sprite may still be running (it removed its own
  // sprite); its calls find no sprite from here on.
  if (host_) BindSprite(host_->GetState(), nullptr);
  // The retired host is unbound too, because its coroutine may also still be running when the
  // sprite goes.
  if (retiredHost_) BindSprite(retiredHost_->GetState(), nullptr);
  // Tasks are released before hosts, because a task is a coroutine of a host.
  if (task_) task_->Stop();
  task_.reset();
  retiredTask_.reset();
  host_.reset();
  retiredHost_.reset();
}

lua_State* TAnimatedSprite::ScriptState() const { return host_ ? host_->GetState() : nullptr; }

void TAnimatedSprite::SetDrawable(std::shared_ptr<TTexture> texture) {
  // The cast gives null for a texture that is not animated, which clears the animation.
  animation_ = std::dynamic_pointer_cast<TAnimatedTexture>(texture);
  TSprite::SetDrawable(std::move(texture));
}

void TAnimatedSprite::SetCurrentFrame(int n) {
  // For example, with 8 frames, n = 7 reaches the animation, while n = 8 is only stored in frame_
  // and SelectFrame ignores it.
  if (n < -1) return;
  frame_ = n;
  if (animation_ && n < animation_->FrameCount()) animation_->SetCurrentFrame(n);
}

void TAnimatedSprite::SelectFrame() {
  // Runs before each draw, hit test and bounds so the animation shows this sprite's frame at that
  // moment. An out-of-range frame_ leaves the animation's frame unchanged.
  if (animation_ && frame_ >= -1 && frame_ < animation_->FrameCount()) animation_->SetCurrentFrame(frame_);
}

void TAnimatedSprite::Draw(const TDrawParams& parentParams, int depth) {
  SelectFrame();
  TSprite::Draw(parentParams, depth);
}

bool TAnimatedSprite::HitTest(TVec2 point, const TDrawParams& parentParams, int alphaThreshold, int depth) {
  SelectFrame();
  return TSprite::HitTest(point, parentParams, alphaThreshold, depth);
}

// Without kDrawCenter, the registration point becomes the center, mirrored with the image. For
// example, a 40-wide frame with registration x 10 and kDrawMirrorX centers at x 30. The size used
// is the whole animation's width and height.
bool TAnimatedSprite::SelfBounds(const TDrawParams& combined, TRect& rect) {
  if (!animation_) return TSprite::SelfBounds(combined, rect);
  SelectFrame();
  int f = animation_->CurrentFrame();
  // With no valid current frame, the sprite has no bounds of its own, and GetBounds keeps only its
  // children's.
  if (f < 0 || f >= animation_->FrameCount()) return false;
  TDrawParams p = combined;
  if (!(p.flags & kDrawCenter)) {
    // The frame's registration point is placed at the position, mirrored
    // with the image.
    TVec2 reg = animation_->FrameRegistration(f);
    TRect frame = animation_->FrameRect(f);
    p.center = reg;
    if (p.flags & kDrawMirrorX) p.center.x = float(frame.Width()) - reg.x;
    if (p.flags & kDrawMirrorY) p.center.y = float(frame.Height()) - reg.y;
    p.flags |= kDrawCenter;
  }
  rect = QuadBounds(p, float(animation_->GetWidth()), float(animation_->GetHeight()));
  return true;
}

// The task list owns only a link, so list and sprite may end in either order. Without a list or a
// platform, the link is deleted and the task never runs.
void TAnimatedSprite::Schedule(const std::shared_ptr<TScript>& task, const std::shared_ptr<TScript>& host) {
  auto* link = new TScriptTaskLink(task, host);
  if (gTaskList) {
    gTaskList->Add(link);
  } else if (TPlatform* p = TPlatform::Get()) {
    p->AddGlobalTask(link);
  } else {
    delete link;
  }
}

void TAnimatedSprite::ReleaseRetired() {
  // A retired task is a coroutine of the retired host or of the current
  // one, so it goes first.
  retiredTask_.reset();
  retiredHost_.reset();
}

// The task is stopped so it is not resumed, then parked. Callers release the previous retired task
// first, so at most one is held.
void TAnimatedSprite::RetireTask() {
  if (!task_) return;
  task_->Stop();
  retiredTask_ = std::move(task_);
}

// The host is stopped and parked like the task; it is released only after the retired task.
void TAnimatedSprite::RetireHost() {
  if (!host_) return;
  host_->Stop();
  retiredHost_ = std::move(host_);
}

// The host keeps running, so the next Play reuses it.
void TAnimatedSprite::Stop() {
  ReleaseRetired();
  RetireTask();
}

void TAnimatedSprite::Die() {
  ReleaseRetired();
  RetireTask();
  RetireHost();
}

namespace {
// Null until SetAnimationStateHook installs one; CreateHost calls it on each new host.
AnimationStateHook gAnimationStateHook = nullptr;
}  // namespace

AnimationStateHook SetAnimationStateHook(AnimationStateHook hook) {
  AnimationStateHook previous = gAnimationStateHook;
  gAnimationStateHook = hook;
  return previous;
}

// An existing host is ended through Die first. The sprite binding, the library, the registered
// globals and the hook all come before the animation's script, so that script can use them while
// it loads.
void TAnimatedSprite::CreateHost() {
  if (host_) Die();
  host_ = std::make_shared<TScript>(clock_);
  Schedule(host_, nullptr);
  lua_State* L = host_->GetState();
  BindSprite(L, this);
  RunAnimationLibrary(L);
  RegisterRaw(L, "SetCurrentFrame", &LuaSetCurrentFrame);
  RegisterRaw(L, "WaitLuaNextFrame", &LuaWaitNextFrame);
  RegisterRaw(L, "Die", &LuaDie);
  RegisterRaw(L, "Pause", &LuaPause);
  RegisterRaw(L, "IsPlaying", &LuaIsPlaying);
  RegisterRaw(L, "Load", &LuaLoad);
  RegisterRaw(L, "GetScript", &LuaGetScript);
  RegisterRaw(L, "SetAlpha", &LuaSetAlpha);
  RegisterRaw(L, "SetLayer", &LuaSetLayer);
  RegisterRaw(L, "RemoveSprite", &LuaRemoveSprite);
  RegisterRaw(L, "Random", &LuaRandom);
  if (gAnimationStateHook) gAnimationStateHook(L);
  if (animation_) {
    const std::string& folder = animation_->Folder();
    // Module lookup tries the plain name, then scripts/, then the animation's folder. For example,
    // folder "anims/" adds "anims/?" and "anims/?.lua".
    host_->SetGlobal("LUA_PATH", "?;?.lua;scripts/?;scripts/?.lua;" + folder + "?;" + folder + "?.lua");
    // Keep the animation: its script may replace it while it runs.
    std::shared_ptr<TAnimatedTexture> animation = animation_;
    RunChunk(L, animation->Script(), "=" + animation->Animation().fileName);
  }
}

void TAnimatedSprite::Play(const std::string& functionName) {
  // The play may end this sprite (its script removes it from its parent):
  // keep it, its host and the new task alive until the call returns.
  std::shared_ptr<TSprite> self = weak_from_this().lock();
  // A host is made only when there is an animation; the animation's script may call Die while
  // loading, leaving host_ null.
  if (!host_) {
    if (!animation_) return;
    CreateHost();
    if (!host_) return;  // the animation's script ended the host at once
  }
  // The old play is retired before the new task exists, and speed returns to 1 on every Play.
  Stop();
  speed_ = 1.0f;
  std::shared_ptr<TScript> host = host_;
  auto task = std::make_shared<TSpriteScriptTask>(host->GetState(), clock_);
  task_ = task;
  Schedule(task, host);
  if (!functionName.empty()) task->Start(functionName);
}

// Resuming schedules the task 1 ms ahead. Depth falls by one per level, so −1 reaches every level
// and 0 only this sprite.
void TAnimatedSprite::Pause(bool paused, int depth) {
  if (task_) {
    if (paused)
      task_->Stop();
    else
      task_->Schedule(1, true, true, false);
  }
  if (depth == 0) return;
  for (const auto& child : Children())
    if (child->IsKindOf(ClassId())) static_cast<TAnimatedSprite*>(child.get())->Pause(paused, depth - 1);
}

// Depth works as in Pause: −1 searches the whole subtree, 0 only this sprite.
bool TAnimatedSprite::IsPlaying(int depth) const {
  if (task_ && task_->Alive()) return true;
  if (depth == 0) return false;
  for (const auto& child : Children())
    if (child->IsKindOf(ClassId()) && static_cast<const TAnimatedSprite*>(child.get())->IsPlaying(depth - 1))
      return true;
  return false;
}

// The host and the current task switch at once; a retired task keeps its old clock.
void TAnimatedSprite::SetClock(TClock* clock) {
  clock_ = clock;
  if (host_) host_->SetClock(clock);
  if (task_) task_->SetClock(clock);
}

// Gives null when the registry holds nil or anything but light userdata, for example after the
// destructor unbinds the state.
TAnimatedSprite* TAnimatedSprite::FromState(lua_State* L) {
  lua_pushlightuserdata(L, const_cast<char*>(&kSpriteKey));
  lua_rawget(L, LUA_REGISTRYINDEX);
  void* p = lua_islightuserdata(L, -1) ? lua_touserdata(L, -1) : nullptr;
  lua_pop(L, 1);
  return static_cast<TAnimatedSprite*>(p);
}

int TAnimatedSprite::LuaSetCurrentFrame(lua_State* L) {
  if (TAnimatedSprite* s = FromState(L)) s->SetCurrentFrame(IntArg(L, 1, 0));
  return 0;
}

// With a number, the current play is rescheduled that many ms ahead; with none or nil, it is
// stopped. Either way the stack is emptied and the coroutine yields with no values.
int TAnimatedSprite::LuaWaitNextFrame(lua_State* L) {
  TAnimatedSprite* s = FromState(L);
  // Only the sprite's current play is rescheduled: a retired one that
  // still runs to its next wait stays stopped.
  if (s && s->task_ && s->task_->GetState() == L) {
    if (lua_gettop(L) >= 1 && !lua_isnil(L, 1))
      s->task_->Schedule(ToInt32(lua_tonumber(L, 1)), true, true, false);
    else
      s->task_->Stop();
  }
  lua_settop(L, 0);
  return lua_yield(L, 0);
}

int TAnimatedSprite::LuaDie(lua_State* L) {
  if (TAnimatedSprite* s = FromState(L)) s->Die();
  return 0;
}

int TAnimatedSprite::LuaPause(lua_State* L) {
  // lua_toboolean makes a missing or nil first argument false, so Pause() resumes; depth defaults
  // to −1, which means every level.
  if (TAnimatedSprite* s = FromState(L)) s->Pause(lua_toboolean(L, 1) != 0, IntArg(L, 2, -1));
  return 0;
}

int TAnimatedSprite::LuaIsPlaying(lua_State* L) {
  TAnimatedSprite* s = FromState(L);
  lua_pushboolean(L, s && s->IsPlaying(IntArg(L, 1, -1)));
  return 1;
}

// The looked-up texture becomes the drawable even when none is found, which clears the animation;
// the boolean tells the script whether one was found.
int TAnimatedSprite::LuaLoad(lua_State* L) {
  TAnimatedSprite* s = FromState(L);
  if (!s) {
    lua_pushboolean(L, 0);
    return 1;
  }
  std::string name = binding::Arg<std::string>::Get(L, 1);
  std::string image = binding::Arg<std::string>::Get(L, 2);
  std::string mask = binding::Arg<std::string>::Get(L, 3);
  std::shared_ptr<TAnimatedTexture> t = TAnimatedTexture::Get(name, image, mask);
  s->SetDrawable(t);
  lua_pushboolean(L, t != nullptr);
  return 1;
}

// With no sprite or animation, the result is an empty string, so the library's run() still
// concatenates a valid chunk.
int TAnimatedSprite::LuaGetScript(lua_State* L) {
  TAnimatedSprite* s = FromState(L);
  if (s && s->animation_)
    lua_pushlstring(L, s->animation_->Script().data(), s->animation_->Script().size());
  else
    lua_pushstring(L, "");
  return 1;
}

int TAnimatedSprite::LuaSetAlpha(lua_State* L) {
  if (TAnimatedSprite* s = FromState(L)) s->SetAlpha(float(lua_tonumber(L, 1)));
  return 0;
}

int TAnimatedSprite::LuaSetLayer(lua_State* L) {
  if (TAnimatedSprite* s = FromState(L)) s->SetLayer(IntArg(L, 1, 0));
  return 0;
}

int TAnimatedSprite::LuaRemoveSprite(lua_State* L) {
  // The sprite may be destroyed by this call: nothing touches it after.
  if (TAnimatedSprite* s = FromState(L)) s->RemoveFromParent();
  return 0;
}

// For example, Random(3, 7) has range 4 and gives 3 to 6. Random(−2, 2) starts at 0xFFFFFFFE and
// wraps, giving −2 to 1 once the result is read back as signed.
int TAnimatedSprite::LuaRandom(lua_State* L) {
  // In unsigned 32-bit arithmetic; an empty range answers a.
  uint32_t a = uint32_t(ToInt32(lua_tonumber(L, 1)));
  uint32_t b = uint32_t(ToInt32(lua_tonumber(L, 2)));
  uint32_t range = b - a;
  uint32_t r = range == 0 ? a : a + NextPlatformRandom() % range;
  lua_pushnumber(L, lua_Number(int32_t(r)));
  return 1;
}
