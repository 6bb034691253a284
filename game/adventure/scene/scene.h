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
#include "game/adventure/scene/scene_list.h"
#include "gfx/geometry.h"

class TSprite;
class tLargeImage;
class TAnimatedTexture;
class tGirl;
class TScript;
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
  // The scene that takes input and runs procedures' scene waits: the
  // sub-scene while one is open (none exists yet), else the main scene.
  static tScene* Current();

  // Loads scene `name` into this object (resetting what it held). False,
  // with the log lines of the failing step, when the scene cannot run; the
  // scene then stays empty.
  bool LoadSceneByName(const std::string& name);
  void Reset();

  // A scene-relative path: "./x" and "x" (no "/") are taken from the scene
  // folder; anything else is used unchanged.
  std::string ResolvePath(const std::string& path) const;

  // One update step at game time `nowMs`.
  void Update(uint32_t nowMs);
  // The scene part of the game screen's logic step: updates the top scene
  // (the sub-scene while one is open, else the main scene `main`), then
  // refreshes pointing and the cursor.
  static void StepScenes(tScene& main, uint32_t nowMs);
  // Draws the world and screen layers; `origin` is the screen position of
  // the window showing the scene.
  void Draw(TVec2 origin);
  // The layer drawn above the game screen's HUD.
  void DrawOverHud(TVec2 origin);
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
  bool FadeDone() const;
  void SetFadeColorNow(TColor c) { fadeColor_ = c; }
  void SetFadeTargetColor(TColor c) { fadeTarget_ = c; }
  bool ChoiceMade() const { return choiceMade_; }
  void SetChoiceMade(bool made) { choiceMade_ = made; }
  bool BGConversationAborted() const { return bgAborted_; }
  // A picture of the scene's atlases: the atlas and frame index, or null.
  std::shared_ptr<TAnimatedTexture> FindAtlasImage(const std::string& name, int& frame) const;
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

  std::string name_;
  std::string folder_;
  std::string scriptFile_;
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
  TColor fadeColor_{0, 0, 0, 0};
  TColor fadeTarget_{0, 0, 0, 0};
  bool choiceMade_ = false;
  bool bgAborted_ = false;
};

// Registers the scene-layer classes (tGirl, tScene) with the game-object
// layer; the class tables appear in states bound after this call.
void RegisterSceneClasses();
