#pragma once
// tInventory: a bag of named items (the player's bag is "BAG_INV"), as the
// game state saves and loads it.
//
// Items are kept in the engine's string order of their names; that order is
// the order the strip shows them in, and an item's index is its position in
// it, from 0. The scrolling strip, the script methods and the item cursor
// build on this record.
//
// Saved form, in the preferences store under user U, slot S: for the k-th
// item (index order) the keys "I:S<S>:I<k>:B[<bag name>]" + "key", "text",
// "anim", "bar_anim", "cursor", "cursor_x", "cursor_y" (hot spot truncated
// to whole pixels), "cantuse", "overtext", "overtext_color" (four
// little-endian 32-bit floats r, g, b, a) and "overtext_flags"; after the
// last item the "key" entry at index = item count holds "". Loading reads
// from index 0 up to the first empty "key"; entries past it (left by an
// earlier, longer save) are never read. Whether an item is shown is not
// saved: loaded items are shown. Missing entries give the defaults, an
// "overtext_color" that is not 16 bytes long gives the default colour.
//
// Scripts see the player's bag as the global "BAG_INV" (metatable
// "tInventory") with the methods "AddInventory", "RemoveInventory",
// "CheckInventory", "ShowInventory" (and its second name "IsVisible"),
// "MoveInventory", "PositionInventoryForVisibility",
// "JumpInventoryToTarget", "GetInventoryLocation",
// "GetInventoryCursorHot", "SetInventoryOvertext",
// "SetInventoryOvertextColor" and "SetInventoryOvertextFlags".
//
// Scrolling: the strip that shows the bag tells it each update how many
// icons it shows at once and how far apart they are, then steps the scroll
// position toward the target icon by at most a tenth of a slot.
//
// Main thread only.
#include <cstdint>
#include <map>
#include <string>

#include "game/adventure/base_obj.h"
#include "gfx/geometry.h"
#include "res/strings/string_compare.h"

class TPrefs;
struct lua_State;

// What the bag asks of the window that shows it (the strip named
// "<bag name>_strip"): its slot spacing and height, and where a point of
// the strip lies on screen.
class tInventoryStripView {
 public:
  virtual ~tInventoryStripView() = default;
  virtual int SlotSpacing() const = 0;
  virtual int SlotHeight() const = 0;
  virtual TVec2 StripToScreen(TVec2 p) const = 0;
};

struct tInventoryItem {
  std::string text;      // caption, already localized
  std::string anim;      // picture used when bar_anim cannot be loaded
  std::string barAnim;   // picture shown in the strip (tried first)
  std::string cursor;    // the item's cursor name in the cursor list
  std::string cantUse;   // text shown when the item cannot be used
  float hotX = 0, hotY = 0;  // cursor hot spot
  bool shown = true;
  std::string overtext;  // short text drawn over the icon
  float overtextColor[4] = {0, 0, 0, 1};  // r, g, b, a
  int overtextFlags = 0;
};

// A hot-spot coordinate in whole pixels: truncated toward zero, saturating,
// 0 for NaN.
int WholePixels(float v);

class tInventory : public baseObj {
 public:
  static const ClassRecord kClassRecord;
  static baseObj* Create() { return new tInventory(); }

  explicit tInventory(std::string name = "BAG_INV");

  const std::string& Name() const { return name_; }
  int Count() const { return static_cast<int>(items_.size()); }

  // Adds or replaces the item `name`.
  void Put(const std::string& name, const tInventoryItem& item) { items_[name] = item; }
  void Remove(const std::string& name) { items_.erase(name); }

  bool Has(const std::string& name) const { return items_.count(name) != 0; }
  // The item's position in name order; -1 when the bag does not own it.
  int IndexOf(const std::string& name) const;
  // The name at `index`; "" outside 0 .. Count() - 1.
  std::string NameAt(int index) const;
  tInventoryItem* Find(const std::string& name);
  const tInventoryItem* Find(const std::string& name) const;
  // False for an item the bag does not own.
  bool IsShown(const std::string& name) const;

  // Empties the bag and scrolls the strip's target back to the first icon
  // (the scroll position moves there with the next strip update).
  void Clear();
  int TargetIndex() const { return targetIndex_; }
  void SetTargetIndex(int index) { targetIndex_ = index; }

  // ---- Adding and removing (what the script methods do) ----
  // Stores the item (replacing one of the same name), records the
  // "ItemPickUp" play event and scrolls it into view.
  void Add(const std::string& name, const tInventoryItem& item);
  // Puts the item away first when it is the one in use.
  void RemoveItem(const std::string& name);
  // Sets whether the strip shows the item; nothing for an unowned item.
  void Show(const std::string& name, bool shown);

  // ---- Scrolling ----
  int VisibleCount() const { return visibleCount_; }
  int VisibleWidth() const { return visibleWidth_; }
  TVec2 ScrollPosition() const { return scroll_; }
  TVec2 ScrollTarget() const { return scrollTarget_; }
  // The strip's "visibleicons" and slot spacing, each update.
  void SetVisibleSlots(int count, int spacing);
  // targetIndex moves by `delta`, kept within 0 .. Count() - VisibleCount()
  // (0 when everything fits).
  void Move(int delta);
  // Scrolls the least amount that shows the item. An unowned item is
  // logged; before the strip's first update (no visible slots) nothing
  // changes, since every index would count as out of view.
  void PositionForVisibility(const std::string& name);
  // Ends any scrolling at once.
  void JumpToTarget();
  // One strip update: the target follows targetIndex and the position moves
  // toward it by at most 0.1 slot.
  void StepScroll();
  // Screen position of the item's slot centre in the strip that shows the
  // bag; (400, 600) with a log line for an unowned item or without a strip.
  TVec2 Location(const std::string& name) const;
  // The strip window showing this bag, searched by name in every layer on
  // screen; null when there is none.
  const tInventoryStripView* FindStrip() const;

  // ---- Script methods ----
  int LuaAddInventory(lua_State* L);
  void LuaRemoveInventory(std::string name) { RemoveItem(name); }
  bool LuaCheckInventory(std::string name) { return Has(name); }
  void LuaShowInventory(std::string name, bool shown) { Show(name, shown); }
  void LuaMoveInventory(int32_t delta) { Move(delta); }
  void LuaPositionInventoryForVisibility(std::string name) { PositionForVisibility(name); }
  void LuaJumpInventoryToTarget() { JumpToTarget(); }
  TVec2 LuaGetInventoryLocation(std::string name) { return Location(name); }
  TVec2 LuaGetInventoryCursorHot(std::string name);
  void LuaSetInventoryOvertext(std::string name, std::string text);
  void LuaSetInventoryOvertextColor(std::string name, TColor color);
  void LuaSetInventoryOvertextFlags(std::string name, int32_t flags);

  // Writes every item and the terminator (nothing is flushed). False when
  // the store refused a value.
  bool Save(TPrefs& prefs, int slot, int user) const;
  // Replaces the contents with the saved items.
  void Load(const TPrefs& prefs, int slot, int user);

 private:
  std::string Key(int slot, int index, const char* field) const;

  std::string name_;
  std::map<std::string, tInventoryItem, TStringLess> items_;
  int targetIndex_ = 0;
  int visibleCount_ = 0;
  int visibleWidth_ = 0;
  TVec2 scroll_;
  TVec2 scrollTarget_;
};

// The item caption of a description's "text": the label looked up in the
// game's localized strings (the label itself when missing); "" stays "".
std::string LocalizedItemText(const std::string& label);
