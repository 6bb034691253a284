#include "game/front/inventory.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <iterator>

#include "res/prefs/prefs.h"

int WholePixels(float v) {
  if (std::isnan(v)) return 0;
  if (v >= 2147483647.0f) return 2147483647;
  if (v <= -2147483648.0f) return -2147483647 - 1;
  return static_cast<int>(v);
}

namespace {

std::string ColorBytes(const float (&color)[4]) {
  std::string out;
  for (float component : color) {
    uint32_t bits;
    std::memcpy(&bits, &component, sizeof bits);
    for (int i = 0; i < 4; ++i) out += static_cast<char>(bits >> (8 * i));
  }
  return out;
}

void ReadColor(const std::string& bytes, float (&color)[4]) {
  for (int c = 0; c < 4; ++c) {
    uint32_t bits = 0;
    for (int i = 0; i < 4; ++i) bits |= uint32_t{static_cast<uint8_t>(bytes[4 * c + i])} << (8 * i);
    std::memcpy(&color[c], &bits, sizeof bits);
  }
}

}  // namespace

const ClassRecord tInventory::kClassRecord = {"tInventory", &tInventory::Create, [](lua_State*) {},
                                              &baseObj::kClassRecord};

tInventory::tInventory(std::string name) : name_(std::move(name)) { SetClassRecord(&kClassRecord); }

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

void tInventory::Clear() {
  items_.clear();
  targetIndex_ = 0;
}

std::string tInventory::Key(int slot, int index, const char* field) const {
  char prefix[64];
  std::snprintf(prefix, sizeof prefix, "I:S%d:I%d:B[", slot, index);
  return prefix + name_ + "]" + field;
}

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
    std::string name = prefs.ReadString(Key(slot, k, "key"), "", user);
    if (name.empty()) break;
    tInventoryItem item;
    item.text = prefs.ReadString(Key(slot, k, "text"), "", user);
    item.anim = prefs.ReadString(Key(slot, k, "anim"), "", user);
    item.barAnim = prefs.ReadString(Key(slot, k, "bar_anim"), "", user);
    item.cursor = prefs.ReadString(Key(slot, k, "cursor"), "", user);
    item.hotX = static_cast<float>(prefs.ReadInt(Key(slot, k, "cursor_x"), 0, user));
    item.hotY = static_cast<float>(prefs.ReadInt(Key(slot, k, "cursor_y"), 0, user));
    item.cantUse = prefs.ReadString(Key(slot, k, "cantuse"), "", user);
    item.overtext = prefs.ReadString(Key(slot, k, "overtext"), "", user);
    std::string color(16, '\0');
    if (prefs.ReadBytes(Key(slot, k, "overtext_color"), color.data(), color.size(), user) == 0 &&
        prefs.ReadBytes(Key(slot, k, "overtext_color"), nullptr, 0, user) == 16)
      ReadColor(color, item.overtextColor);
    item.overtextFlags = prefs.ReadInt(Key(slot, k, "overtext_flags"), 0, user);
    items_[name] = item;
  }
}
