#pragma once
// TFxSprite: a sprite that shows one particle effect. The effect gets two
// parameters, "dLocus" (the emitter point: the sprite's transformed locus
// offset, i.e. its screen position when the offset is 0) and "dUp" (the
// sprite's up direction, (0, −1) when unrotated), both taken from the
// sprite's combined transform each time it is drawn.
//
// Drawing order: children with negative layers, the sprite's own image,
// the particles (offset by the sprite's origin, (0, 0) by default, so
// particles stay where they were born when the sprite moves), then the
// other children.
//
// The effect advances on a task (TFxSpriteAnimTask) of a task list (the
// platform's global list unless set), or, for a sprite driven by its owner
// (a window), through Advance. The effect's state gets "gParent" (this
// sprite) and "CreateFx"{x =, y =, layer =, spec =}, which adds a child
// TFxSprite with another effect (relative to this effect's folder) at
// (x, y); such children are removed once their effect is done and empty.
#include <memory>
#include <string>

#include "app/task.h"
#include "gfx/particles/lua_particle_system.h"
#include "gfx/sprite/sprite.h"

class TTaskList;
class TClock;

class TFxSprite : public TSprite, public TParticleHost {
 public:
  static constexpr int kUpdatePeriodMs = 16;

  explicit TFxSprite(int layer = 0);
  ~TFxSprite() override;

  static TSpriteClassId ClassId();
  const char* GetClassName() const override { return "TFxSprite"; }
  bool IsKindOf(TSpriteClassId id) const override { return id == ClassId() || TSprite::IsKindOf(id); }

  // Resets the system when asked, adds "dLocus" and "dUp", loads the effect
  // and starts its task (unless driven by the owner). False when the
  // effect does not load.
  bool LoadFx(const std::string& file, bool reset = true);
  const std::string& FileName() const { return file_; }

  void Draw(const TDrawParams& parentParams, int depth = -1) override;

  // Advances the effect by `milliseconds`, and the children made by
  // "CreateFx" that have no task of their own; drops finished ones.
  void Advance(float milliseconds);
  // Puts the emitter where drawing under `parentParams` would put it.
  void PlaceEmitter(const TDrawParams& parentParams);

  // Where the effect's task runs (null list: the platform's global list).
  void SetTaskList(TTaskList* list, TClock* clock);
  // No task: the owner calls Advance.
  void SetDrivenByOwner(bool on) { drivenByOwner_ = on; }

  void SetOrigin(TVec2 origin) { origin_ = origin; }
  void SetLocusOffset(TVec2 offset) { locusOffset_ = offset; }
  TVec2 Locus() const { return {locus_->X(), locus_->Y()}; }
  TVec2 Up() const { return {up_->X(), up_->Y()}; }
  TLuaParticleSystem& System() { return system_; }
  // The effect said Done and has no live particles.
  bool IsFinished() const { return system_.IsDone() && system_.ParticleCount() == 0; }

  void CreateFx(lua_State* L, int tableIndex) override;

 private:
  void StartTask();

  TLuaParticleSystem system_;
  std::shared_ptr<TEmitterLocus> locus_;
  std::shared_ptr<TEmitterUp> up_;
  std::string file_;
  TVec2 origin_;
  TVec2 locusOffset_;
  TDrawParams lastParent_;  // the parent parameters of the last placement
  TTaskList* taskList_ = nullptr;
  TClock* clock_ = nullptr;
  bool drivenByOwner_ = false;
  bool madeByEffect_ = false;
  // The running task holds a weak reference: a new load or the sprite's
  // end makes the old task finish.
  std::shared_ptr<int> taskToken_;
};

// The task that advances a TFxSprite every 16 ms of its clock by the time
// elapsed since its last run.
class TFxSpriteAnimTask : public TAnimTask {
 public:
  TFxSpriteAnimTask(std::weak_ptr<TSprite> sprite, std::weak_ptr<int> token, TClock* clock);
  bool Animate() override;

 private:
  std::weak_ptr<TSprite> sprite_;
  std::weak_ptr<int> token_;
  int32_t last_;
};
