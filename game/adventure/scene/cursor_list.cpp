/*
 * Keeps the named cursors in a map, loading each one's pictures on its first activation and
 * caching them in its entry. Activate hands the plain picture, and the overlay picture when
 * present, to the display, and records the name as current only on success. reported_ limits
 * failure logs to one per name until Clear.
 */
#include "game/adventure/scene/cursor_list.h"

#include "app/settings.h"
#include "game/adventure/debug_trace.h"
#include "gfx/best_texture_ref.h"
#include "gfx/display.h"
#include "gfx/texture.h"

TCursorList& TCursorList::Get() {
  static TCursorList list;
  return list;
}

bool TCursorList::Register(const std::string& name, const std::string& softwareImage,
                           const std::string& hardwareImage, int hotX, int hotY) {
  if (Has(name)) return false;
  Entry& e = entries_[name];
  e.softwareImage = softwareImage;
  e.hardwareImage = hardwareImage;
  e.hotX = hotX;
  e.hotY = hotY;
  return true;
}

bool TCursorList::Activate(const std::string& name) {
  // An empty name never counts as already current, so it falls through to the lookup.
  if (name == current_ && !current_.empty()) return true;
  auto it = entries_.find(name);
  if (it == entries_.end()) {
    if (reported_.insert(name).second) DebugTrace("Failed to ActivateCursor(%s)\n", name);
    return false;
  }
  Entry& e = it->second;
  if (!e.loaded) {
    // loaded is set even when a picture fails, so a failed load is not retried before Clear.
    e.software = BestTextureRef(e.softwareImage, "?simple");
    e.hardware = BestTextureRef(e.hardwareImage, "");
    e.loaded = true;
  }
  // Without its plain picture a cursor cannot be shown: keep the one shown.
  if (!e.software) {
    if (reported_.insert(name).second) DebugTrace("Cursor %s: picture %s did not load\n", name, e.softwareImage);
    return false;
  }
  if (TDisplay* display = TDisplay::Get()) {
    display->SetMouseImage(e.software, e.hotX, e.hotY, false);
    if (e.hardware) display->SetMouseImage(e.hardware, e.hotX, e.hotY, true);
  }
  current_ = name;
  if (GetSettingFlag("verbosedebug")) DebugTrace("Cursor shown: %s\n", name);
  return true;
}

void TCursorList::Clear() {
  entries_.clear();
  current_.clear();
  reported_.clear();
}
