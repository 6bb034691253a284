#pragma once
// tScene: one room of the adventure. A scene is loaded by name from the
// scene list: its script (with the shared script before it) defines
// `scene_spec` — atlases, background images, the ground mesh and the actor
// list. The scene owns its script state, its ground mesh, its actors and
// three sprite layers (world, screen, over-HUD), and the camera: world =
// screen + camera.
//
// The game screen steps the scene (Update, every 16 ms of game time), draws
// it and hands it mouse and key input. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/adventure/base_obj.h"
#include "game/adventure/mesh.h"
#include "game/adventure/scene/actor_speech.h"
#include "game/adventure/scene/draw_env_slide.h"
#include "game/adventure/scene/scene_fade.h"
#include "game/adventure/scene/scene_list.h"
#include "gfx/geometry.h"

class TSprite;
class tLargeImage;
class TAnimatedTexture;
class TAnimatedSprite;
class tGirl;
class TScript;
class TStringTable;
class tChoiceWindow;
class tSceneTooltip;
struct lua_State;

// Runs on every scene's script state right after the game bindings are
// registered, before any scene script; null for none. Tools and the fuzzer
// set the interpreter's limits there.
void SetSceneStateHook(void (*hook)(lua_State*));

class tScene : public baseObj {
 public:
  static const ClassRecord kClassRecord;

  tScene();
  ~tScene() override;

  // The main scene: the one the game screen hosts (null when none).
  static tScene* Main();
  // The sub-scene above the main scene, null when none is open.
  static tScene* Sub();
  // The scene that takes input and runs procedures' scene waits: the
  // sub-scene while one is open, else the main scene.
  static tScene* Current();
  // Destroys the sub-scene (the main scene is the top scene again).
  static void CloseSubScene();

  // Loads scene `name` into this object (resetting what it held). False,
  // with the log lines of the failing step, when the scene cannot run; the
  // scene then stays empty.
  bool LoadSceneByName(const std::string& name);
  void Reset();

  // A scene-relative path: "./x" and "x" (no "/") are taken from the scene
  // folder; anything else is used unchanged.
  std::string ResolvePath(const std::string& path) const;

  // One update step at game time `nowMs`: game over, the deferred popup,
  // the music volume, sub-scene and chain requests (unless a movie plays),
  // the actors, the draw-environment slide.
  void Update(uint32_t nowMs);
  // The scene part of the game screen's logic step: updates the top scene
  // (the sub-scene while one is open, else the main scene `main`), runs its
  // pointing again when an actor started following clicks, updates its
  // cursor, and destroys the sub-scene once it asked to return.
  static void StepScenes(tScene& main, uint32_t nowMs);
  // Draws the world and screen layers, bubbles, the fade under the HUD, the
  // tooltip and the choice window; `origin` is the screen position of the
  // window showing the scene.
  void Draw(TVec2 origin);
  // The layer drawn above the game screen's HUD, then the fade when it is
  // drawn over the HUD (DrawFadeOverHud).
  void DrawOverHud(TVec2 origin);
  void DrawFadeOverHud(TVec2 origin);
  void OnMouseMove(TVec2 screen);
  void OnMouseDown(TVec2 screen);
  void OnMouseUp(TVec2 screen);
  // Calls the script's `on_key` with a ZVKEY code.
  void OnKey(int code);

  // Spawns an actor from the actor description table at position `spec` of `L` (which
  // must be the scene's state or one of its threads) at `where`; pushes the
  // actor table and returns the actor (nothing pushed, null on failure).
  tGirl* SpawnActor(lua_State* L, int spec, TVec2 where);
  tGirl* FindActor(const std::string& name) const;
  // The actor under a screen point (fixed-screen actors first, then the
  // others at the world point), or null.
  tGirl* HitTest(TVec2 screen) const;
  void SortActors();
  bool HasActor(const tGirl* actor) const;

  float ComputeRoomScale(float y) const;
  void SetCameraPosition(TVec2 p);
  TVec2 Camera() const { return camera_; }
  TSprite* LayerFor(int depthMode, uint32_t actorFlags) const;
  void MarkOrderDirty() { orderDirty_ = true; }
  lua_State* State() const { return L_; }
  tMesh& Ground() { return ground_; }
  const std::vector<std::unique_ptr<tGirl>>& Actors() const { return actors_; }
  const std::string& Name() const { return name_; }
  const std::string& Folder() const { return folder_; }
  // The scene's string table (null before a load got that far).
  const TStringTable* Strings() const { return strings_.get(); }
  TRect Bounds() const { return bounds_; }
  // The scene's rectangle on the screen (screen position and size).
  TRect ScreenRect() const;
  TSprite* WorldLayer() const { return world_.get(); }
  TSprite* ScreenLayer() const { return screen_.get(); }
  bool AnyFollowingClicks() const;
  // True when some actor's procedure waits for ON_CLICK; logs the first
  // such actor (or that there is none).
  bool AnyWaitingForClick() const;
  // The cursor for the scene's mode, the pointed actor and the item in use,
  // activated in the cursor list; "" from ChooseCursor leaves it unchanged.
  std::string ChooseCursor() const;
  void UpdateCursor();
  bool MouseDown() const { return mouseDown_; }
  // What procedures wait for besides the actors: the fade colour reaching
  // its target, a choice made in the choice window, the background
  // conversation aborted. The fade steps and the choice window set these.
  bool FadeDone() const { return fade_.Done(); }
  void SetFadeColorNow(TColor c) { fade_.color = SafeColor(c); }
  void SetFadeTargetColor(TColor c) { fade_.target = SafeColor(c); }
  const tSceneFade& Fade() const { return fade_; }
  const tMusicFade& MusicFade() const { return music_; }
  const tDrawEnvSlide& Slide() const { return slide_; }
  bool ChoiceMade() const { return choiceMade_; }
  void SetChoiceMade(bool made) { choiceMade_ = made; }
  bool BGConversationAborted() const { return bgAborted_; }
  // Conversation mode, its actor and the choice window (open while the
  // conversation actor's last line shows).
  bool ConversationOn() const { return conversation_; }
  tGirl* ConversationActor() const { return conversationActor_; }
  void SetConversation(bool on, tGirl* actor);
  tChoiceWindow* ChoiceWindow() const { return choice_.get(); }
  // Opens the choice window with `text` (replacing an open one).
  void ShowChoices(const std::string& text);
  void CloseChoiceWindow();
  // The pointing tooltip, null when none shows.
  tSceneTooltip* Tooltip() const { return tooltip_.get(); }
  tGirl* Pointed() const { return pointed_; }
  const TSaySpec& SaySpec() const { return saySpec_; }
  TRect TextBounds() const { return textBounds_; }
  // Requests the update serves: a chain, a sub-scene, game over, the
  // popup; the sub-scene's close request.
  const std::string& ChainRequest() const { return chainRequest_; }
  const std::string& SubSceneRequest() const { return subRequest_; }
  bool CloseRequested() const { return closeRequested_; }
  // A picture of the scene's atlases: the atlas and frame index, or null.
  std::shared_ptr<TAnimatedTexture> FindAtlasImage(const std::string& name, int& frame) const;
  // Shows the atlas picture `name` in `sprite`; false, with the line
  // "AssignAtlasTexture(NAME) failed", when no atlas of the scene has it.
  bool AssignAtlasTexture(TAnimatedSprite& sprite, const std::string& name) const;
  // Re-creates images after the display device was lost: background
  // images and each actor's text images.
  void ReloadTextures();

  // Script methods.
  void SetRoomScale(float y0, float y1, float s0, float s1);
  float LuaComputeRoomScale(float y) { return ComputeRoomScale(y); }
  int LuaSpawn(lua_State* L);
  bool LoadAtlas(std::string file);
  bool LoadGround(std::string file);
  void SetCameraFollowActor(lua_State* L);
  int LuaSetCameraFollowActor(lua_State* L) {
    SetCameraFollowActor(L);
    return 0;
  }
  void LuaSetCameraPosition(TVec2 p) { SetCameraPosition(p); }
  TVec2 GetCameraPosition() { return camera_; }
  void SetCameraMargin(TVec2 m) { margin_ = m; }
  TVec2 GetCameraMargin() { return margin_; }
  void SetMode(int32_t m) { mode_ = m; }
  int32_t GetMode() { return mode_; }
  TVec2 GetClickedAtWorld() { return clickWorld_; }
  TVec2 GetClickedAtScreen() { return clickScreen_; }
  TVec2 GetCursorPos() { return cursor_; }
  bool IsBGConversationAborted();
  void AbortBGConversation(bool aborted);
  void SetScreenSize(TVec2 s) { screenSize_ = s; }
  void SetScreenPosition(TVec2 p) { screenPos_ = p; }
  TVec2 ScreenSize() const { return screenSize_; }
  TVec2 ScreenPosition() const { return screenPos_; }
  void SetFadeSpeed(float speed);
  void SetFadeColor(TColor c) { SetFadeColorNow(c); }
  void SetFadeTarget(TColor c) { SetFadeTargetColor(c); }
  bool IsFadeDone() { return fade_.Done(); }
  void SetFadeOverHud(bool on) { fade_.overHud = on; }
  void SetMusicVolumeSpeed(float v);
  void SetMusicVolumeCurrent(float v);
  void SetMusicVolumeTarget(float v);
  bool IsMusicVolumeFadeDone() { return music_.Done(); }
  bool IsDrawEnvSlideDone() { return slide_.Done(); }
  void SetDrawEnvSlideSpeed(float v) { slide_.SetSpeed(v); }
  void SetDrawEnvSlidePos(float v) { slide_.SetPosition(v); }
  void SetTextBounds(TRect r) { textBounds_ = r; }
  void SetTextBoundsXY(int32_t x, int32_t y);
  void SetTextBoundsLTRB(int32_t l, int32_t t, int32_t r, int32_t b);
  void SetSceneSaySpec(TSaySpecArg arg);
  void ModifySceneSaySpec(TSaySpecArg arg);
  void ChainTo(std::string scene) { chainRequest_ = scene; }
  void ChainToSubScene(std::string scene) { subRequest_ = scene; }
  void GameOver() { gameOver_ = true; }
  void ReturnFromScene();
  void DoPopup(std::string graphic, std::string title, std::string body);
  void PauseGame();
  void QuitGame();
  void QuitToLastMenu();
  void DisplayFlash(std::string movie);
  void AdjustBGVoxAlpha(float alpha);
  void ZapZone(std::string zone);
  void DoInvAdd(std::string item, int32_t bag);
  int LuaConversationMode(lua_State* L);
  int LuaGrabString(lua_State* L);
  int LuaGrabFormattedString(lua_State* L);
  int LuaGrabSpeechLine(lua_State* L);

 private:
  // Runs `fn` for each actor in list order; actors spawned meanwhile wait
  // for the next time, actors removed meanwhile are skipped.
  void ForEachActor(const std::function<void(tGirl*)>& fn);
  void AddBackground(const std::string& image, int depth, int blend);
  void AddToBounds(const TRect& rect);
  void LoadBackgrounds(lua_State* L, int spec);
  void DiagnosticLoad(const std::string& file);
  bool RunScriptFile(const std::string& file);
  void RemoveActor(size_t index);
  void DrawMeshOverlay();
  void DrawPathOverlay();
  void DrawZoneOverlay();
  // Update steps that may replace what the scene holds; true when the
  // update must stop there.
  bool ServeGameOver();
  void ServePopup();
  void ServeSceneRequests();
  void ChoiceClick(TVec2 screen);
  void ShowTooltipFor(tGirl* actor);
  // The world and screen layers' draw parameters through the slide.
  // The rectangle the fade fills for a scene drawn at `origin`.
  TRect FadeRect(TVec2 origin) const;

  std::string name_;
  std::string folder_;
  std::string scriptFile_;
  std::unique_ptr<TStringTable> strings_;
  std::unique_ptr<TScript> script_;
  lua_State* L_ = nullptr;
  TVec2 origin_;
  tMesh ground_;
  std::vector<std::shared_ptr<TAnimatedTexture>> atlases_;
  std::shared_ptr<TSprite> world_, screen_, overHud_;
  // Background pictures not found in an atlas, in load order.
  std::vector<std::unique_ptr<tLargeImage>> backgrounds_;
  std::vector<std::unique_ptr<tGirl>> actors_;
  tGirl* mainActor_ = nullptr;
  tGirl* pointed_ = nullptr;
  TVec2 margin_{140, 140};
  TVec2 camera_;
  TVec2 screenSize_{800, 600};
  TVec2 screenPos_;
  int32_t mode_ = 0;
  float roomY0_ = 0, roomY1_ = 600, roomS0_ = 1, roomS1_ = 1;
  TRect bounds_{};
  bool boundsSet_ = false;
  bool orderDirty_ = false;
  bool mouseDown_ = false;
  TVec2 clickWorld_, clickScreen_, cursor_;
  tSceneFade fade_;
  tMusicFade music_;
  tDrawEnvSlide slide_;
  bool choiceMade_ = false;
  bool bgAborted_ = false;
  bool conversation_ = false;
  tGirl* conversationActor_ = nullptr;
  std::unique_ptr<tChoiceWindow> choice_;
  std::unique_ptr<tSceneTooltip> tooltip_;
  TSaySpec saySpec_ = DefaultSaySpec();
  TRect textBounds_{10, 10, 790, 590};
  std::string chainRequest_, subRequest_;
  bool gameOver_ = false;
  bool closeRequested_ = false;
  bool popup_ = false;
  std::string popupGraphic_, popupTitle_, popupBody_;
  // The sub-scene (owned by the main scene that opened it).
  std::unique_ptr<tScene> sub_;

 public:
  // The scene's say settings before a script changes them (tooltip and
  // choice window).
  static TSaySpec DefaultSaySpec();
  // A sub-scene starts with the say settings of the scene that opened it.
  void CopySaySpec(const TSaySpec& spec) { saySpec_ = spec; }
};

// A text written as a script string literal: quoted, with quotes,
// backslashes and control characters escaped, so it reads back as the same
// text and never as code.
std::string ScriptStringLiteral(const std::string& text);

// Registers the scene-layer classes (tGirl, tScene) with the game-object
// layer; the class tables appear in states bound after this call.
void RegisterSceneClasses();
