/*
 * Implements buttons. Init reads the style into kind, flags, sounds, hit mask, per-look images and
 * a script command. The mouse handlers move mouseState_ between idle, pressed and hovered, and the
 * window manager tracks the button whenever it is not idle. Press and DoPress run the action and
 * post kButtonPress. Every state change goes through SetMouseState and ApplyState, which pick the
 * layer from kind and on-state and play sounds. An action may destroy its button, so presses copy
 * alive_ and action_ before running it and check the flag afterwards.
 */
#include "ui/widgets/button.h"

#include <cmath>

#include "app/log.h"
#include "app/settings.h"
#include "gfx/texture.h"
#include "script/lang/lua.h"
#include "script/lua_handles.h"
#include "sound/sound.h"
#include "ui/message.h"
#include "ui/modal_window.h"
#include "ui/widgets/image.h"
#include "ui/widgets/text.h"
#include "ui/widgets/widget_numbers.h"
#include "ui/window_manager.h"
#include "ui/window_script.h"
#include "ui/window_style.h"

namespace {

// Mask pixels whose red, green and blue are all at most this are not part
// of the button.
constexpr int kMaskThreshold = 19;

TWindowManager* Manager() { return TWindowManager::Get(); }

// A boolean entry of a plain table, read like the style getters read one.
bool TableFlag(const TLuaTable& table, const char* key) {
  // Booleans count as themselves and numbers (numeric strings too) count as nonzero. Any other
  // non-nil value counts as true, so hflip = 1 is on and hflip = 0 is off.
  lua_State* L = table.State();
  table.Push();
  if (!lua_istable(L, -1)) {
    lua_pop(L, 1);
    return false;
  }
  lua_pushstring(L, key);
  lua_gettable(L, -2);
  bool on = false;
  if (lua_isboolean(L, -1)) on = lua_toboolean(L, -1) != 0;
  else if (lua_isnumber(L, -1)) on = lua_tonumber(L, -1) != 0;
  else on = !lua_isnil(L, -1);
  // Pops the looked-up value and the table.
  lua_pop(L, 2);
  return on;
}

// The script state that outlives coroutines: handles kept by windows
// belong there.
lua_State* MainState(lua_State* L) {
  // With no manager or no script, the given state is used.
  TWindowManager* m = Manager();
  if (m && m->Script()) return m->Script()->GetState();
  return L;
}

// "GetButtonName" answers the name it was made with.
int ButtonNameFunction(lua_State* L) {
  // The single upvalue is the button name captured when the closure was made.
  lua_pushvalue(L, lua_upvalueindex(1));
  return 1;
}

}  // namespace

// ---- Actions ----------------------------------------------------------------

TButton::LuaAction::LuaAction(std::unique_ptr<TLuaFunction> function) : function_(std::move(function)) {}

TButton::LuaAction::~LuaAction() = default;

void TButton::LuaAction::Run(TButton& button) {
  TWindowManager* m = Manager();
  TWindowScript* script = m ? m->Script() : nullptr;
  if (!script || !function_) return;
  lua_State* L = script->GetState();
  auto message = std::make_unique<TMessage>(kCommandOnly, "LuaAction:" + button.GetName());
  // The name is stored as a value, so any text (quotes, "]]") comes back
  // exactly.
  const std::string& name = button.GetName();
  // Before each run, the global GetButtonName is replaced by a closure bound to this button's
  // name, so it answers the button being pressed.
  lua_pushstring(L, "GetButtonName");
  lua_pushlstring(L, name.data(), name.size());
  lua_pushcclosure(L, &ButtonNameFunction, 1);
  lua_rawset(L, LUA_GLOBALSINDEX);
  // The function is pushed so that the new TLuaFunction wraps it from the top of the stack, the
  // same pattern SetCommand uses.
  function_->Push(L);
  script->DeliverToScript(std::move(message), std::make_unique<TLuaFunction>(L));
}

// ---- Construction -----------------------------------------------------------

TButton::TButton() : TLayeredWindow(4), alive_(std::make_shared<bool>(true)) {}

// alive_ is cleared first so a Press running up the stack sees the destruction. OnMouseLeave then
// untracks a non-idle button from the window manager.
TButton::~TButton() {
  *alive_ = false;
  OnMouseLeave();
}

std::unique_ptr<TWindow> TButton::Create() { return std::make_unique<TButton>(); }

bool TButton::OnAdded() {
  SetMouseState(kMouseStateIdle);
  return true;
}

void TButton::Init(const TWindowStyle& style) {
  TWindow::Init(style);
  std::string sound = style.GetString("sound", "");
  std::string rollover = style.GetString("rolloversound", "");
  std::string mask = style.GetString("mask", "");
  kind_ = TruncatedInt(style.GetNumber("type", 0), -8, 7, 0);
  float scale = static_cast<float>(style.GetNumber("scale", 1));
  // A non-finite scale falls back to 1.
  if (!std::isfinite(scale)) scale = 1.0f;

  // The group start (window flag) is already set by the base Init, so a
  // button that starts on clears only its own group.
  int bits = 0;
  if (style.GetBool("sendToParent", false)) bits |= kButtonSendToParent;
  if (style.GetBool("close", false)) bits |= kButtonClose;
  if (style.GetBool("default", false)) bits |= kButtonDefault;
  if (style.GetBool("cancel", false)) bits |= kButtonCancel;
  if (style.GetBool("on", false)) SetOn(true);
  // kButtonOn is carried over from the SetOn just above. Calling SetOn after SetButtonFlags would
  // keep the flag, but the radio group clearing would run too; in this order the other bits
  // replace whatever flags were there.
  SetButtonFlags(bits | (buttonFlags_ & kButtonOn));

  if (!sound.empty()) SetButtonSound(1, sound);
  if (!rollover.empty()) SetButtonSound(2, rollover);
  if (!mask.empty()) SetHitMask(TTexture::Get(mask, 0));

  if (std::unique_ptr<TLuaTable> graphics = style.GetTable("graphics")) {
    int flip = (TableFlag(*graphics, "hflip") ? kImageMirrorX : 0) | (TableFlag(*graphics, "vflip") ? kImageMirrorY : 0);
    bool rotate = TableFlag(*graphics, "rotate");
    // Toggles and radios have four looks, push buttons three; look i goes to layer i - 1.
    int looks = (kind_ == kButtonToggle || kind_ == kButtonRadio) ? 4 : 3;
    TWindow* latest = nullptr;
    for (int i = 1; i <= looks; ++i) {
      std::string entry = graphics->GetString(static_cast<double>(i), "");
      SelectLayer(i - 1);
      if (!entry.empty()) {
        auto image = std::make_unique<TImage>();
        image->SetFlip(flip);
        image->SetRotate(rotate);
        image->SetImage(TTexture::Get(entry, 0), scale);
        image->SetName("image" + std::to_string(i - 1));
        latest = AddChild(std::move(image), true);
      } else if (latest) {
        AddToCurrentLayer(latest);
      }
    }
    FitToChildren();
  }

  if (std::unique_ptr<TLuaFunction> command = style.GetFunction("command")) SetCommand(std::move(command));
  SelectLayer(-1);
}

void TButton::PostInit(const TWindowStyle& style) {
  TLayeredWindow::PostInit(style);
  // The idle look is applied again after the base PostInit.
  SetMouseState(kMouseStateIdle);
}

void TButton::SetCommand(std::unique_ptr<TLuaFunction> command) {
  if (!command) return;
  // Kept on the main state: the coroutine that built the button may end.
  lua_State* main = MainState(command->State());
  command->Push(main);
  SetAction(std::make_unique<LuaAction>(std::make_unique<TLuaFunction>(main)));
}

void TButton::SetButtonSound(int index, const std::string& name) {
  // Only indices 0 to 2 exist; ApplyState plays index n when entering mouse state n.
  if (index < 0 || index >= 3) return;
  sounds_[index] = TSound::Get(name, true, 0);
}

void TButton::SetHitMask(const std::shared_ptr<TTexture>& texture) {
  if (!texture) return;
  uint32_t* pixels = nullptr;
  int pitch = 0;
  // If the lock fails, the previous mask stays.
  if (!texture->Lock(pixels, pitch) || !pixels) return;
  int w = static_cast<int>(texture->GetWidth()), h = static_cast<int>(texture->GetHeight());
  std::vector<uint32_t> copy(static_cast<size_t>(w) * static_cast<size_t>(h));
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) copy[static_cast<size_t>(y) * w + x] = pixels[static_cast<size_t>(y) * pitch + x];
  texture->Unlock();
  hitMask_ = std::move(copy);
  maskWidth_ = w;
  maskHeight_ = h;
}

// ---- Looks and sounds ------------------------------------------------------

int TButton::LayerFor(int state) const {
  // kMouseStatePressRun and other values give -1, which keeps the current layer.
  if (state < kMouseStateIdle || state > kMouseStateHovered) return -1;
  if (kind_ == kButtonPush) return state;
  if (kind_ != kButtonToggle && kind_ != kButtonRadio) return -1;
  if (!IsOn()) return state;
  // When on: idle shows layer 1 (the pressed look), pressed shows layer 0, and hovered shows layer
  // 3.
  static const int kOnLayers[3] = {1, 0, 3};
  return kOnLayers[state];
}

void TButton::PlaySound(int index) {
  if (index >= 0 && index < 3 && sounds_[index]) sounds_[index]->Play(false);
}

void TButton::ApplyState(int state, int previous) {
  // Entering a state plays its sound: in practice the rollover sound on
  // entering the hovered state (the click sound is played by Press).
  if (state != previous && state != kMouseStatePressed && previous != kMouseStatePressRun && state >= 0 && state < 3 &&
      sounds_[state] && IsVisible())
    PlaySound(state);
  int layer = LayerFor(state);
  if (layer >= 0) SelectLayer(layer);
}

void TButton::SetMouseState(int state) {
  int previous = mouseState_;
  mouseState_ = state;
  if (state == kMouseStateHovered && previous == kMouseStateIdle && GetSettingFlag("verbosedebug"))
    Log("Button hovered: '%s'", GetName().c_str());
  ApplyState(state, previous);
}

// ---- Mouse -----------------------------------------------------------------

bool TButton::IsOutsideHitArea(TWindowPoint p) {
  bool inside = GetLocalRect().Contains(p);
  if (inside && maskWidth_ >= 1 && maskHeight_ >= 1) {
    // Mapped in floating point: a mask larger than the button has a factor
    // below 1, which integer arithmetic would turn into a division by 0.
    double fx = static_cast<double>(Width()) / maskWidth_, fy = static_cast<double>(Height()) / maskHeight_;
    double column, row;
    if (GetSettingFlag("fixbuttonmask")) {
      // The two settings map differently. With width 100, mask 50 (fx 2) and x 80, dividing gives
      // column 40, but multiplying gives 160, which is out of range and so outside.
      column = p.x / fx;
      row = p.y / fy;
    } else {
      column = p.x * fx;
      row = p.y * fy;
    }
    column = std::trunc(column);
    row = std::trunc(row);
    // Points that map outside the mask count as outside.
    if (!(column >= 0 && column < maskWidth_ && row >= 0 && row < maskHeight_)) {
      inside = false;
    } else {
      uint32_t pixel = hitMask_[static_cast<size_t>(row) * maskWidth_ + static_cast<size_t>(column)];
      int r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
      // A pixel is part of the button unless red, green and blue are all 19 or less; alpha is
      // ignored.
      inside = r > kMaskThreshold || g > kMaskThreshold || b > kMaskThreshold;
    }
  }
  if (inside) return false;
  // Being outside also resets the button to idle and untracks it.
  OnMouseLeave();
  return true;
}

bool TButton::OnMouseDown(TWindowPoint p) {
  if (mouseState_ == kMouseStateIdle)
    if (TWindowManager* m = Manager()) m->Track(this);
  SetMouseState(kMouseStatePressed);
  // The result is ignored. A press on a dark mask pixel drops straight back to idle, and OnMouseUp
  // then does nothing.
  IsOutsideHitArea(p);
  return true;
}

bool TButton::OnMouseMove(TWindowPoint p) {
  if (IsOutsideHitArea(p)) return false;
  if (mouseState_ == kMouseStateIdle) {
    SetMouseState(kMouseStateHovered);
    if (TWindowManager* m = Manager()) m->Track(this);
  }
  return true;
}

bool TButton::OnMouseUp(TWindowPoint p) {
  // An up without a press or hover, or outside the hit area, is consumed without effect.
  if (mouseState_ == kMouseStateIdle || IsOutsideHitArea(p)) return true;
  // Only a pressed button is pressed. False means the button may be destroyed or its layer is no
  // longer on top, so it must not be touched.
  if (mouseState_ == kMouseStatePressed && !Press()) return true;
  // A button still displayed goes to hovered; otherwise it resets to idle.
  if (IsDisplayed()) SetMouseState(kMouseStateHovered);
  else OnMouseLeave();
  return true;
}

bool TButton::OnMouseLeave() {
  if (mouseState_ != kMouseStateIdle)
    if (TWindowManager* m = Manager()) m->Untrack(this);
  SetMouseState(kMouseStateIdle);
  return true;
}

// ---- Pressing ----------------------------------------------------------------

bool TButton::Press() {
  ApplyState(kMouseStatePressRun, kMouseStatePressed);
  if (sounds_[1] && IsDisplayed()) PlaySound(1);
  // The local copy of alive_ stays readable even if the action destroys the button.
  std::shared_ptr<bool> alive = alive_;
  bool offScreen = DoPress();
  if (!*alive) return false;
  if (!offScreen) {
    // Toggles and radios change their on-state only if the button stayed on the screen.
    if (kind_ == kButtonRadio) SetOn(true);
    else if (kind_ == kButtonToggle) Toggle();
    TWindowManager* m = Manager();
    if (m && GetModal() == m->TopModal()) return true;
  }
  OnMouseLeave();
  return false;
}

bool TButton::DoPress() {
  TWindowManager* m = Manager();
  if (!m) return false;
  // Name and flags are copied before the action runs, because the button may not survive it.
  const std::string name = GetName();
  const int flags = buttonFlags_;
  if (GetSettingFlag("verbosedebug")) Log("Button pressed: '%s'", name.c_str());
  TModalWindow* layer = GetModal();
  if ((flags & kButtonClose) && layer) {
    // The layer's Identifier is what TModalWindow::OnMessage passes to CloseModal; gReturnValue
    // receives the button's name.
    m->PostMessage(std::make_unique<TMessage>(kCloseWindow, layer->Identifier()));
    if (TWindowScript* script = m->Script()) script->SetGlobal("gReturnValue", name);
  }
  TWindow* target = GetParent();
  // sendToParent aims at the parent of the top layer, or at nothing when there is no layer.
  if (flags & kButtonSendToParent) target = m->TopModal() ? m->TopModal()->GetParent() : nullptr;
  auto message = std::make_unique<TMessage>(kButtonPress, name, target);
  // Without an action, the press message is posted and the button stays on screen.
  if (!action_) {
    m->PostMessage(std::move(message));
    return false;
  }
  // Local copies keep the action alive while it runs, even if it replaces action_ or destroys the
  // button.
  std::shared_ptr<Action> action = action_;
  std::shared_ptr<bool> alive = alive_;
  TModalWindow* screen = m->GetScreen();
  action->Run(*this);
  // Still on screen means the button is alive and remains under the screen window captured before
  // the action.
  bool onScreen = *alive && screen && screen->IsAncestorOf(this);
  if (onScreen) {
    m->PostMessage(std::move(message));
    return false;
  }
  // Off screen, only a sendToParent message is still posted, with a target that has left the
  // screen cleared; any other message is dropped.
  if (flags & kButtonSendToParent) {
    // The action may have taken the target away too.
    if (message->target && !(screen && screen->IsAncestorOf(message->target))) message->target = nullptr;
    m->PostMessage(std::move(message));
  }
  return true;
}

// ---- On-state ----------------------------------------------------------------

bool TRadioButtonSpider::Visit(TWindow* window) {
  // Pass 0 remembers the latest group start up to and including the button, then stops.
  if (pass_ == 0) {
    if (window->GetFlags() & kWindowGroupStart) groupStart_ = window;
    return window != button_;  // stops after this button
  }
  // Pass 1 skips until it reaches the group start and stops at the next one. A later button that
  // begins its own group is therefore left alone.
  if (!started_) {
    if (window != groupStart_) return true;
    started_ = true;
  } else if (window->GetFlags() & kWindowGroupStart) {
    return false;
  }
  // Every other TButton in the range is switched off; other windows are skipped. SetOn(false) does
  // not start another search.
  if (window != button_)
    if (auto* other = dynamic_cast<TButton*>(window)) other->SetOn(false);
  return true;
}

void TButton::SetOn(bool on) {
  if (kind_ == kButtonRadio && on)
    if (TWindow* parent = GetParent()) {
      TRadioButtonSpider find(this, 0);
      parent->Visit(find, true);
      // Without a group start, no sibling is changed.
      if (find.GroupStart()) {
        TRadioButtonSpider clear(this, 1, find.GroupStart());
        parent->Visit(clear, true);
      }
    }
  if (on) buttonFlags_ |= kButtonOn;
  else buttonFlags_ &= ~kButtonOn;
  // The state is applied again so the layer matches the new on-state.
  SetMouseState(mouseState_);
  if (TWindowManager* m = Manager()) m->Invalidate();
}

void TButton::Toggle() {
  // Unlike SetOn, Toggle neither clears a radio group nor invalidates the window manager.
  buttonFlags_ ^= kButtonOn;
  SetMouseState(mouseState_);
}

// ---- Label -----------------------------------------------------------------

std::string TButton::GetLabel() const {
  // Uses the first child named "label" that is a TText; with none, the label is empty.
  for (const auto& child : Children())
    if (child->GetName() == "label")
      if (auto* text = dynamic_cast<TText*>(child.get())) return text->GetText();
  return std::string();
}

void TButton::SetLabel(const std::string& text) {
  // Without such a child, the text is discarded.
  for (const auto& child : Children())
    if (child->GetName() == "label")
      if (auto* label = dynamic_cast<TText*>(child.get())) {
        label->SetText(text);
        return;
      }
}
