/*
 * Keeps one bag of named items in a map sorted by the engine's string order, so an item's index is
 * its position in that order. The same index is used three ways: the strip's scrolling (a target
 * index, a visible-slot count set each update, and a current and target scroll position),
 * on-screen slot locations found through the strip window, and the saved form. In the saved form
 * each item is written under its index and the list ends with an empty "key". Script methods reach
 * all of this through the class record's registrar.
 */
#include "game/front/inventory.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <vector>

#include "app/platform.h"
#include "game/adventure/adventure_links.h"
#include "game/adventure/debug_trace.h"
#include "game/adventure/dispatch.h"
#include "game/adventure/play_metrics.h"
#include "game/adventure/zv_lua.h"
#include "res/prefs/prefs.h"
#include "res/strings/string_text.h"
#include "script/lang/lua.h"
#include "ui/modal_window.h"
#include "ui/window_manager.h"

// The >= test also catches the float that 2147483647.0f rounds up to, so the cast below never
// overflows. For example, 3e9 gives 2147483647 and -1.7 gives -1.
int WholePixels(float v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0f) return 2147483647;
  if (v <= -2147483648.0f) return -2147483647 - 1;
  return static_cast<int>(v);
}

namespace {

// Writes the bit pattern of each of the four floats low byte first, 16 bytes in all. Shifts are
// used instead of copying memory, so the bytes are the same on any host byte order.
std::string ColorBytes(const float (&color)[4]) {
  std::string out;
  for (float component : color) {
    uint32_t bits;
    std::memcpy(&bits, &component, sizeof bits);
    for (int i = 0; i < 4; ++i) out += static_cast<char>(bits >> (8 * i));
  }
  return out;
}

// Needs at least 16 bytes in `bytes`. Load only calls it after checking that the stored length is
// 16.
void ReadColor(const std::string& bytes, float (&color)[4]) {
  for (int c = 0; c < 4; ++c) {
    uint32_t bits = 0;
    // Going through uint8_t stops a char with its high bit set from sign-extending into the higher
    // bytes.
    for (int i = 0; i < 4; ++i) bits |= uint32_t{static_cast<uint8_t>(bytes[4 * c + i])} << (8 * i);
    std::memcpy(&color[c], &bits, sizeof bits);
  }
}

void RegisterInventoryMethods(lua_State* L) {
  RegisterObjectMethod(L, "AddInventory", &tInventory::LuaAddInventory);
  RegisterObjectMethod(L, "RemoveInventory", &tInventory::LuaRemoveInventory);
  RegisterObjectMethod(L, "CheckInventory", &tInventory::LuaCheckInventory);
  RegisterObjectMethod(L, "ShowInventory", &tInventory::LuaShowInventory);
  // Both script names reach the same method, LuaShowInventory, which takes a name and a flag.
  RegisterObjectMethod(L, "IsVisible", &tInventory::LuaShowInventory);
  RegisterObjectMethod(L, "MoveInventory", &tInventory::LuaMoveInventory);
  RegisterObjectMethod(L, "PositionInventoryForVisibility", &tInventory::LuaPositionInventoryForVisibility);
  RegisterObjectMethod(L, "JumpInventoryToTarget", &tInventory::LuaJumpInventoryToTarget);
  RegisterObjectMethod(L, "GetInventoryLocation", &tInventory::LuaGetInventoryLocation);
  RegisterObjectMethod(L, "GetInventoryCursorHot", &tInventory::LuaGetInventoryCursorHot);
  RegisterObjectMethod(L, "SetInventoryOvertext", &tInventory::LuaSetInventoryOvertext);
  RegisterObjectMethod(L, "SetInventoryOvertextColor", &tInventory::LuaSetInventoryOvertextColor);
  RegisterObjectMethod(L, "SetInventoryOvertextFlags", &tInventory::LuaSetInventoryOvertextFlags);
}

// The strip moves at most this many slots per update.
constexpr float kScrollStep = 0.1f;

}  // namespace

// The fields are the script name, the factory, the method registrar, and the base class's record
// as parent.
const ClassRecord tInventory::kClassRecord = {"tInventory", &tInventory::Create, &RegisterInventoryMethods,
                                              &baseObj::kClassRecord};

// Returns the label unchanged when there is no platform or no string table.
std::string LocalizedItemText(const std::string& label) {
  if (label.empty()) return label;
  TPlatform* platform = TPlatform::Get();
  TStringTable* table = platform ? platform->GetStringTable() : nullptr;
  return table ? LookupLocalizedText(*table, label) : label;
}

tInventory::tInventory(std::string name) : name_(std::move(name)) { SetClassRecord(&kClassRecord); }

// Finds the position by walking from begin() with std::distance, so the cost grows with the index.
// If the order is a, b, c, IndexOf("b") is 1.
int tInventory::IndexOf(const std::string& name) const {
  auto it = items_.find(name);
  return it == items_.end() ? -1 : static_cast<int>(std::distance(items_.begin(), it));
}

std::string tInventory::NameAt(int index) const {
  if (index < 0 || index >= Count()) return std::string();
  return std::next(items_.begin(), index)->first;
}

tInventoryItem* tInventory::Find(const std::string& name) {
  auto it = items_.find(name);
  return it == items_.end() ? nullptr : &it->second;
}

const tInventoryItem* tInventory::Find(const std::string& name) const {
  auto it = items_.find(name);
  return it == items_.end() ? nullptr : &it->second;
}

bool tInventory::IsShown(const std::string& name) const {
  const tInventoryItem* item = Find(name);
  return item && item->shown;
}

// Only the target index is reset. scroll_ keeps its value, so StepScroll glides back to slot 0
// over the next updates.
void tInventory::Clear() {
  items_.clear();
  targetIndex_ = 0;
}

// ---- Adding and removing ----

void tInventory::Add(const std::string& name, const tInventoryItem& item) {
  // The event is recorded even when the item replaces one that has the same name.
  RecordPlayEvent("ItemPickUp", name, "");
  items_[name] = item;
  // Called after the store so that IndexOf finds the new item.
  PositionForVisibility(name);
}

void tInventory::RemoveItem(const std::string& name) {
  AdventureGameState& game = GetAdventureGameState();
  // The empty-name guard stops "" from matching the empty in-use name that means no item is in
  // use.
  if (!name.empty() && game.ItemInUse() == name) game.ClearItemInUse();
  items_.erase(name);
}

void tInventory::Show(const std::string& name, bool shown) {
  if (tInventoryItem* item = Find(name)) item->shown = shown;
}

// ---- Scrolling ----

void tInventory::SetVisibleSlots(int count, int spacing) {
  // A negative count becomes 0. The width is multiplied in 64 bits and clamped, so 5 slots at
  // spacing 80 give 400 with no overflow for large inputs.
  visibleCount_ = std::max(count, 0);
  visibleWidth_ = static_cast<int>(std::clamp<int64_t>(int64_t{visibleCount_} * spacing, INT32_MIN, INT32_MAX));
}

void tInventory::Move(int delta) {
  // With 12 items and 5 visible, last is 7, so a target of 6 moved by +3 becomes 7. Math in 64
  // bits keeps a huge delta from wrapping.
  int64_t last = std::max<int64_t>(int64_t{Count()} - visibleCount_, 0);
  targetIndex_ = static_cast<int>(std::clamp<int64_t>(int64_t{targetIndex_} + delta, 0, last));
}

void tInventory::PositionForVisibility(const std::string& name) {
  int index = IndexOf(name);
  if (index < 0) {
    DebugTrace("Can't make non-owned item %s visible\n", name);
    return;
  }
  if (visibleCount_ <= 0) return;
  // d is the item's offset from the left edge of the target window. With 5 visible, a target x of
  // 2 and index 8: d is 6, above last 4, so target x becomes 4 and slots 4 to 8 show. With index
  // 1, d is -1 and target x becomes 1.
  float d = static_cast<float>(index) - scrollTarget_.x;
  float last = static_cast<float>(visibleCount_ - 1);
  if (d > last)
    scrollTarget_.x += d - last;
  else if (d < 0)
    scrollTarget_.x += d;
  else
    return;
  // targetIndex_ must follow, because StepScroll rewrites scrollTarget_.x from targetIndex_ on
  // every update.
  targetIndex_ = static_cast<int>(scrollTarget_.x);
}

void tInventory::JumpToTarget() {
  scroll_.x = scrollTarget_.x = static_cast<float>(targetIndex_);
  scroll_.y = scrollTarget_.y;
}

void tInventory::StepScroll() {
  // The step is at most kScrollStep long. Going from 2.0 to 4.0 takes 20 updates of 0.1; a
  // remaining distance under 0.1 is covered exactly. A non-finite length snaps the position to the
  // target.
  scrollTarget_.x = static_cast<float>(targetIndex_);
  TVec2 step{scrollTarget_.x - scroll_.x, scrollTarget_.y - scroll_.y};
  float length = std::sqrt(step.x * step.x + step.y * step.y);
  if (length == 0 || !std::isfinite(length)) {
    if (!std::isfinite(length)) scroll_ = scrollTarget_;
    return;
  }
  if (length > kScrollStep) {
    step.x *= kScrollStep / length;
    step.y *= kScrollStep / length;
  }
  scroll_.x += step.x;
  scroll_.y += step.y;
}

// Returns the first window named "<bag>_strip" that is also a tInventoryStripView. A window with
// that name but a different type is skipped, and the search goes on to lower layers.
const tInventoryStripView* tInventory::FindStrip() const {
  TWindowManager* manager = TWindowManager::Get();
  if (!manager) return nullptr;
  std::string stripName = name_ + "_strip";
  // Top layer first, then the screen below every layer.
  std::vector<TWindow*> layers(manager->ModalStack().begin(), manager->ModalStack().end());
  if (manager->GetScreen()) layers.push_back(manager->GetScreen());
  for (TWindow* layer : layers)
    if (TWindow* window = layer->FindChild(stripName))
      if (auto* view = dynamic_cast<const tInventoryStripView*>(window)) return view;
  return nullptr;
}

TVec2 tInventory::Location(const std::string& name) const {
  int index = IndexOf(name);
  const tInventoryStripView* strip = index < 0 ? nullptr : FindStrip();
  if (!strip) {
    if (index < 0)
      DebugTrace("Asked for an unknown inv item %s\n", name);
    else
      DebugTrace("Asked for inv item %s without a %s_strip on screen\n", name, name_);
    return TVec2{400, 600};
  }
  float gap = static_cast<float>(strip->SlotSpacing());
  // Uses the animated scroll_, not the target, so the point follows the moving strip. With spacing
  // 80, index 3 and scroll 1.5, x = (3 - 1.5) * 80 + 40 = 160, and y is half the slot height.
  TVec2 local{(static_cast<float>(index) - scroll_.x) * gap + gap / 2, static_cast<float>(strip->SlotHeight()) / 2};
  return strip->StripToScreen(local);
}

// ---- Script methods ----

int tInventory::LuaAddInventory(lua_State* L) {
  // The item table is expected at stack index 2. Anything else is reported as a script error and
  // nothing is added.
  if (!lua_istable(L, 2)) {
    ReportScriptError(L, "tInventory::AddInventory", "AddInventory needs an item table");
    return 0;
  }
  lua_pushvalue(L, 2);
  zvLuaTable desc(L, "invdesc");
  std::string name = desc.GetString("key");
  // The empty name ends the saved item list: such an item would lose every
  // item after it at the next save.
  if (name.empty()) {
    ReportScriptError(L, "tInventory::AddInventory", "AddInventory needs an item table with a non-empty \"key\"");
    return 0;
  }
  tInventoryItem item;
  item.text = LocalizedItemText(desc.GetString("text"));
  item.anim = desc.GetString("anim");
  item.barAnim = desc.GetString("bar_anim");
  item.cursor = desc.GetString("cursor");
  item.cantUse = desc.GetString("cantuse");
  item.overtext = desc.GetString("overtext");
  // Colour and hot spot change only when the table has those fields. Otherwise they keep the
  // defaults {0,0,0,1} and (0,0).
  if (desc.HasField("overtext_color")) {
    TColor c = desc.GetColor("overtext_color");
    item.overtextColor[0] = c.r;
    item.overtextColor[1] = c.g;
    item.overtextColor[2] = c.b;
    item.overtextColor[3] = c.a;
  }
  if (desc.HasField("cursor_hot")) {
    TVec2 hot = desc.GetPoint("cursor_hot");
    item.hotX = hot.x;
    item.hotY = hot.y;
  }
  Add(name, item);
  return 0;
}

// An unknown item gives (0, 0).
TVec2 tInventory::LuaGetInventoryCursorHot(std::string name) {
  const tInventoryItem* item = Find(name);
  return item ? TVec2{item->hotX, item->hotY} : TVec2{};
}

void tInventory::LuaSetInventoryOvertext(std::string name, std::string text) {
  if (tInventoryItem* item = Find(name)) item->overtext = text;
}

void tInventory::LuaSetInventoryOvertextColor(std::string name, TColor color) {
  if (tInventoryItem* item = Find(name)) {
    item->overtextColor[0] = color.r;
    item->overtextColor[1] = color.g;
    item->overtextColor[2] = color.b;
    item->overtextColor[3] = color.a;
  }
}

void tInventory::LuaSetInventoryOvertextFlags(std::string name, int32_t flags) {
  if (tInventoryItem* item = Find(name)) item->overtextFlags = flags;
}

// Slot 0, index 3, bag "BAG_INV" and field "text" give "I:S0:I3:B[BAG_INV]text".
std::string tInventory::Key(int slot, int index, const char* field) const {
  char prefix[64];
  std::snprintf(prefix, sizeof prefix, "I:S%d:I%d:B[", slot, index);
  return prefix + name_ + "]" + field;
}

// `&=` records a refused write but lets every later write still be tried. k counts in map order,
// so the saved indices match IndexOf. The terminator goes at k = Count().
bool tInventory::Save(TPrefs& prefs, int slot, int user) const {
  bool written = true;
  int k = 0;
  for (const auto& [name, item] : items_) {
    written &= prefs.WriteString(Key(slot, k, "key"), name, user, false);
    written &= prefs.WriteString(Key(slot, k, "text"), item.text, user, false);
    written &= prefs.WriteString(Key(slot, k, "anim"), item.anim, user, false);
    written &= prefs.WriteString(Key(slot, k, "bar_anim"), item.barAnim, user, false);
    written &= prefs.WriteString(Key(slot, k, "cursor"), item.cursor, user, false);
    written &= prefs.WriteInt(Key(slot, k, "cursor_x"), WholePixels(item.hotX), user, false);
    written &= prefs.WriteInt(Key(slot, k, "cursor_y"), WholePixels(item.hotY), user, false);
    written &= prefs.WriteString(Key(slot, k, "cantuse"), item.cantUse, user, false);
    written &= prefs.WriteString(Key(slot, k, "overtext"), item.overtext, user, false);
    std::string color = ColorBytes(item.overtextColor);
    written &= prefs.WriteBytes(Key(slot, k, "overtext_color"), color.data(), color.size(), user, false);
    written &= prefs.WriteInt(Key(slot, k, "overtext_flags"), item.overtextFlags, user, false);
    ++k;
  }
  written &= prefs.WriteString(Key(slot, k, "key"), "", user, false);
  return written;
}

void tInventory::Load(const TPrefs& prefs, int slot, int user) {
  items_.clear();
  for (int k = 0;; ++k) {
    // Reading stops at the first empty "key". Each loaded item keeps shown = true from its
    // default.
    std::string name = prefs.ReadString(Key(slot, k, "key"), "", user);
    if (name.empty()) break;
    tInventoryItem item;
    item.text = prefs.ReadString(Key(slot, k, "text"), "", user);
    item.anim = prefs.ReadString(Key(slot, k, "anim"), "", user);
    item.barAnim = prefs.ReadString(Key(slot, k, "bar_anim"), "", user);
    item.cursor = prefs.ReadString(Key(slot, k, "cursor"), "", user);
    // Hot spots come back as whole-pixel floats, because Save truncated them.
    item.hotX = static_cast<float>(prefs.ReadInt(Key(slot, k, "cursor_x"), 0, user));
    item.hotY = static_cast<float>(prefs.ReadInt(Key(slot, k, "cursor_y"), 0, user));
    item.cantUse = prefs.ReadString(Key(slot, k, "cantuse"), "", user);
    item.overtext = prefs.ReadString(Key(slot, k, "overtext"), "", user);
    std::string color(16, '\0');
    // The colour is used only when the read into the 16-byte buffer returns 0 and the size query
    // reports exactly 16 stored bytes. Otherwise the default colour stays.
    if (prefs.ReadBytes(Key(slot, k, "overtext_color"), color.data(), color.size(), user) == 0 &&
        prefs.ReadBytes(Key(slot, k, "overtext_color"), nullptr, 0, user) == 16)
      ReadColor(color, item.overtextColor);
    item.overtextFlags = prefs.ReadInt(Key(slot, k, "overtext_flags"), 0, user);
    items_[name] = item;
  }
}
