/*
 * Runs a scene actor. Each Update turns it toward its desired facing, advances it toward its
 * current waypoint and keeps it on the scene's ground mesh. The walking methods set the target and
 * ask the ground mesh for the next waypoint. ComputeStep moves the actor only once Turn has
 * brought its facing round. Move snaps it back onto the mesh, fetches a new waypoint on entering
 * another triangle and calls Arrive at a named target. Sprites (the animated one made at
 * construction and an optional still image) are parented to the scene layer chosen by the depth
 * mode and positioned by PlaceSprites.
 */
#include "game/adventure/scene/actor.h"

#include <cmath>
#include <cstdlib>

#include "app/debug_flags.h"
#include "app/settings.h"
#include "game/adventure/adventure_links.h"
#include "game/adventure/debug_trace.h"
#include "game/adventure/dispatch.h"
#include "game/adventure/mesh.h"
#include "game/adventure/scene/scene.h"
#include "gfx/animated_texture.h"
#include "gfx/best_texture_ref.h"
#include "gfx/particles/fx_sprite.h"
#include "gfx/particles/lua_particle_system.h"
#include "gfx/sprite/animated_sprite.h"
#include "gfx/sprite/sprite.h"
#include "gfx/texture.h"
#include "script/lang/lua.h"

namespace {

constexpr float kPi = 3.14159265358979f;

// A flag of the process: an actor switched to following clicks asks the
// game screen to run the pointing again at its next step.
bool gPointingRefresh = false;

// The actor's still image. Once the actor has a polygon the picture is
// drawn stretched onto it instead of as a rectangle: the corners are
// relative to the actor's position and turn, scale and shear with it.
class TActorImageSprite : public TSprite {
 public:
  explicit TActorImageSprite(int layer) : TSprite(layer) {}
  const char* GetClassName() const override { return "TActorImageSprite"; }
  void SetPolygon(const TVec2 corners[4]) {
    for (int i = 0; i < 4; ++i) corners_[i] = corners[i];
    hasPolygon_ = true;
  }

 protected:
  // Falls back to the plain rectangle when no polygon was set or no drawable is loaded.
  void DrawSelf(const TDrawParams& combined) override {
    if (hasPolygon_ && drawable_)
      drawable_->DrawOnto(combined, corners_);
    else
      TSprite::DrawSelf(combined);
  }

 private:
  TVec2 corners_[4];
  bool hasPolygon_ = false;
};

}  // namespace

// Read-and-clear, so each switch to following clicks triggers one refresh.
bool TakePointingRefresh() {
  bool was = gPointingRefresh;
  gPointingRefresh = false;
  return was;
}

// Angles come from atan2(dy, -dx), so d=(1,0) gives π. Adding π plus half a sector puts each 45°
// sector at [k·π/4, (k+1)·π/4). π becomes 2π+π/8, wraps to π/8 and lands in sector 0, kDirE;
// d=(0,-1) gives -π/2, which becomes 5π/8, sector 2, kDirN.
int Dir8OfAngle(float angle) {
  static const int kDirs[9] = {kDirE, kDirNE, kDirN, kDirNW, kDirW, kDirSW, kDirS, kDirSE, kDirE};
  float x = angle + kPi + kPi / 8;
  if (x > 2 * kPi) x -= 2 * kPi;
  x = std::clamp(x, 0.0f, 2 * kPi);
  int k = static_cast<int>(8 * x / (2 * kPi));
  // An x of exactly 2π gives k 8, which the repeated kDirE entry covers.
  return kDirs[std::clamp(k, 0, 8)];
}

// Same scheme with four 90° sectors offset by π/4.
int Dir4OfAngle(float angle) {
  static const int kDirs[5] = {kDirE, kDirN, kDirW, kDirS, kDirE};
  float x = angle + kPi + kPi / 4;
  if (x > 2 * kPi) x -= 2 * kPi;
  x = std::clamp(x, 0.0f, 2 * kPi);
  int k = static_cast<int>(4 * x / (2 * kPi));
  return kDirs[std::clamp(k, 0, 4)];
}

// Indexed by the raw direction value; anything outside 0..8 gives kDirNone.
int MirrorDir(int dir) {
  static const int kMirror[9] = {kDirNone, kDirN, kDirNW, kDirW, kDirSW, kDirS, kDirSE, kDirE, kDirNE};
  return dir >= 0 && dir <= 8 ? kMirror[dir] : kDirNone;
}

// Names follow direction values 1 to 8 clockwise from N; 0 and out-of-range values give an empty
// string.
const char* DirName(int dir) {
  static const char* const kNames[9] = {"", "N", "NE", "E", "SE", "S", "SW", "W", "NW"};
  return dir >= 0 && dir <= 8 ? kNames[dir] : "";
}

// A game-state walk factor of 1 or more is used as is. Otherwise the "walkspeed" setting counts
// thousandths of double speed: 500 gives 2.0, while 0 or a missing or non-numeric setting gives
// 1.0.
float WalkSpeedMultiplier() {
  float factor = GetAdventureGameState().WalkFactor();
  if (factor >= 1.0f) return factor;
  int setting = std::atoi(GetSetting("walkspeed", "0").c_str());
  return 1.0f + 2.0f * (static_cast<float>(setting) / 1000.0f);
}

// animSprite is made here and released only in the destructor, so LoadImage dereferences it
// without a check.
tGirl::tGirl() {
  SetClassRecord(&kClassRecord);
  animSprite = std::make_shared<TAnimatedSprite>(depthValue);
}

tGirl::~tGirl() {
  // Release the zone, the particle effects, the sprites, the procedure and
  // the script binding.
  zone.reset();
  RemoveSpeechSprites();
  ReleaseParty();
  DetachSprites();
  if (animSprite) animSprite->Die();
  animSprite.reset();
  stillImage.reset();
  thread.reset();
  threadState = nullptr;
  ReleaseLuaObject();
}

// Room scale at the actor's y when AFLAG_SCALE_BY_Y is set and a scene exists; it multiplies both
// walk speed and sprite scale.
float tGirl::SceneScaleAtY() const {
  if (!(flags & AFLAG_SCALE_BY_Y) || !scene) return 1.0f;
  return scene->ComputeRoomScale(pos.y);
}

// ---- The update step ----

void tGirl::Update(uint32_t nowMs) {
  // Runs in order: wait check, speech timeout, step, turn, move, then speech and party placement.
  // speechEnd is compared with frameCounter, so it counts frames, and 0 means no timeout. A static
  // actor gets a zero step but still turns and runs Move, so its depth and arrival checks stay
  // current.
  ++frameCounter;
  CheckWait();
  if (expired) return;
  if (speechEnd && frameCounter >= speechEnd) {
    speechEnd = 0;
    SayRaw("", 0);
  }
  if (mode == kModeStatic)
    step = {0, 0};
  else
    ComputeStep();
  Turn(nowMs);
  Move();
  PlaceSpeech();
  AdvanceParty();
}

void tGirl::ComputeStep() {
  // The step is the vector to the waypoint cut to the current speed. A shorter remainder is taken
  // whole, so the actor lands exactly on the waypoint, which the exact equality tests here and in
  // Move depend on. E.g. d=(30,40) at speed 5 gives k=0.1 and step (3,4), while d=(3,0) stays
  // (3,0).
  TVec2 d{waypoint.x - pos.x, waypoint.y - pos.y};
  float speed = walkSpeed * SceneScaleAtY() * WalkSpeedMultiplier();
  float len = std::sqrt(d.x * d.x + d.y * d.y);
  if (len != 0 && len >= speed) {
    float k = len > 0 ? speed / len : 0;
    d = {d.x * k, d.y * k};
  }
  int newMotion = motion;
  if (d.x != 0 || d.y != 0) {
    desiredAngle = std::atan2(d.y, -d.x);
    desiredFacing = Dir8OfAngle(desiredAngle);
    // The actor steps only while already facing the desired direction; otherwise it stands this
    // frame while Turn rotates it.
    if (facing == desiredFacing) {
      step = d;
      newMotion = kMotionWalk;
    } else {
      step = {0, 0};
      newMotion = kMotionStand;
    }
  } else {
    step = {0, 0};
    // At the waypoint but not yet at the target, a new waypoint is fetched, and the step stays
    // zero until the next frame.
    if (waypoint.x != target.x || waypoint.y != target.y)
      RecomputeWaypoint();
    else
      newMotion = kMotionStand;
  }
  // The animation is chosen again only when the motion changes.
  if (newMotion != motion) {
    motion = newMotion;
    ChooseAnimation();
  }
}

// A facing of kDirNone snaps at once; otherwise the facing moves one 45° step per 100 ms along the
// shorter way. c is wrapped into -4..4: facing 2 and desired 8 give c 6 → -2, so it turns 2 → 1 →
// 8, with N wrapping to NW. Opposite facings (±4) turn by the sign of c.
void tGirl::Turn(uint32_t nowMs) {
  if (facing == desiredFacing) return;
  if (facing == kDirNone) {
    if (desiredFacing == kDirNone) return;
    facing = desiredFacing;
    ChooseAnimation();
    return;
  }
  if (nowMs < nextTurnTime) return;
  int c = desiredFacing - facing;
  if (c > 4) c -= 8;
  if (c < -4) c += 8;
  if (c <= 0)
    facing = facing == kDirN ? kDirNW : facing - 1;
  else
    facing = facing == kDirNW ? kDirN : facing + 1;
  nextTurnTime = nowMs + 100;
  ChooseAnimation();
}

// Four cases: a next position inside an enabled ground triangle is taken. Off the mesh it is still
// taken with no ground, with AFLAG_IGNORE_GROUND_MESH, or in the cheatmode 'u' debug case.
// Otherwise a walking actor is put on the nearest mesh point and a standing one keeps its place.
void tGirl::Move() {
  TVec2 next{pos.x + step.x, pos.y + step.y};
  tMesh* ground = scene ? &scene->Ground() : nullptr;
  // A scene without a ground mesh (or no scene) lets its actors walk freely.
  bool noGround = !ground || ground->Triangles().empty();
  int t = noGround ? -1 : ground->PolyCollide(next);
  // The debug case frees only an actor whose current position is already off the mesh.
  bool debugFree = GetSettingFlag("cheatmode") && DebugFlag('u') && ground && ground->PolyCollide(pos) < 0;
  if (t >= 0) {
    pos = next;
    // Entering another triangle sets newTriangle and fetches a waypoint from the new position.
    if (t != triangle) {
      newTriangle = 1;
      triangle = t;
      RecomputeWaypoint();
    }
  } else if (noGround || (flags & AFLAG_IGNORE_GROUND_MESH) || debugFree) {
    pos = next;
    if (triangle != -1) {
      newTriangle = 1;
      triangle = -1;
    }
  } else if (motion == kMotionWalk) {
    pos = ground->NearestPointOnMesh(next);
    float dx = pos.x - target.x, dy = pos.y - target.y;
    // For an edge target, coming within 4 units while pushed back onto the mesh ends the walk
    // there. Target and waypoint become pos and targetName becomes "EDGE", so the Arrive test
    // below fires in this same call.
    if (edge && std::sqrt(dx * dx + dy * dy) <= 4.0f) {
      DebugTrace("FINAL WAS OUTER KICKS IN SO WE STOP WALKING\n");
      motion = kMotionStand;
      ChooseAnimation();
      target = pos;
      targetName = "EDGE";
      waypoint = pos;
    }
  }
  // Polygon depth reads the current triangle's depth, with the index checked against the triangle
  // list; y depth truncates pos.y.
  if (depthMode == kDepthByPoly && triangle >= 0 && ground &&
      triangle < static_cast<int>(ground->Triangles().size()))
    SetDepthValueInternal(ground->Triangles()[triangle].depth);
  else if (depthMode == kDepthByY)
    SetDepthValueInternal(static_cast<int32_t>(pos.y));
  // Arrive needs a named target and exact equality, which the whole final step in ComputeStep
  // provides. WalkTo, WalkToXY and StopWalking clear the name, so they never arrive this way.
  if (!targetName.empty() && pos.x == target.x && pos.y == target.y) Arrive();
}

// ---- Walking ----

void tGirl::RecomputeWaypoint() {
  // Without ground triangles, or when the mesh finds no waypoint, the actor heads straight for the
  // target.
  tMesh* ground = scene ? &scene->Ground() : nullptr;
  if (!ground || ground->Triangles().empty()) {
    waypoint = target;
    return;
  }
  if (!ground->FindWaypoint(pos, target, waypoint, (flags & AFLAG_IGNORE_GROUND_MESH) != 0)) waypoint = target;
}

// Unlike WalkTo, this leaves the step to the next Update's ComputeStep; the edge flag enables the
// stop-at-border rule in Move.
void tGirl::SetWalkTarget(TVec2 t, const std::string& tname, bool edgeFlag) {
  target = t;
  targetName = tname;
  edge = edgeFlag ? 1 : 0;
  RecomputeWaypoint();
}

// Argument 2 is either an actor table or a ground vertex label. For a table, its raw "this" field
// holds the actor's light-userdata address, passed through LiveObject with tGirl's class record.
// Any failure logs and leaves the target at the current position, which stops the actor. No Lua
// values are returned.
int tGirl::WalkTo(lua_State* L) {
  TVec2 t = pos;
  if (lua_istable(L, 2)) {
    lua_pushstring(L, "this");
    lua_rawget(L, 2);
    void* address = lua_islightuserdata(L, -1) ? lua_touserdata(L, -1) : nullptr;
    lua_pop(L, 1);
    if (auto* other = static_cast<tGirl*>(address ? LiveObject(address, &tGirl::kClassRecord) : nullptr)) {
      t = other->pos;
    } else {
      DebugTrace("this wasn't present\n");
      zvLua(L).stackdump("walkto");
    }
  } else {
    std::string label = lua_isstring(L, 2) ? lua_tostring(L, 2) : "";
    TVec2 found;
    if (scene && scene->Ground().LookupVert(label, found)) {
      t = found;
    } else {
      DebugTrace("tGirl[%s]::WalkTo(%s): the ground has no such point\n", name, label);
    }
  }
  target = t;
  targetName.clear();
  RecomputeWaypoint();
  // Updates step, facing goal and motion right away instead of at the next Update.
  ComputeStep();
  return 0;
}

void tGirl::WalkToXY(TVec2 p) {
  target = p;
  targetName.clear();
  RecomputeWaypoint();
  ComputeStep();
}

void tGirl::StopWalking() {
  target = pos;
  targetName.clear();
  RecomputeWaypoint();
  ComputeStep();
}

void tGirl::JumpToPoint(TVec2 p) {
  // Position, waypoint and target become one point, so no step follows and the actor stands where
  // it lands. The triangle is refreshed only on a non-empty ground and becomes -1 off the mesh;
  // newTriangle is not set.
  pos = waypoint = target = p;
  targetName.clear();
  if (scene && !scene->Ground().Triangles().empty()) triangle = scene->Ground().PolyCollide(p);
}

void tGirl::JumpToNamedPoint(std::string label) {
  TVec2 p;
  if (!scene || !scene->Ground().LookupVert(label, p)) {
    DebugTrace("tGirl[%s]::JumpToNamedPoint(%s): the ground has no such point\n", name, label);
    return;
  }
  JumpToPoint(p);
}

int tGirl::GetPolyName(lua_State* L) {
  // Pushes nil without a scene, off the mesh, or when the triangle has no label.
  const std::string* label = (scene && triangle >= 0) ? scene->Ground().TriangleLabel(triangle) : nullptr;
  if (label)
    lua_pushlstring(L, label->data(), label->size());
  else
    lua_pushnil(L);
  return 1;
}

TVec2 tGirl::GetScreenPosition() {
  // With AFLAG_FIXED_SCREEN or without a scene the position is returned unchanged; otherwise the
  // camera position is subtracted.
  if ((flags & AFLAG_FIXED_SCREEN) || !scene) return pos;
  return {pos.x - scene->Camera().x, pos.y - scene->Camera().y};
}

// ---- Facing ----

void tGirl::FaceNow(int32_t d) {
  // Sets both facings at once, so Turn has nothing left to rotate.
  desiredFacing = facing = d;
  ChooseAnimation();
}

void tGirl::FaceActor(tGirl* other) {
  if (!other) {
    DebugTrace("SetFacingByActor with bad actors(%p, %p)\n", static_cast<const void*>(this),
               static_cast<const void*>(other));
    return;
  }
  TVec2 look = other->pos;
  TVec2 v;
  // A "lookat" vertex in the other actor's zone replaces its position: it is taken as is with
  // AFLAG_FIXED_HALO, and otherwise offset by that actor's position.
  if (other->zone && other->zone->LookupVert("lookat", v)) {
    if (other->flags & AFLAG_FIXED_HALO)
      look = v;
    else
      look = {v.x + other->pos.x, v.y + other->pos.y};
  }
  // Uses the same angle convention as ComputeStep; only the desired facing changes here, and Turn
  // rotates toward it.
  desiredAngle = std::atan2(look.y - pos.y, -(look.x - pos.x));
  desiredFacing = Dir8OfAngle(desiredAngle);
}

// ---- Emotion, mode, flags, depth ----

void tGirl::SetEmotion(std::string e) {
  // An unchanged emotion skips ChooseAnimation.
  if (e == emotion) return;
  emotion = e;
  ChooseAnimation();
}

void tGirl::ClearEmotion() {
  // A lasting emotion is kept.
  if (lastingEmotion || emotion.empty()) return;
  emotion.clear();
  ChooseAnimation();
}

void tGirl::SetMode(int32_t m) {
  // The refresh flag is raised only on entering follow-clicks mode, not when that mode is set
  // again.
  if (m == kModeFollowClicks && mode != kModeFollowClicks) gPointingRefresh = true;
  mode = m;
}

// op 0 sets, 1 clears and 2 tests the bits in argument 2; only the test pushes a result. A zero
// mask is reported as a script error naming the method, e.g. "AddFlag(0)".
int tGirl::FlagMethod(lua_State* L, const char* what, int op) {
  uint32_t bits = static_cast<uint32_t>(ToInteger(L, 2));
  if (bits == 0) ReportScriptError(L, name, std::string(what) + "(0)");
  if (op == 0) flags |= bits;
  if (op == 1) flags &= ~bits;
  if (op == 2) {
    lua_pushboolean(L, (flags & bits) != 0);
    return 1;
  }
  return 0;
}

int tGirl::AddFlag(lua_State* L) { return FlagMethod(L, "AddFlag", 0); }
int tGirl::ClearFlag(lua_State* L) { return FlagMethod(L, "ClearFlag", 1); }
int tGirl::TestFlag(lua_State* L) { return FlagMethod(L, "TestFlag", 2); }

// An unknown mode is logged but still stored. The backmost, frontmost and y modes set the depth at
// once (0, 600, pos.y). The sprites are then reattached, because the scene layer is chosen by the
// mode.
void tGirl::SetDepthMode(int32_t m) {
  if (m < kDepthOverHud || m > kDepthFrontmost) DebugTrace("Unknown depthmode %d\n", m);
  depthMode = m;
  if (m == kDepthBackmost) SetDepthValueInternal(0);
  if (m == kDepthFrontmost) SetDepthValueInternal(600);
  if (m == kDepthByY) SetDepthValueInternal(static_cast<int32_t>(pos.y));
  AttachSprites();
}

void tGirl::SetDepthValueInternal(int32_t value) {
  // Move calls this every frame, so an unchanged value returns early without marking the scene's
  // order dirty.
  if (value == depthValue) return;
  depthValue = value;
  if (scene) scene->MarkOrderDirty();
  if (stillImage) stillImage->SetLayer(value);
  if (animSprite) animSprite->SetLayer(value);
}

void tGirl::AttachSprites() {
  TSprite* wanted = scene ? scene->LayerFor(depthMode, flags) : nullptr;
  // Without a scene or a layer, the sprites stay where they are and layer keeps its old value.
  if (!wanted) return;
  layer = wanted;
  if (animSprite) wanted->AddChild(animSprite);
  if (stillImage) wanted->AddChild(stillImage);
  if (partySprite) wanted->AddChild(partySprite);
  if (partyContainer) wanted->AddChild(partyContainer);
  wanted->SortChildren();
}

void tGirl::DetachSprites() {
  if (animSprite) animSprite->RemoveFromParent();
  if (stillImage) stillImage->RemoveFromParent();
  if (partySprite) partySprite->RemoveFromParent();
  if (partyContainer) partyContainer->RemoveFromParent();
  layer = nullptr;
}

// ---- Pictures ----

void tGirl::LoadImage(std::string imageName) {
  // An atlas entry goes to the animated sprite and ends the call. Otherwise the file is resolved
  // against the scene and becomes a new still image replacing the old one. A texture that fails to
  // load leaves the current still image in place.
  if (imageName.empty()) return;
  if (scene && scene->AssignAtlasTexture(*animSprite, imageName)) return;
  std::string file = scene ? scene->ResolvePath(imageName) : imageName;
  std::shared_ptr<TTexture> texture = BestTextureRef(file);
  if (!texture) {
    DebugTrace("tGirl[%s]::LoadImage(%s) failed\n", name, file);
    return;
  }
  if (stillImage) stillImage->RemoveFromParent();
  stillImage = MakeStillImage(texture);
  AttachSprites();
}

std::shared_ptr<TSprite> tGirl::MakeStillImage(std::shared_ptr<TTexture> texture) const {
  auto image = std::make_shared<TActorImageSprite>(depthValue);
  // A polygon set before the image was loaded is applied to the new image.
  if (hasPolygon) image->SetPolygon(polygon);
  image->SetDrawable(std::move(texture));
  return image;
}

bool tGirl::HasGraphics() {
  // The still image takes precedence over the animation here and in GetImageSize, which gives 0 ×
  // 0 when neither has a drawable.
  if (stillImage && stillImage->GetDrawable()) return true;
  return animSprite && animSprite->GetDrawable() != nullptr;
}

TVec2 tGirl::GetImageSize() {
  if (stillImage && stillImage->GetDrawable())
    return {float(stillImage->GetDrawable()->GetWidth()), float(stillImage->GetDrawable()->GetHeight())};
  if (animSprite && animSprite->GetDrawable())
    return {float(animSprite->GetDrawable()->GetWidth()), float(animSprite->GetDrawable()->GetHeight())};
  return {0, 0};
}

void tGirl::SetPolygon(TVec2 a, TVec2 b, TVec2 c, TVec2 d) {
  polygon[0] = a;
  polygon[1] = b;
  polygon[2] = c;
  polygon[3] = d;
  hasPolygon = true;
  // The cast relies on stillImage having come from MakeStillImage, the only place in this file
  // that makes one.
  if (stillImage) static_cast<TActorImageSprite*>(stillImage.get())->SetPolygon(polygon);
}

void tGirl::PlaceSprites() {
  // The room scale at pos.y multiplies the actor's own scale, e.g. scale (1,1) at room scale 0.5
  // draws at half size.
  float s = SceneScaleAtY();
  float sx = scale.x * s, sy = scale.y * s;
  // Scale, then shear, then rotation; the mirror flag flips the image
  // itself so the registration point stays on the position.
  TMatrix3 m = TMatrix3::Scale(sx, sy);
  TMatrix3 shear;
  shear.m[0][1] = shearY;
  shear.m[1][0] = shearX;
  m = m * shear * TMatrix3::Rotation(rotation);
  // hs is the hotspot carried through the same scale, shear and rotation; e.g. scale 2 alone turns
  // hotspot (10,20) into (20,40).
  TVec2 hs = m.Apply({hotspot.x, hotspot.y});
  // The translation row is filled per sprite. The animated sprite is shifted back by hs so the
  // transformed hotspot lands on pos. The still image sits at pos and gets the hotspot as its
  // centre instead.
  auto place = [&](TSprite& sprite, bool anim) {
    TDrawParams& p = sprite.Params();
    p.matrix = m;
    // The animation's frames carry their own registration point; the
    // hotspot moves it further.
    p.matrix.m[2][0] = anim ? pos.x - hs.x : pos.x;
    p.matrix.m[2][1] = anim ? pos.y - hs.y : pos.y;
    p.alpha = alpha;
    p.color = tint;
    if (sprite.GetLayer() != depthValue) sprite.SetLayer(depthValue);
  };
  if (animSprite) {
    place(*animSprite, true);
    animSprite->SetMirror(flipped ? kDrawMirrorX : 0);
  }
  if (stillImage) {
    place(*stillImage, false);
    stillImage->SetCenter(hotspot.x, hotspot.y);
  }
  PlaceParty();
  UpdateZoneTransform();
  PlaceSpeech();
}

// Needs a scene and a spec table as argument 2; otherwise it logs assertions and returns no value.
// The scene spawns at this actor's position, and one return value is reported on success.
int tGirl::Spawn(lua_State* L) {
  if (!scene) return 0;
  if (lua_gettop(L) < 2 || !lua_istable(L, 2)) {
    TraceAssert("luaSpec.gettop() >= 1");
    TraceAssert("luaSpec.istable()");
    return 0;
  }
  return scene->SpawnActor(L, 2, pos) ? 1 : 0;
}

// ---- Class record ----

void RegisterActorMethods(lua_State* L) {
  // Binds each script name to its tGirl method, then adds the speech methods.
  RegisterObjectMethod(L, "SetEmotion", &tGirl::SetEmotion);
  RegisterObjectMethod(L, "ClearEmotion", &tGirl::ClearEmotion);
  RegisterObjectMethod(L, "GetEmotion", &tGirl::GetEmotion);
  RegisterObjectMethod(L, "LastingEmotion", &tGirl::LastingEmotion);
  RegisterObjectMethod(L, "QuickEmotion", &tGirl::QuickEmotion);
  RegisterObjectMethod(L, "GetPartyOffset", &tGirl::GetPartyOffset);
  RegisterObjectMethod(L, "SetPartyOffset", &tGirl::SetPartyOffset);
  RegisterObjectMethod(L, "LoadParty", &tGirl::LoadParty);
  RegisterObjectMethod(L, "LoadPartyDepth", &tGirl::LoadPartyDepth);
  RegisterObjectMethod(L, "LoadPartyContainer", &tGirl::LoadPartyContainer);
  RegisterObjectMethod(L, "DumpParty", &tGirl::DumpParty);
  RegisterObjectMethod(L, "IsPartyDone", &tGirl::IsPartyDone);
  RegisterObjectMethod(L, "SetWalkSpeed", &tGirl::SetWalkSpeed);
  RegisterObjectMethod(L, "GetWalkSpeed", &tGirl::GetWalkSpeed);
  RegisterObjectMethod(L, "SetTint", &tGirl::SetTint);
  RegisterObjectMethod(L, "SetAlpha", &tGirl::SetAlpha);
  RegisterObjectMethod(L, "GetAlpha", &tGirl::GetAlpha);
  RegisterObjectMethod(L, "SetScale", &tGirl::SetScale);
  RegisterObjectMethod(L, "SetScaleXY", &tGirl::SetScaleXY);
  RegisterObjectMethod(L, "SetScaleX", &tGirl::SetScaleX);
  RegisterObjectMethod(L, "GetScaleX", &tGirl::GetScaleX);
  RegisterObjectMethod(L, "SetScaleY", &tGirl::SetScaleY);
  RegisterObjectMethod(L, "GetScaleY", &tGirl::GetScaleY);
  RegisterObjectMethod(L, "SetShearX", &tGirl::SetShearX);
  RegisterObjectMethod(L, "GetShearX", &tGirl::GetShearX);
  RegisterObjectMethod(L, "SetShearY", &tGirl::SetShearY);
  RegisterObjectMethod(L, "GetShearY", &tGirl::GetShearY);
  RegisterObjectMethod(L, "SetRadians", &tGirl::SetRadians);
  RegisterObjectMethod(L, "GetRadians", &tGirl::GetRadians);
  RegisterObjectMethod(L, "LoadImage", &tGirl::LoadImage);
  RegisterObjectMethod(L, "HasGraphics", &tGirl::HasGraphics);
  RegisterObjectMethod(L, "GetImageSize", &tGirl::GetImageSize);
  RegisterObjectMethod(L, "LoadAnimFile", &tGirl::LoadAnimFile);
  RegisterObjectMethod(L, "DumpAnimFile", &tGirl::DumpAnimFile);
  RegisterObjectMethod(L, "PlayAnim", &tGirl::PlayAnim);
  RegisterObjectMethod(L, "PlayAnim_LL", &tGirl::PlayAnim_LL);
  RegisterObjectMethod(L, "SetMode", &tGirl::SetMode);
  RegisterObjectMethod(L, "GetMode", &tGirl::GetMode);
  RegisterObjectMethod(L, "AddFlag", &tGirl::AddFlag);
  RegisterObjectMethod(L, "ClearFlag", &tGirl::ClearFlag);
  RegisterObjectMethod(L, "TestFlag", &tGirl::TestFlag);
  RegisterObjectMethod(L, "LoadZone", &tGirl::LoadZone);
  RegisterObjectMethod(L, "DumpZone", &tGirl::DumpZone);
  RegisterObjectMethod(L, "GetZoneWalkToPoint", &tGirl::GetZoneWalkToPoint);
  RegisterObjectMethod(L, "SetPointAtCursor", &tGirl::SetPointAtCursor);
  RegisterObjectMethod(L, "AtTarget", &tGirl::AtTarget);
  RegisterObjectMethod(L, "Face", &tGirl::Face);
  RegisterObjectMethod(L, "FaceNow", &tGirl::FaceNow);
  RegisterObjectMethod(L, "FaceActor", &tGirl::FaceActor);
  RegisterObjectMethod(L, "SetDesiredAngle", &tGirl::SetDesiredAngle);
  RegisterObjectMethod(L, "SetDepthMode", &tGirl::SetDepthMode);
  RegisterObjectMethod(L, "SetDepthValue", &tGirl::SetDepthValue);
  RegisterObjectMethod(L, "GetDepthValue", &tGirl::GetDepthValue);
  RegisterObjectMethod(L, "GetPosition", &tGirl::GetPosition);
  RegisterObjectMethod(L, "GetScreenPosition", &tGirl::GetScreenPosition);
  RegisterObjectMethod(L, "SetPositionXY", &tGirl::SetPositionXY);
  RegisterObjectMethod(L, "SetPosition", &tGirl::SetPosition);
  RegisterObjectMethod(L, "JumpToPoint", &tGirl::JumpToPoint);
  RegisterObjectMethod(L, "JumpToNamedPoint", &tGirl::JumpToNamedPoint);
  RegisterObjectMethod(L, "GetPolyName", &tGirl::GetPolyName);
  RegisterObjectMethod(L, "WalkTo", &tGirl::WalkTo);
  RegisterObjectMethod(L, "WalkToXY", &tGirl::WalkToXY);
  RegisterObjectMethod(L, "StopWalking", &tGirl::StopWalking);
  RegisterObjectMethod(L, "Spawn", &tGirl::Spawn);
  RegisterObjectMethod(L, "SetPolygon", &tGirl::SetPolygon);
  RegisterObjectMethod(L, "WasClicked", &tGirl::WasClicked);
  RegisterObjectMethod(L, "GetBGScale", &tGirl::GetBGScale);
  RegisterObjectMethod(L, "StartProc", &tGirl::StartProc);
  RegisterObjectMethod(L, "Signal", &tGirl::Signal);
  RegisterObjectMethod(L, "Expire", &tGirl::Expire);
  RegisterSpeechMethods(L);
}

// Name, factory, method registration and base class record.
const ClassRecord tGirl::kClassRecord = {"tGirl", &tGirl::Create, &RegisterActorMethods, &baseObj::kClassRecord};
