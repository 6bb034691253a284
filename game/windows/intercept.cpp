/*
 * Blocks presses on the HUD wherever a red mask has red pixels. A pointer over a blocking pixel is
 * tracked so that the window keeps it, and elsewhere it is let go. Every press first clears the
 * item in use; presses pass through while the installed busy query says yes.
 */
#include "game/windows/intercept.h"

#include "game/adventure/adventure_links.h"
#include "game/adventure/debug_trace.h"
#include "ui/window_manager.h"
#include "ui/window_style.h"

namespace {
// A single function-local static shared by every tIntercept, so one installed query serves them
// all.
std::function<bool()>& BusyQuery() {
  static std::function<bool()> query;
  return query;
}
}  // namespace

void tIntercept::SetBusyQuery(std::function<bool()> query) { BusyQuery() = std::move(query); }

void tIntercept::Init(const TWindowStyle& style) {
  zvWindow::Init(style);
  mask_.Load(style.GetString("mask", ""));
}

bool tIntercept::OnMouseMove(TWindowPoint p) {
  TWindowManager* m = TWindowManager::Get();
  if (mask_.Blocks(p.x, p.y)) {
    // Track is called only on the change into the claimed state, not on every move.
    if (!claimed_ && m) m->Track(this);
    claimed_ = true;
    return true;
  }
  if (claimed_ && m) m->Untrack(this);
  claimed_ = false;
  return false;
}

bool tIntercept::OnMouseDown(TWindowPoint p) {
  // The item in use is cleared before any test, so it is cleared even for presses that pass
  // through.
  GetAdventureGameState().ClearItemInUse();
  if (BusyQuery() && BusyQuery()()) return false;
  if (!mask_.Blocks(p.x, p.y)) return false;
  DebugTrace("tIntercept[%s]::OnMouseDown(%d, %d)\n", GetName(), p.x, p.y);
  return true;
}

bool tIntercept::OnMouseUp(TWindowPoint p) {
  if (mask_.Blocks(p.x, p.y)) DebugTrace("tIntercept[%s]::OnMouseUp(%d, %d)\n", GetName(), p.x, p.y);
  // A release on a blocking pixel is only logged; returning false lets it reach the windows below.
  return false;
}

bool tIntercept::OnMouseLeave() {
  DebugTrace("tIntercept[%s]::OnMouseLeave()\n", GetName());
  claimed_ = false;
  return false;
}
