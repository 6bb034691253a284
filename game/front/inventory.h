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
// "tInventory").
//
// Main thread only.
#include <map>
#include <string>

#include "game/adventure/base_obj.h"
#include "res/strings/string_compare.h"

class TPrefs;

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

  // Empties the bag and scrolls the strip's target back to the first icon.
  void Clear();
  int TargetIndex() const { return targetIndex_; }
  void SetTargetIndex(int index) { targetIndex_ = index; }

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
};
