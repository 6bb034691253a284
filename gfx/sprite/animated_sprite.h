#pragma once
// TAnimatedSprite: a sprite that shows one frame of an animated texture and
// plays the animation's script. The first Play makes a script host (an
// interpreter state of the sprite's own, run as a task) holding the
// built-in animation library ("frames", "delay", "fadein" ...) and the
// animation's script; each Play then runs the named script function on a
// new coroutine task of that host, on the sprite's clock.
//
// Tasks run in a task list (SetTaskList; by default the platform's global
// task list). The list holds a small link task per script task, so a task
// list and a sprite may go away in either order. A play stopped from inside
// its own script (Die, a new Play, the sprite removed from its parent) is
// retired rather than destroyed: the coroutine that is running is never
// freed under itself.
#include <memory>
#include <string>

#include "gfx/sprite/sprite.h"

class TAnimatedTexture;
class TClock;
class TScript;
class TTaskList;
class TSpriteScriptTask;
struct lua_State;

// Runs on every new script host before the animation's script, so a higher
// layer can add its bindings (the game adds its game-object bindings).
// Installing returns the hook that was installed before.
using AnimationStateHook = void (*)(lua_State* L);
AnimationStateHook SetAnimationStateHook(AnimationStateHook hook);

class TAnimatedSprite : public TSprite {
 public:
  explicit TAnimatedSprite(int layer = 0);
  ~TAnimatedSprite() override;

  static TSpriteClassId ClassId();
  const char* GetClassName() const override { return "TAnimatedSprite"; }
  bool IsKindOf(TSpriteClassId id) const override { return id == ClassId() || TSprite::IsKindOf(id); }

  void Draw(const TDrawParams& parentParams, int depth = -1) override;
  bool HitTest(TVec2 point, const TDrawParams& parentParams, int alphaThreshold, int depth = -1) override;
  // An animated texture becomes the animation as well; any other texture
  // (or none) clears the animation.
  void SetDrawable(std::shared_ptr<TTexture> texture) override;
  void SetAnimation(std::shared_ptr<TTexture> texture) { SetDrawable(std::move(texture)); }
  const std::shared_ptr<TAnimatedTexture>& GetAnimation() const { return animation_; }

  // Accepted for n ≥ −1; copied into the animation when n < its frame count.
  void SetCurrentFrame(int n);
  int GetCurrentFrame() const { return frame_; }

  // Runs the script function `functionName` (nothing else when empty) on a
  // new play; the previous play stops. Without an animation and without a
  // script host, nothing happens.
  void Play(const std::string& functionName);
  // Stops the play (retired until the next stop or the sprite's end).
  void Stop();
  // Stops the play and the script host.
  void Die();
  // Unschedules (paused) or resumes 1 ms from now this sprite's play, then
  // the same for animated-sprite children while depth ≠ 0.
  void Pause(bool paused, int depth = -1);
  // True while this play's coroutine lives, or (depth ≠ 0) any animated
  // child's play does.
  bool IsPlaying(int depth = -1) const;
  // Time base of the plays; null is the platform time.
  void SetClock(TClock* clock);
  TClock* GetClock() const { return clock_; }
  float GetSpeed() const { return speed_; }
  void SetSpeed(float speed) { speed_ = speed; }

  // The script host's interpreter state, or null before the first Play.
  lua_State* ScriptState() const;

  // The task list plays run in; null (the default) uses the platform's
  // global task list.
  static void SetTaskList(TTaskList* list);

 protected:
  bool SelfBounds(const TDrawParams& combined, TRect& rect) override;

 private:
  void SelectFrame();
  void CreateHost();
  void RetireTask();
  void RetireHost();
  void ReleaseRetired();
  void Schedule(const std::shared_ptr<TScript>& task, const std::shared_ptr<TScript>& host);

  // Script globals bound to the sprite that owns the calling state.
  static int LuaSetCurrentFrame(lua_State* L);
  static int LuaWaitNextFrame(lua_State* L);
  static int LuaDie(lua_State* L);
  static int LuaPause(lua_State* L);
  static int LuaIsPlaying(lua_State* L);
  static int LuaLoad(lua_State* L);
  static int LuaGetScript(lua_State* L);
  static int LuaSetAlpha(lua_State* L);
  static int LuaSetLayer(lua_State* L);
  static int LuaRemoveSprite(lua_State* L);
  static int LuaRandom(lua_State* L);
  static TAnimatedSprite* FromState(lua_State* L);

  int frame_ = 0;
  std::shared_ptr<TAnimatedTexture> animation_;
  TClock* clock_ = nullptr;
  std::shared_ptr<TScript> host_;
  std::shared_ptr<TSpriteScriptTask> task_;
  std::shared_ptr<TSpriteScriptTask> retiredTask_;
  std::shared_ptr<TScript> retiredHost_;
  float speed_ = 1.0f;
};
