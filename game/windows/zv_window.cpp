/*
 * Implements the game's modal layer, its button and the script-facing PushModal. A zvModalWindow
 * takes over only the "startclose" and "quickclose" messages: it hands them to its
 * tTransitionWindow child, or closes itself through CloseNow when that child is missing. tZVButton
 * filters presses through its red mask and switches the cursor when the button becomes hovered.
 * GamePushModal creates a named zvModalWindow, pushes it and returns its identifier to Lua.
 */
#include "game/windows/zv_window.h"

#include "game/adventure/adventure_links.h"
#include "game/adventure/debug_trace.h"
#include "game/adventure/scene/cursor_list.h"
#include "game/windows/transition_window.h"
#include "script/lang/lua.h"
#include "ui/message.h"
#include "ui/window_manager.h"
#include "ui/window_style.h"

// ---- zvModalWindow ----------------------------------------------------------

bool zvModalWindow::OnMessage(TMessage& message) {
  // A close message carries a layer identifier as its name: never one of
  // ours.
  if (message.kind == kCloseWindow) return TModalWindow::OnMessage(message);
  // Any other message name goes to the base class unchanged.
  bool start = message.name == "startclose";
  if (!start && message.name != "quickclose") return TModalWindow::OnMessage(message);
  auto* slide = dynamic_cast<tTransitionWindow*>(FindChild("transition", -1));
  if (!slide) {
    DebugTrace("No transition window! Just closing!\n");
    CloseNow();
    return true;
  }
  if (start) {
    GetAdventureChannels().PlaySFX("audio/sfx/dialog_slide", false);
    slide->StartClose();
  } else {
    slide->QuickClose();
  }
  return true;
}

void zvModalWindow::CloseNow() {
  // The layer's own identifier is the close message's name, so the base class closes this layer;
  // calling TModalWindow::OnMessage directly skips the name checks above.
  TMessage close(kCloseWindow, Identifier(), this);
  TModalWindow::OnMessage(close);
}

// ---- tZVButton ----------------------------------------------------------------

void tZVButton::Init(const TWindowStyle& style) {
  TButton::Init(style);
  // The button's own red mask replaces the plain button's mask, which would
  // limit hovering too.
  ClearHitMask();
  cursor_ = style.GetString("cursor", "");
  if (cursor_.empty()) cursor_ = "cursor";
  std::string mask = style.GetString("mask", "");
  // hasMask_ stays false when no mask is named or loading fails, and then every press reaches the
  // plain button.
  hasMask_ = !mask.empty() && mask_.Load(mask);
}

bool tZVButton::OnMouseDown(TWindowPoint p) {
  if (hasMask_ && !mask_.Blocks(p.x, p.y)) return false;
  return TButton::OnMouseDown(p);
}

void tZVButton::ApplyState(int state, int previous) {
  TButton::ApplyState(state, previous);
  if ((state & kMouseStateHovered) && !(previous & kMouseStateHovered)) TCursorList::Get().Activate(cursor_);
}

// ---- The game's PushModal -----------------------------------------------------------

namespace {

int GamePushModal(lua_State* L) {
  // A non-string first argument gives an empty name; lua_strlen keeps embedded zero bytes in the
  // name.
  std::string name = lua_isstring(L, 1) ? std::string(lua_tostring(L, 1), lua_strlen(L, 1)) : std::string();
  TWindowManager* m = TWindowManager::Get();
  if (!m) {
    lua_pushstring(L, "");
    return 1;
  }
  auto layer = std::make_unique<zvModalWindow>();
  layer->SetName(name);
  // Read before the move, because the moved-from unique_ptr is empty afterwards.
  std::string id = layer->Identifier();
  m->PushModal(std::move(layer));
  lua_pushlstring(L, id.data(), id.size());
  return 1;
}

}  // namespace

void RegisterGamePushModal(lua_State* L) { lua_register(L, "PushModal", &GamePushModal); }
