#pragma once
// tGirl: an actor of a scene — the heroine, other characters, props and
// invisible hotspots. The scene steps every actor once per update (16 ms of
// game time): the waiting procedure is checked, the step toward the next
// waypoint computed, the facing turned one eighth at a time, the position
// moved on the ground mesh (sliding along its edge), and the animation
// chosen again whenever motion or facing changed.
//
// Angles are atan2(dy, −dx) of a screen movement (y down): right is π, left
// 0, up −π/2, down π/2. Directions (DIR) run clockwise from N = 1 to NW = 8.
//
// The actor draws through up to two sprites (a still image and an animated
// sprite) that live in one of its scene's sprite layers at the actor's
// depth value. Main thread only.
#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "game/adventure/base_obj.h"
#include "game/adventure/scene/actor_speech.h"
#include "gfx/geometry.h"

class TSprite;
class TAnimatedSprite;
class TFxSprite;
class TLuaParticleSystem;
class TEmitterVector;
class TTextSprite;
class TTexture;
class tMesh;
class tScene;

enum ActorDir : int { kDirNone = 0, kDirN, kDirNE, kDirE, kDirSE, kDirS, kDirSW, kDirW, kDirNW };
enum ActorMode : int { kModeNone = 0, kModeCutscene = 1, kModeFollowClicks = 2, kModeStatic = 3, kModeDialog = 4 };
enum ActorMotion : int { kMotionStand = 0, kMotionWalk = 1, kMotionSpecial = 2 };
enum ActorDepthMode : int {
  kDepthFrontmost = -1,
  kDepthBackmost = -2,
  kDepthByY = -3,
  kDepthFixed = -4,
  kDepthByPoly = -5,
  kDepthOverHud = -6,
};
enum ActorFlag : uint32_t {
  AFLAG_FIXED_HALO = 0x4,
  AFLAG_SPECIAL_ANIM = 0x8,
  AFLAG_TALKING = 0x10,
  AFLAG_SCALE_BY_Y = 0x20,
  AFLAG_HALO_FOR_USE_ONLY = 0x80,
  AFLAG_IGNORE_GROUND_MESH = 0x100,
  AFLAG_NO_VOX = 0x200,
  AFLAG_X_FLIPPABLE = 0x400,
  AFLAG_FIXED_SCREEN = 0x800,
  AFLAG_NEW_PARTY = 0x1000,
  AFLAG_NO_GROUND_CLICKS = 0x2000,
  AFLAG_TEXT_ON_ACTOR = 0x4000,
  AFLAG_NON_SPEECH = 0x8000,
  AFLAG_HALO_NO_SCALE = 0x10000,
  AFLAG_ALWAYS_ACCEPT_CLICKS = 0x20000,
};
// Resume reasons of procedures.
enum ActorResume : int {
  kResumeNone = 0, kOnWalkTo, kOnDelay, kNow, kOnClick, kOnMouseNotDown, kOnSignal, kOnNewPoly, kOnAbort, kOnAnim,
  kOnParty, kOnFade, kOnChoice, kOnVoxDone, kOnVoxQuiteDone, kOnBgVoxDone, kOnBgVoxQuiteDone, kOnOtherWalkTo,
  kOnOtherAnim, kOnMusicDone, kOnMusicQuiteDone, kOnBgAbort,
};

// Directions of an angle: 8 ways (E NE N NW W SW S SE) and 4 ways (E N W S).
int Dir8OfAngle(float angle);
int Dir4OfAngle(float angle);
// The left-right mirror of a direction.
int MirrorDir(int dir);
// "N", "NE" ... ("" for NONE).
const char* DirName(int dir);
// m = 1 + 2 × (player "walkspeed" ÷ 1000), the factor the game state gives
// for the current player; without one the setting "walkspeed" stands in.
float WalkSpeedMultiplier();

class tGirl : public baseObj {
 public:
  static const ClassRecord kClassRecord;
  static baseObj* Create() { return new tGirl(); }

  tGirl();
  ~tGirl() override;

  // ---- Per-update work (called by the scene) ----
  // One update step at game time `nowMs`.
  void Update(uint32_t nowMs);
  void ComputeStep();
  void Turn(uint32_t nowMs);
  void Move();
  // Places the sprites (position, scale, rotation, shear, tint, mirroring)
  // and the zone's transform; called by the scene before each draw.
  void PlaceSprites();

  // ---- Walking ----
  void SetWalkTarget(TVec2 target, const std::string& targetName, bool edge);
  void RecomputeWaypoint();

  // ---- Animation (actor_animation.cpp) ----
  void ChooseAnimation();
  bool PlayAnimation(const std::string& name);
  bool PlayAnimationLL(const std::string& name);
  bool RegisterAnimFile(const std::string& file);

  // ---- Procedures (actor_procedure.cpp) ----
  // Starts the function at `fn` of `L` (with the actor table as argument).
  // `L` must be the scene's state or one of its threads.
  void StartProcedure(lua_State* L, int fn);
  // Resumes the procedure with the `nargs` values on top of its thread.
  // A failure is reported (with the file and line of the script running on
  // `caller`, when given) and expires the actor; what a procedure yields
  // becomes its wait list; results of a thread that stopped being the
  // procedure meanwhile are dropped.
  void Resume(int nargs, lua_State* caller = nullptr);
  // Reads the wait list from position `first` of `thread`.
  void ReadWaitList(lua_State* thread, int first);
  // The first resume reason whose wait has ended, in the tested order;
  // kResumeNone when none has.
  int FiredReason() const;
  // Resumes a waiting procedure whose wait has ended (at most once).
  void CheckWait();
  // A click on the scene at screen point `screen` (world = screen + camera).
  void OnSceneClick(TVec2 screen, TVec2 world);
  // A mouse release at screen point `screen`.
  void OnSceneRelease(TVec2 screen);
  // Reaching the actor named by the target name.
  void Arrive();
  // Tells the actor that the mouse started (true) or stopped pointing at it.
  void PointedAt(bool starts);
  // The name of the actor's table ("name"), else the stored name.
  std::string TableName() const;

  // ---- Speech (actor_speech.cpp) ----
  void SetSaySpec(TSaySpecArg spec);
  void ModifySaySpec(TSaySpecArg spec);
  // Looks the line up, plays its voice (unless AFLAG_NO_VOX) and shows it;
  // an empty key ends the speech.
  void Say(std::string key, int32_t duration);
  void SayRaw(std::string text, int32_t duration) { SayRawEx(std::move(text), duration, false); }
  void SayRawBG(std::string text, int32_t duration) { SayRawEx(std::move(text), duration, true); }
  void SayRawEx(std::string text, int32_t duration, bool background);
  void StopMouth();
  void EndSpeech();
  void TextToImage(int32_t padW, int32_t padH);
  void AltTextToImage();
  // Places the text and bubble for the actor's current position (each
  // update and before each draw).
  void PlaceSpeech();
  // Cheat-mode drawing of the text box and mouth line (debug flag 'v').
  void DrawSpeechDebug(TVec2 origin);
  void RemoveSpeechSprites();

  // ---- Particle effect (actor_party.cpp) ----
  // Advances the effect and the container by one update (16 ms), the
  // emitter at the actor's position plus the scaled offset.
  void AdvanceParty();
  // Puts the effect's own sprite (or the container) where it is drawn.
  void PlaceParty();
  // Draws an effect without a sprite of its own; `origin` is the screen
  // position of the window showing the scene.
  void DrawParty(TVec2 origin);
  // The emitter point: position + particle offset × drawn scale.
  TVec2 PartyLocus() const;
  void ReleaseParty();

  // ---- Zone (actor_zone.cpp) ----
  bool LoadZoneFile(const std::string& file);
  void UpdateZoneTransform();
  // World position of the zone vertex `label`; false without one.
  bool ZonePoint(const std::string& label, TVec2& world) const;
  // Whether the world (or, with AFLAG_FIXED_SCREEN, screen) point hits the zone.
  bool ZoneHit(TVec2 point) const;

  float SceneScaleAtY() const;
  void SetDepthValueInternal(int32_t value);
  // Moves the sprites to the layer the depth mode selects.
  void AttachSprites();
  void DetachSprites();
  void SetPosition_(TVec2 p) { pos = p; }

  // ---- Script methods ----
  void SetEmotion(std::string e);
  void ClearEmotion();
  std::string GetEmotion() { return emotion; }
  void LastingEmotion() { lastingEmotion = 1; }
  void QuickEmotion() { lastingEmotion = 0; }
  TVec2 GetPartyOffset() { return partyOffset; }
  void SetPartyOffset(TVec2 p) { partyOffset = p; }
  void LoadParty(std::string file) { LoadPartyDepth(file, 0); }
  void LoadPartyDepth(std::string file, int32_t depth);
  void LoadPartyContainer(std::string file);
  void DumpParty();
  bool IsPartyDone();
  // No effect, or one that has finished and has no particle left.
  bool PartyFinished() const;
  void SetWalkSpeed(float s) { walkSpeed = s < 0 ? 0 : s; }
  float GetWalkSpeed() { return walkSpeed * SceneScaleAtY(); }
  void SetTint(TColor c) { tint = c; }
  void SetAlpha(float a) { alpha = a; }
  float GetAlpha() { return alpha; }
  void SetScale(float s) { scale = {s, s}; }
  void SetScaleXY(TVec2 s) { scale = s; }
  void SetScaleX(float s) { scale.x = s; }
  float GetScaleX() { return scale.x; }
  void SetScaleY(float s) { scale.y = s; }
  float GetScaleY() { return scale.y; }
  void SetShearX(float s) { shearX = s; }
  float GetShearX() { return shearX; }
  void SetShearY(float s) { shearY = s; }
  float GetShearY() { return shearY; }
  void SetRadians(float r) { rotation = r; }
  float GetRadians() { return rotation; }
  void LoadImage(std::string name);
  bool HasGraphics();
  TVec2 GetImageSize();
  void LoadAnimFile(std::string file);
  void DumpAnimFile(std::string file);
  bool PlayAnim(std::string name) { return PlayAnimation(name); }
  bool PlayAnim_LL(std::string name) { return PlayAnimationLL(name); }
  void SetMode(int32_t m);
  int32_t GetMode() { return mode; }
  int AddFlag(lua_State* L);
  int ClearFlag(lua_State* L);
  int TestFlag(lua_State* L);
  void LoadZone(std::string file) { LoadZoneFile(file); }
  void DumpZone();
  TVec2 GetZoneWalkToPoint();
  void SetPointAtCursor(std::string name) { pointCursor = name; }
  bool AtTarget() { return pos.x == target.x && pos.y == target.y; }
  void Face(int32_t d) { desiredFacing = d; }
  void FaceNow(int32_t d);
  void FaceActor(tGirl* other);
  void SetDesiredAngle(float a) { desiredAngle = a; }
  void SetDepthMode(int32_t m);
  void SetDepthValue(int32_t v) { SetDepthValueInternal(v); }
  int32_t GetDepthValue() { return depthValue; }
  TVec2 GetPosition() { return pos; }
  TVec2 GetScreenPosition();
  void SetPositionXY(float x, float y) { pos = {x, y}; }
  void SetPosition(TVec2 p) { pos = p; }
  void JumpToPoint(TVec2 p);
  void JumpToNamedPoint(std::string label);
  int GetPolyName(lua_State* L);
  int WalkTo(lua_State* L);
  void WalkToXY(TVec2 p);
  void StopWalking();
  int Spawn(lua_State* L);
  void SetPolygon(TVec2 a, TVec2 b, TVec2 c, TVec2 d);
  bool WasClicked() { return clicked != 0; }
  float GetBGScale() { return SceneScaleAtY(); }
  int StartProc(lua_State* L);
  void Signal();
  void Expire() { expired = 1; }
  void ReloadTextures();

  // ---- Fields ----
  uint8_t expired = 0;
  uint8_t clicked = 0;
  uint8_t newTriangle = 0;
  uint32_t waitMask = 0;
  uint32_t delayEnd = 0;
  uint32_t frameCounter = 0;
  uint32_t speechEnd = 0;
  int32_t mode = kModeNone;
  TVec2 pos;
  TVec2 step;
  TVec2 waypoint;
  TVec2 target;
  uint8_t edge = 0;
  std::string targetName;
  std::string otherName;
  uint32_t nextTurnTime = 0;
  int32_t desiredFacing = kDirS;
  int32_t facing = kDirS;
  int textImageSize[2] = {0, 0};
  std::string emotion;
  uint8_t lastingEmotion = 0;
  float desiredAngle = 1.5707963f;
  tScene* scene = nullptr;
  TVec2 hotspot;
  TVec2 scale{1, 1};
  float alpha = 1;
  TColor tint{1, 1, 1, 1};
  int32_t depthValue = 600;
  std::shared_ptr<TSprite> stillImage;
  uint8_t flipped = 0;
  float rotation = 0, shearX = 0, shearY = 0;
  TVec2 polygon[4];
  bool hasPolygon = false;
  std::vector<std::pair<std::string, std::string>> animNames;
  std::shared_ptr<TAnimatedSprite> animSprite;
  std::string currentAnimFile;
  std::unique_ptr<zvLuaObj> thread;  // the procedure's coroutine
  lua_State* threadState = nullptr;
  std::string name;
  int32_t triangle = -1;
  int32_t depthMode = kDepthFixed;
  std::unique_ptr<tMesh> zone;
  std::string pointCursor;
  uint32_t flags = 0;
  int32_t motion = kMotionSpecial;
  float walkSpeed = 1;
  TVec2 partyOffset;
  // The particle effect with its two parameters, the depth it was loaded
  // at, and its own sprite (only for a depth other than 0).
  std::unique_ptr<TLuaParticleSystem> party;
  std::shared_ptr<TEmitterVector> partyLocus, partyScale;
  int32_t partyDepth = 0;
  std::shared_ptr<TSprite> partySprite;
  std::shared_ptr<TFxSprite> partyContainer;

  TSaySpec saySpec = TSaySpec::NewActor();
  TActorSpeech speech;

  // The name of the animation last started and whether it was mirrored
  // (diagnostics and tests).
  std::string playing;
  // The layer the sprites are attached to (null when detached).
  TSprite* layer = nullptr;

 private:
  int FlagMethod(lua_State* L, const char* what, int op);
  // The state that keeps the actor's handles: the scene's own state.
  lua_State* HomeState(lua_State* fallback) const;
  // One more reference to the procedure's thread, for as long as the engine
  // runs code on it; null without a procedure.
  std::unique_ptr<zvLuaObj> HoldThread() const;
  // Where the callbacks that run "on the procedure thread" run: the thread,
  // or the scene's state when the actor never had a procedure.
  lua_State* CallbackState() const;
  // Calls `object`'s callback `field` on `L` with (this, object), protected;
  // its numeric answer (0 without one).
  int CallObjectCallback(lua_State* L, tGirl* object, const char* field, const char* title);
  // The same on the procedure thread, with the item name first when given.
  int CallOnThread(tGirl* object, const char* field, const char* title, const std::string* item);
  std::shared_ptr<TTextSprite> MakeSpeechText(float width, float height, const std::string& text) const;
  int ChooseBubble(const std::string& text) const;
  TSprite* SpeechParent() const;
  bool RenderTextImage(int padW, int padH, bool reuseTarget);
  // A still image sprite showing `texture` (on the polygon when one is set).
  std::shared_ptr<TSprite> MakeStillImage(std::shared_ptr<TTexture> texture) const;
};

void RegisterActorMethods(lua_State* L);
