/*
 * Hosts the sub-scene returned by tScene::Sub. The 20 ms timer updates the sub-scene with the
 * platform time. Each Draw resizes and moves the window to the sub-scene's screen rectangle and
 * then draws the sub-scene inside a 2D pass. Presses and moves are forwarded in window
 * coordinates.
 */
#include "game/windows/sub_game.h"

#include <cmath>

#include "app/clock.h"
#include "game/adventure/scene/scene.h"
#include "gfx/renderer.h"
#include "ui/widgets/widget_draw.h"

namespace {

// A scene coordinate as a window coordinate: truncated toward zero, and
// kept within what a window can hold.
int WindowCoordinate(float v) {
  // NaN and infinities become 0, and other values are clamped to ±1e6 before truncation, so the
  // cast stays in range.
  if (!std::isfinite(v)) return 0;
  return static_cast<int>(std::trunc(std::fmax(-1.0e6f, std::fmin(v, 1.0e6f))));
}

}  // namespace

void tSubGame::Init(const TWindowStyle& style) {
  TWindow::Init(style);
  Animate(20, true, true, false);
}

bool tSubGame::OnTimer() {
  if (tScene* sub = tScene::Sub()) sub->Update(PlatformTimeMs());
  return true;
}

void tSubGame::Draw() {
  tScene* sub = tScene::Sub();
  if (!sub) return;
  TVec2 pos = sub->ScreenPosition(), size = sub->ScreenSize();
  MoveTo(WindowCoordinate(pos.x), WindowCoordinate(pos.y));
  // Negative sizes become 0.
  SetSize(std::max(0, WindowCoordinate(size.x)), std::max(0, WindowCoordinate(size.y)));
  TRenderer& r = TRenderer::Get();
  // When the 2D pass cannot begin, nothing is drawn, but the window has already been moved and
  // sized.
  if (!r.Begin2d()) return;
  TWindowPoint o = DrawOrigin();
  sub->Draw({static_cast<float>(o.x), static_cast<float>(o.y)});
  r.End2d();
}

bool tSubGame::OnMouseDown(TWindowPoint p) {
  tScene* sub = tScene::Sub();
  if (!sub) return false;
  sub->OnMouseDown({static_cast<float>(p.x), static_cast<float>(p.y)});
  return true;
}

bool tSubGame::OnMouseMove(TWindowPoint p) {
  tScene* sub = tScene::Sub();
  if (!sub) return false;
  sub->OnMouseMove({static_cast<float>(p.x), static_cast<float>(p.y)});
  return true;
}
