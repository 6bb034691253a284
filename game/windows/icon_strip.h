#pragma once
// The inventory strip on the game screen.
//
// tIconStrip ("tIconStrip") shows one bag as a row of icon slots. Layout
// keys: "maxicons" (slots made, 0..256; more is clamped with a log line),
// "iconbase" (slots are named "<iconbase>_<slot>"), "ibase_x" (x of slot
// 0), "igap_x" (slot width and spacing), "h" (the strip's and every slot's
// height), "bag" (the bag number, BAG.BAG_INV = 0), "visibleicons" (slots
// seen at once), "icongen" (a function called once per slot with (bag,
// slot); the function it returns runs when that slot is clicked) and "font"
// ({face, size, colour} of the captions; "fonts/arial.mvec", 20, white by
// default). The strip becomes ibase_x + maxicons × igap_x wide; whatever
// lies past the visible slots is cut off by the window that holds it.
//
// Each update the strip tells the bag its visible slots, steps the bag's
// scroll (the slots move left by igap_x × scroll), and fills slot i from
// the bag's i-th item: the slot named "<bag name>_obj_<i>" (so "iconbase"
// must be "BAG_INV_obj" for the player's bag) shows the item's picture
// ("bar_anim", else "anim"), caption and overtext, or is drawn empty while
// the item is in use or hidden; slots past the last item are hidden. The
// game screen calls Update from its logic steps; until something does, the
// strip updates itself every 16 ms on its layer's clock.
//
// tIcon ("tIcon") is one slot: the pointer entering plays
// "audio/sfx/inv_rollover" (not while a movie plays) and enlarges the
// picture to 1.2; while hovered its caption is shown centred above the slot
// in a box of the game-wide caption colours ("SetCaptionColorIn",
// "SetCaptionColorEdge") 2 pixels larger than the text; a release on the
// hovered slot runs its click function (errors reported as
// "tIcon::OnMouseUp"; a slot without one logs "tIcon with NO FUNCTION!").
#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "game/front/inventory.h"
#include "game/windows/zv_window.h"

class TLuaFunction;
class TSprite;
class TTextSprite;
class TTexture;
class tIconStrip;

class tIcon : public zvWindow {
 public:
  tIcon();
  ~tIcon() override;
  static std::unique_ptr<TWindow> Create() { return std::make_unique<tIcon>(); }
  const char* GetClassName() const override { return "tIcon"; }
  bool IsKindOf(TWindowClassId id) const override { return id == &tIcon::Create || zvWindow::IsKindOf(id); }

  void Draw() override;
  void DrawOverlay() override;
  bool OnMouseMove(TWindowPoint p) override;
  bool OnMouseLeave() override;
  bool OnMouseDown(TWindowPoint p) override;
  bool OnMouseUp(TWindowPoint p) override;

  // The function a click runs (taken from the top of `L`'s stack, popped);
  // a value that is not a function leaves the slot without one.
  void SetClickFunction(lua_State* L);
  bool HasClickFunction() const { return click_ != nullptr; }

  // What the slot shows. A picture name that did not change keeps the
  // picture loaded before.
  void SetPicture(const std::string& name, std::shared_ptr<TTexture> picture);
  const std::string& PictureName() const { return pictureName_; }
  void SetEmpty(bool empty) { empty_ = empty; }
  bool IsEmpty() const { return empty_; }
  void SetCaption(const std::string& text);
  const std::string& Caption() const { return caption_; }
  void SetOvertext(const std::string& text, const float (&color)[4], int flags);
  void SetFont(const std::string& face, int size, uint32_t argb);
  bool IsHovered() const { return hovered_; }

 private:
  std::unique_ptr<TLuaFunction> click_;
  std::string pictureName_;
  std::shared_ptr<TSprite> picture_;
  std::shared_ptr<TTextSprite> captionSprite_;
  std::shared_ptr<TTextSprite> overtext_;
  std::string caption_;
  std::string fontFace_ = "fonts/arial.mvec";
  int fontSize_ = 20;
  uint32_t fontColor_ = 0xFFFFFFFF;
  uint32_t overtextColor_ = 0;
  bool overtextStyled_ = false;
  bool hovered_ = false;
  bool empty_ = false;
};

class tIconStrip : public zvWindow, public tInventoryStripView {
 public:
  static constexpr int kMaxIcons = 256;
  static constexpr int kStepMs = 16;

  tIconStrip();
  ~tIconStrip() override;
  static std::unique_ptr<TWindow> Create() { return std::make_unique<tIconStrip>(); }
  const char* GetClassName() const override { return "tIconStrip"; }
  bool IsKindOf(TWindowClassId id) const override { return id == &tIconStrip::Create || zvWindow::IsKindOf(id); }

  void Init(const TWindowStyle& style) override;
  bool OnTimer() override;

  // One update of the strip (scroll, then every slot) for the game screen's
  // logic step. Returns the caption of the hovered item, else that of the
  // item in use when it is in this bag, else "". From the first call on,
  // the strip no longer updates itself.
  std::string Update();

  // tInventoryStripView
  int SlotSpacing() const override { return gap_; }
  int SlotHeight() const override { return Height(); }
  TVec2 StripToScreen(TVec2 p) const override;

  int MaxIcons() const { return maxIcons_; }
  int VisibleIcons() const { return visibleIcons_; }
  int BagNumber() const { return bag_; }
  bool UpdatesItself() const { return updatesItself_; }

 private:
  std::string Step();
  // The bag shown, or null without a game state or with a bad number.
  tInventory* Bag() const;

  int maxIcons_ = 0;
  int baseX_ = 0;
  int gap_ = 0;
  int bag_ = 0;
  int visibleIcons_ = 0;
  std::string iconBase_;
  bool updatesItself_ = true;
  // Items whose pictures were reported missing (reported once each).
  std::set<std::string> missingReported_;
  // A slot the update looks for is missing (a wrong "iconbase"); said once.
  bool missingSlotReported_ = false;
};
