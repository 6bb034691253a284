#pragma once
// TButton ("Button"): a push, toggle or radio button. It is a layered window
// with one layer per look (idle, pressed, hovered, and for toggles and
// radios the on-state's hovered look); every look is a TImage child. A press
// plays the click sound, runs the button's action and tells the layer, and
// may close the layer ("close"). Radio buttons switch off the others of
// their group (the stretch of siblings that starts at a "beginGroup"
// button).
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ui/layered_window.h"
#include "ui/pressable.h"
#include "ui/widget_interfaces.h"
#include "ui/window_spider.h"

class TSound;
class TTexture;
class TLuaFunction;

// Button kinds ("type").
enum : int { kButtonPush = 0, kButtonToggle = 1, kButtonRadio = 2 };

// Bits of TButton::SetButtonFlags.
enum : int {
  kButtonSendToParent = 0x1,
  kButtonOn = 0x2,
  kButtonClose = 0x4,
  kButtonDefault = 0x8,
  kButtonCancel = 0x10,
};

// Mouse states; Press passes kMouseStatePressRun to ApplyState once.
enum : int { kMouseStateIdle = 0, kMouseStatePressed = 1, kMouseStateHovered = 2, kMouseStatePressRun = 3 };

class TButton : public TLayeredWindow,
                public TPressable,
                public TLabelled,
                public TToggleable,
                public TCommandTarget {
 public:
  // What a press runs.
  class Action {
   public:
    virtual ~Action() = default;
    virtual void Run(TButton& button) = 0;
  };
  // Runs a script function from the scripts' message loop.
  class LuaAction : public Action {
   public:
    explicit LuaAction(std::unique_ptr<TLuaFunction> function);
    ~LuaAction() override;
    void Run(TButton& button) override;

   private:
    std::unique_ptr<TLuaFunction> function_;
  };

  TButton();
  ~TButton() override;
  static std::unique_ptr<TWindow> Create();
  const char* GetClassName() const override { return "TButton"; }
  bool IsKindOf(TWindowClassId id) const override { return id == &TButton::Create || TLayeredWindow::IsKindOf(id); }

  bool OnAdded() override;
  void Init(const TWindowStyle& style) override;
  void PostInit(const TWindowStyle& style) override;
  bool OnMouseDown(TWindowPoint p) override;
  bool OnMouseUp(TWindowPoint p) override;
  bool OnMouseMove(TWindowPoint p) override;
  bool OnMouseLeave() override;

  // A full press: look, click sound, action and messages, then the on-state
  // of toggles and radios. False when the button left the screen or its
  // layer is no longer the top one.
  bool Press() override;
  // The action and messages only; true when the action took the button off
  // the screen (the button must not be touched then).
  bool DoPress() override;
  bool IsDefaultButton() const override { return (buttonFlags_ & kButtonDefault) != 0; }
  bool IsCancelButton() const override { return (buttonFlags_ & kButtonCancel) != 0; }

  // Plays the sound of a state change and shows the layer of the state.
  virtual void ApplyState(int state, int previous);
  virtual void SetMouseState(int state);
  int MouseState() const { return mouseState_; }

  bool IsOn() const override { return (buttonFlags_ & kButtonOn) != 0; }
  // A radio button switched on switches off the rest of its group.
  void SetOn(bool on) override;
  void Toggle();
  void SetKind(int kind) { kind_ = kind; }
  int Kind() const { return kind_; }
  void SetButtonFlags(int bits) { buttonFlags_ = bits & 0x1F; }
  int ButtonFlags() const { return buttonFlags_; }
  void SetAction(std::unique_ptr<Action> action) { action_ = std::move(action); }
  void SetCommand(std::unique_ptr<TLuaFunction> command) override;
  // Index 1: click sound; 2: rollover sound. An empty or unknown name
  // leaves no sound at that index.
  void SetButtonSound(int index, const std::string& name);
  bool HasSound(int index) const { return index >= 0 && index < 3 && sounds_[index] != nullptr; }
  // Copies the picture's pixels as the hit mask; no picture: unchanged.
  void SetHitMask(const std::shared_ptr<TTexture>& texture);
  // Drops the hit mask: the whole rectangle is the button again.
  void ClearHitMask() {
    hitMask_.clear();
    maskWidth_ = maskHeight_ = 0;
  }
  int MaskWidth() const { return maskWidth_; }
  int MaskHeight() const { return maskHeight_; }

  // The point is outside the button or on a dark mask pixel; then the
  // button is reset as if the mouse had left.
  bool IsOutsideHitArea(TWindowPoint p);

  // The child text window named "label".
  std::string GetLabel() const override;
  void SetLabel(const std::string& text) override;

 private:
  // The layer a kind, on-state and mouse state show; -1: leave as is.
  int LayerFor(int state) const;
  void PlaySound(int index);

  int kind_ = kButtonPush;
  int mouseState_ = kMouseStateIdle;
  int buttonFlags_ = 0;
  // Shared so that a press keeps its action alive while it runs, even when
  // the action replaces itself or destroys the button.
  std::shared_ptr<Action> action_;
  std::array<std::shared_ptr<TSound>, 3> sounds_;
  std::vector<uint32_t> hitMask_;  // 0xAARRGGBB
  int maskWidth_ = 0, maskHeight_ = 0;
  // Cleared by the destructor: a press finds out whether its action
  // destroyed the button.
  std::shared_ptr<bool> alive_;
};

// Switches off the radio buttons of a group: pass 0 finds the group start
// at or before `button` among the children in creation order, pass 1 turns
// off every other button from there to the next group start.
class TRadioButtonSpider : public TWindowSpider {
 public:
  TRadioButtonSpider(TButton* button, int pass, TWindow* groupStart = nullptr)
      : button_(button), pass_(pass), groupStart_(groupStart) {}
  bool Visit(TWindow* window) override;
  TWindow* GroupStart() const { return groupStart_; }

 private:
  TButton* button_;
  int pass_;
  TWindow* groupStart_;
  bool started_ = false;
};
