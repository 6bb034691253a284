#pragma once
// TWindow: the base of everything on screen. Windows form a tree; a parent
// owns its children, the front of the child list is the topmost child.
#include <memory>
#include <string>
#include <vector>

#include "app/platform_event.h"
#include "ui/window_geometry.h"

class TWindow;
class TModalWindow;
class TMessage;
class TWindowAnim;
class TWindowSpider;
class TWindowStyle;

// Makes a new window of one class. A class is identified by the address of
// its creator.
using TWindowCreator = std::unique_ptr<TWindow> (*)();
using TWindowClassId = TWindowCreator;

// Window flags.
enum : int {
  kWindowModal = 0x1,
  kWindowTakesFocus = 0x2,
  kWindowOverlay = 0x4,
  kWindowGroupStart = 0x8,
  kWindowVisible = 0x100,
  kWindowOverlayDrawn = 0x400,
  kWindowOpaque = 0x800,
};

class TWindow {
 public:
  TWindow();
  TWindow(const TWindow&) = delete;
  TWindow& operator=(const TWindow&) = delete;

  static std::unique_ptr<TWindow> Create();

  virtual const char* GetClassName() const { return "TWindow"; }
  virtual bool IsKindOf(TWindowClassId id) const { return id == &TWindow::Create; }
  virtual ~TWindow();
  // Asked after the window was added with checking; false rejects the add.
  virtual bool OnAdded() { return true; }
  virtual bool Hook4() { return false; }
  // Reads "name" and the geometry keys of the description table.
  virtual void Init(const TWindowStyle& style);
  // After the children exist: with "fit", fits to them; geometry again.
  virtual void PostInit(const TWindowStyle& style);
  virtual void Draw() {}
  virtual void DrawOverlay() {}
  // Inserts at the front; with `check`, OnAdded may reject the child, which
  // is then deleted. Returns the child, or null when rejected.
  virtual TWindow* AddChild(std::unique_ptr<TWindow> child, bool check);
  // Unlinks the child and hands it back; null when it is not a child.
  virtual std::unique_ptr<TWindow> RemoveChild(TWindow* child);
  // The modal layer holding the window was taken off the stack.
  virtual void OnModalPopped() {}
  virtual void SetScroll(float fraction, float extra) {}
  virtual bool OnMessage(TMessage& message) { return false; }
  // Called by the window's animation task; true keeps it running.
  virtual bool OnTimer() { return false; }
  virtual bool OnMouseDown(TWindowPoint p) { return false; }
  virtual bool OnMouseButton(TWindowPoint p, int code) { return false; }
  virtual bool OnMouseUp(TWindowPoint p) { return false; }
  virtual bool OnMouseMove(TWindowPoint p) { return false; }
  virtual bool OnMouseLeave() { return false; }
  virtual bool Hook20() { return false; }
  virtual bool OnChar(unsigned char c) { return false; }
  virtual bool OnText(const std::string& utf8) { return false; }
  virtual bool OnKeyDown(int key, int modifiers) { return false; }
  virtual bool OnKeyUp(int key) { return false; }
  // Asks the window manager to show the window's tooltip.
  virtual bool OnMouseHover(TWindowPoint p);
  virtual void OnGainFocus(TWindow* previous) {}
  virtual void Hook27(void* arg) {}

  // Geometry.
  const TWindowRect& GetRect() const { return rect_; }
  TWindowRect GetLocalRect() const { return {0, 0, rect_.Width(), rect_.Height()}; }
  TWindowRect GetScreenRect() const;
  int Width() const { return rect_.Width(); }
  int Height() const { return rect_.Height(); }
  void MoveTo(int x, int y);
  void SetSize(int w, int h);
  TWindowPoint LocalToScreen(TWindowPoint p) const;
  TWindowPoint ScreenToLocal(TWindowPoint p) const;
  TWindowPoint ToParent(TWindowPoint p) const { return {p.x + rect_.left, p.y + rect_.top}; }
  static TWindowPoint ToChild(const TWindow* child, TWindowPoint p) {
    return {p.x - child->rect_.left, p.y - child->rect_.top};
  }

  // Names.
  const std::string& GetName() const { return name_; }
  void SetName(const std::string& name) { name_ = name; }
  // This window when its name matches, else a depth-first search of the
  // children front to back; depth -1 is unlimited, 0 stops.
  TWindow* FindChild(const std::string& name, int depth = -1);

  // Tree.
  TWindow* GetParent() const { return parent_; }
  TModalWindow* GetModal() const;
  const std::vector<std::unique_ptr<TWindow>>& Children() const { return children_; }
  bool IsAncestorOf(const TWindow* w) const;

  // Flags. SetFlags replaces bits 8-15 and keeps the low byte.
  int GetFlags() const { return flags_; }
  void SetFlags(int value);
  void AddFlags(int bits) { SetFlags(flags_ | bits); }
  void ClearFlags(int bits) { SetFlags(flags_ & ~bits); }
  bool IsVisible() const { return (flags_ & kWindowVisible) != 0; }
  // A window transparent to the mouse is passed over by hit tests: the
  // point goes to what lies under it.
  void SetMouseTransparent(bool transparent) { mouseTransparent_ = transparent; }
  bool IsMouseTransparent() const { return mouseTransparent_; }
  // Visible up to and including its modal layer.
  bool IsDisplayed() const;
  int Serial() const { return serial_; }

  // The child under the point (own coordinates), or this window.
  TWindow* HitTest(TWindowPoint p);
  // HitTest repeated through the levels (-1: unlimited).
  TWindow* DeepHitTest(TWindowPoint p, int depth = -1);
  // Width and height grow to cover every child; never shrinks.
  void FitToChildren();
  // Every child is removed and queued with the window manager for deletion.
  void DeleteChildren();
  // Schedules the window's animation task (made on first use).
  void Animate(int delay, bool repeat, bool fromNow, bool catchUp);
  TWindowAnim* GetAnim() const { return anim_; }
  // Applies the visitor to each child (front to back, or reverse) until it
  // answers false. Returns false when it stopped early.
  bool Visit(TWindowSpider& visitor, bool reverse = false);

  // Delivers a platform event whose position is in this window's
  // coordinates, bubbling it up when unhandled. True when handled.
  bool HandleEvent(const TPlatformEvent& event, bool focusDone);

  // Applies the geometry keys of a description table.
  void ApplyGeometry(const TWindowStyle& style);

 protected:
  // Flags below bit 8 are set by the class itself.
  void SetLowFlags(int bits) { flags_ |= (bits & 0xFF); }

 private:
  bool mouseTransparent_ = false;
  friend class TWindowAnim;
  friend class TModalWindow;
  bool IsVisibleUpToModal() const;
  void CheckCovering();
  bool Dispatch(const TPlatformEvent& event);

  TWindow* parent_ = nullptr;
  std::vector<std::unique_ptr<TWindow>> children_;  // [0] is the front
  TWindowRect rect_;
  std::string name_;
  int flags_ = kWindowVisible;
  int serial_;
  TWindowAnim* anim_ = nullptr;
};

// Draws a window and its subtree in pass 0 (all), 1 (overlay windows) or 2
// (all but those drawn in the overlay pass). False when it is invisible.
bool DrawTree(TWindow* window, int pass);

// Set by a hot key: the character event that follows the key is dropped.
// The next key press clears it, whether or not a character came.
void SetSwallowNextChar(bool on);
bool SwallowNextChar();
