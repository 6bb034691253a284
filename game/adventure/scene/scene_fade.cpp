/*
 * Steps the scene fade toward its target and fills a rectangle with its colour, and provides the
 * untextured drawing and colour clamping that the tooltip uses as well. Fill turns the colour into
 * one device value and draws it through DrawPlain.
 */
#include "game/adventure/scene/scene_fade.h"

#include <algorithm>
#include <cmath>

#include "gfx/renderer.h"
#include "gfx/vertex.h"

float StepToward(float value, float target, float speed) {
  // The values are equal, or the speed is not positive, or the speed is NaN (every comparison with
  // NaN is false): the value does not move.
  if (value == target || !(speed > 0)) return value;
  // Snaps to the target once it is within one step. For example, 0.98 toward 1.0 at speed 0.025
  // gives 1.0, not 1.005.
  if (std::fabs(target - value) <= speed) return target;
  return value < target ? value + speed : value - speed;
}

TColor SafeColor(TColor c) {
  // NaN or infinite channels become 0, and the others are clamped to 0..1.
  auto channel = [](float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; };
  return {channel(c.r), channel(c.g), channel(c.b), channel(c.a)};
}

void tSceneFade::Step() {
  color.a = StepToward(color.a, target.a, speed);
  color.r = StepToward(color.r, target.r, speed);
  color.g = StepToward(color.g, target.g, speed);
  color.b = StepToward(color.b, target.b, speed);
}

bool tSceneFade::Done() const {
  return color.r == target.r && color.g == target.g && color.b == target.b && color.a == target.a;
}

void DrawPlain(int primitive, TVertex* vertices, int count) {
  TRenderer& r = TRenderer::Get();
  // Drawing outside a 2D block (a scene drawn straight into a frame) opens
  // one for these vertices.
  bool opened = !r.In2d() && !r.In3d() && r.Begin2d();
  // The caller's texture and blend mode are saved here and restored after the draw, so the
  // renderer's state is the same afterwards.
  auto texture = r.GetTexture();
  int blend = r.GetBlendMode();
  r.SetTexture(nullptr);
  r.SetBlendMode(kBlendNormal);
  TVertexSet set;
  set.kind = 1;
  set.vertices = vertices;
  set.count = count;
  r.DrawVertices(primitive, set);
  r.SetBlendMode(blend);
  r.SetTexture(texture);
  if (opened) r.End2d();
}

void tSceneFade::Fill(const TRect& rect) const {
  if (color.a == 0 || rect.IsEmpty()) return;
  uint32_t argb = SafeColor(color).ToDevice();
  TVertex q[4];
  float x0 = float(rect.left), y0 = float(rect.top), x1 = float(rect.right), y1 = float(rect.bottom);
  // Corners run top-left, top-right, bottom-right, bottom-left, so the triangle fan covers the
  // whole rectangle.
  q[0].x = x0, q[0].y = y0, q[1].x = x1, q[1].y = y0, q[2].x = x1, q[2].y = y1, q[3].x = x0, q[3].y = y1;
  for (TVertex& p : q) p.diffuse = argb;
  DrawPlain(kPrimTriangleFan, q, 4);
}
