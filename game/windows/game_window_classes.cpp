/*
 * Registers the game's window types with the window script and wires game-wide hooks. The
 * GameWindowClasses constructor installs the creators, the diary class, the modal-push binding,
 * the error box, the HUD busy query and the icon-strip hooks. Its destructor clears the two static
 * hooks, while the error-box registration ends with the member that holds it.
 */
#include "game/windows/game_window_classes.h"

#include "game/adventure/debug_trace.h"
#include "game/adventure/game_bindings.h"
#include "game/adventure/scene/game_window.h"
#include "game/adventure/scene/scene.h"
#include "game/windows/atlas_image.h"
#include "game/windows/dialog.h"
#include "game/windows/diary.h"
#include "game/windows/icon_strip.h"
#include "game/windows/intercept.h"
#include "game/windows/menu_sprite.h"
#include "game/windows/overhud.h"
#include "game/windows/sub_game.h"
#include "game/windows/transition_window.h"
#include "game/windows/zv_window.h"
#include "ui/window_script.h"

void RegisterGameWindowTypes(TWindowScript& script) {
  // The shared game creators are registered first, then this module's types under their layout
  // names.
  RegisterGameWindowCreators(script);
  script.RegisterCreator("zvWindow", &zvWindow::Create);
  script.RegisterCreator("zvModalWindow", &zvModalWindow::Create);
  script.RegisterCreator("tZVButton", &tZVButton::Create);
  script.RegisterCreator("tIntercept", &tIntercept::Create);
  script.RegisterCreator("TOverhud", &TOverhud::Create);
  script.RegisterCreator("tTransitionWindow", &tTransitionWindow::Create);
  script.RegisterCreator("tAnimatedWindow", &tAnimatedWindow::Create);
  script.RegisterCreator("tAtlasImage", &tAtlasImage::Create);
  script.RegisterCreator("tMenuSprite", &tMenuSprite::Create);
  script.RegisterCreator("TDialog", &TDialog::Create);
  script.RegisterCreator("tIconStrip", &tIconStrip::Create);
  script.RegisterCreator("tIcon", &tIcon::Create);
  script.RegisterCreator("tSubGame", &tSubGame::Create);
}

namespace {

// The game screen's step updates the player's strip through this, and
// shows its chrome from bag 0's scroll state.
class IconStripHooks : public TGameStripHooks {
 public:
  // Fills out only for a tIconStrip, and only while the global inventory is a tInventory; in every
  // other case it returns false and leaves out unchanged.
  bool GetState(TWindow* window, State& out) override {
    if (!dynamic_cast<tIconStrip*>(window)) return false;
    auto* bag = dynamic_cast<tInventory*>(GetGameGlobalObjects().inventory);
    if (!bag) return false;
    out.items = bag->Count();
    out.target = bag->TargetIndex();
    out.visible = bag->VisibleCount();
    return true;
  }
  std::string Update(TWindow* window) override { return static_cast<tIconStrip*>(window)->Update(); }
};

// A single instance at namespace scope, so the pointer handed to TGame outlives any
// GameWindowClasses.
IconStripHooks iconStripHooks;

}  // namespace

GameWindowClasses::GameWindowClasses(TWindowScript& script) {
  RegisterGameWindowTypes(script);
  RegisterDiaryClass();
  RegisterGamePushModal(script.GetState());
  errorBox_ = InstallScriptErrorBox();
  // The HUD's click mask lets presses through while an actor of the main
  // scene waits for a click.
  tIntercept::SetBusyQuery([] {
    tScene* scene = tScene::Main();
    return scene && scene->AnyWaitingForClick();
  });
  TGame::SetStripHooks(&iconStripHooks);
}

GameWindowClasses::~GameWindowClasses() {
  // Unhooks both statics, so neither TGame nor tIntercept keeps using these hooks after this
  // object ends.
  TGame::SetStripHooks(nullptr);
  tIntercept::SetBusyQuery(nullptr);
}
