/*
 * Shows one Lua particle effect as a sprite and keeps its emitter tied to the sprite's transform.
 * LoadFx resets the system and registers the shared locus and up objects as parameters. It then
 * loads the script and, unless the owner drives it, schedules a TFxSpriteAnimTask. That task holds
 * only weak references to the sprite and to a token, and advances the effect by the clock time
 * elapsed between runs. Draw places the emitter from the combined transform, then draws in layered
 * order. The effect script calls CreateFx to add child sprites, and Advance removes them once they
 * are finished.
 */
#include "gfx/particles/fx_sprite.h"

#include "app/log.h"
#include "app/platform.h"
#include "app/settings.h"
#include "app/task_list.h"
#include "gfx/renderer.h"
#include "script/lang/lua.h"

// The address of this function-local static is unique in the program, and it serves as the class
// identity that IsKindOf compares against.
TSpriteClassId TFxSprite::ClassId() {
  static const char id = 0;
  return &id;
}

TFxSprite::TFxSprite(int layer)
    : TSprite(layer), locus_(std::make_shared<TEmitterLocus>()), up_(std::make_shared<TEmitterUp>()) {
  // Lets the system's CreateFx reach this sprite. The destructor clears it, so the system cannot
  // call back into a destroyed sprite.
  system_.SetHost(this);
}

TFxSprite::~TFxSprite() { system_.SetHost(nullptr); }

bool TFxSprite::LoadFx(const std::string& file, bool reset) {
  if (reset) system_.Reset();
  // These follow the reset because Reset clears the system's parameters.
  system_.AddParameter("dLocus", locus_);
  system_.AddParameter("dUp", up_);
  if (lua_State* L = system_.GetState()) {
    // The pointer is cast to TSprite first because TFxSprite has two bases, and TSprite's
    // subobject address is the one stored in "gParent".
    lua_pushlightuserdata(L, static_cast<TSprite*>(this));
    lua_setglobal(L, "gParent");
  }
  file_ = file;
  if (!system_.Load(file)) return false;
  // A sprite driven by its owner gets no task; its owner calls Advance instead.
  if (!drivenByOwner_) StartTask();
  return true;
}

void TFxSprite::SetTaskList(TTaskList* list, TClock* clock) {
  taskList_ = list;
  clock_ = clock;
}

void TFxSprite::StartTask() {
  // Replacing the token frees the previous one when nothing else holds it. The previous task then
  // finds its weak token expired and stops.
  taskToken_ = std::make_shared<int>(0);
  auto* task = new TFxSpriteAnimTask(weak_from_this(), taskToken_, clock_);
  task->Schedule(kUpdatePeriodMs, true, true, false);
  if (taskList_) {
    taskList_->Add(task);
  } else if (TPlatform* p = TPlatform::Get()) {
    p->AddGlobalTask(task);
  } else {
    // The task is deleted right away, and the effect does not advance until Advance is called.
    delete task;
    Log("TFxSprite: no task list to run %s on", file_.c_str());
  }
}

void TFxSprite::PlaceEmitter(const TDrawParams& parentParams) {
  // Stored so that CreateFx can place a child's emitter before that child is first drawn.
  lastParent_ = parentParams;
  TDrawParams p = Combine(parentParams);
  TVec2 at = p.matrix.Apply(locusOffset_);
  locus_->Set(at.x, at.y);
  // The second matrix row, with y negated, is the up direction. An identity matrix gives (0, −1).
  up_->Set(p.matrix.m[1][0], -p.matrix.m[1][1]);
}

void TFxSprite::Advance(float milliseconds) {
  // Keeps this sprite alive should the effect remove it from its parent.
  std::shared_ptr<TSprite> self = weak_from_this().lock();
  system_.Update(milliseconds);
  // The effect may add children while they are walked: walk a copy.
  std::vector<std::shared_ptr<TSprite>> children(Children().begin(), Children().end());
  for (const auto& child : children) {
    // Only TFxSprite children are considered, and of those only ones made by CreateFx.
    if (!child->IsKindOf(ClassId())) continue;
    auto* fx = static_cast<TFxSprite*>(child.get());
    if (!fx->madeByEffect_) continue;
    // Children that have their own task are advanced by it; only owner-driven ones are advanced
    // here.
    if (fx->drivenByOwner_) fx->Advance(milliseconds);
    // Removing the child is safe during the walk because `children` still holds a reference to it.
    if (fx->IsFinished()) RemoveChild(fx);
  }
}

void TFxSprite::Draw(const TDrawParams& parentParams, int depth) {
  if (!IsVisible()) return;
  TRenderer& r = TRenderer::Get();
  bool opened = false;
  // 2D mode is opened here only when it is not already open, and only the mode opened here is
  // closed.
  if (!r.In2d()) {
    if (!r.Begin2d()) return;
    opened = true;
  }
  // The emitter follows the latest transform before the particles are drawn.
  PlaceEmitter(parentParams);
  TDrawParams p = Combine(parentParams);
  if (depth != 0) DrawChildren(p, depth, true);
  DrawSelf(p);
  system_.Draw(origin_);
  if (depth != 0) DrawChildren(p, depth, false);
  if (opened) r.End2d();
}

void TFxSprite::CreateFx(lua_State* L, int t) {
  // Reads table[key] as a number, falling back to `def` when the value is missing or not a number.
  auto number = [L, t](const char* key, double def) {
    lua_pushstring(L, key);
    lua_gettable(L, t);
    double v = lua_isnumber(L, -1) ? lua_tonumber(L, -1) : def;
    lua_pop(L, 1);
    return v;
  };
  lua_pushstring(L, "spec");
  lua_gettable(L, t);
  std::string spec = lua_isstring(L, -1) ? lua_tostring(L, -1) : "";
  lua_pop(L, 1);
  if (spec.empty()) {
    Log("CreateFx: no effect named (\"spec\")");
    return;
  }
  double layer = number("layer", 0);
  if (GetSettingFlag("verbosedebug"))
    Log("CreateFx: '%s' at (%g, %g)", spec.c_str(), number("x", 0), number("y", 0));
  // The layer is range-checked before the int conversion. Values beyond ±1e9 and NaN, which fails
  // both comparisons, become layer 0.
  auto child = std::make_shared<TFxSprite>(layer > -1e9 && layer < 1e9 ? int(layer) : 0);
  child->SetPosition(float(number("x", 0)), float(number("y", 0)));
  child->madeByEffect_ = true;
  // The child inherits the task list, clock and driving mode, so it advances the same way its
  // parent does.
  child->taskList_ = taskList_;
  child->clock_ = clock_;
  child->drivenByOwner_ = drivenByOwner_;
  AddChild(child);
  // The child's emitter starts where it will be drawn.
  child->PlaceEmitter(Combine(lastParent_));
  // The path is relative to the parent effect's folder. LoadFx resets the child's system by
  // default.
  child->LoadFx(system_.Folder() + spec);
}

TFxSpriteAnimTask::TFxSpriteAnimTask(std::weak_ptr<TSprite> sprite, std::weak_ptr<int> token, TClock* clock)
    : TAnimTask(clock), sprite_(std::move(sprite)), token_(std::move(token)) {
  // Starts the elapsed-time count at construction, so the first run advances by the time since
  // scheduling.
  last_ = Now();
}

bool TFxSpriteAnimTask::Animate() {
  std::shared_ptr<TSprite> sprite = sprite_.lock();
  // The task stops once the sprite is gone or a newer load or the sprite's end has released the
  // token.
  if (!sprite || token_.expired()) {
    Stop();
    return false;
  }
  int32_t now = Now();
  int32_t elapsed = now - last_;
  last_ = now;
  static_cast<TFxSprite*>(sprite.get())->Advance(float(elapsed));
  return true;
}
