#pragma once
// The software rasterizer's drawing of triangles and lines into a surface:
// textured or coloured, point or bilinear sampling, the five blend modes and
// the coverage variants used while drawing into an alpha render target.
#include <cstdint>

#include "platform/raster_surface.h"

namespace platform {

// The vertex of 2D drawing (32 bytes): position in pixels, z and a reserved
// value, diffuse colour (0xAARRGGBB), specular (unused), texture coordinates.
struct RasterVertex {
  float x = 0, y = 0, z = 0.1f, rhw = 0.5f;
  uint32_t diffuse = 0xFFFFFFFFu;
  uint32_t specular = 0xFF000000u;
  float u = 0, v = 0;
};
static_assert(sizeof(RasterVertex) == 32, "vertex layout");

enum RasterBlend : int {
  kRasterBlendNormal = 0,
  kRasterBlendOpaque = 1,
  kRasterBlendAdditive = 2,
  kRasterBlendSubtractive = 3,
  kRasterBlendMultiplicative = 4,
};

enum class RasterCull { kNone, kClockwise, kCounterClockwise };

struct RasterState {
  const Surface* texture = nullptr;  // null: untextured
  bool bilinear = true;
  int blend = kRasterBlendNormal;
  // Drawing into a render target whose alpha accumulates coverage: normal
  // blending adds the source alpha to the target's alpha; with
  // `newSubtractive` subtractive blending adds source to target (one/one).
  bool coverage = false;
  bool newSubtractive = false;
  RasterCull cull = RasterCull::kNone;
  RasterRect clip;           // in target pixels; drawing never leaves it
  float offsetX = 0, offsetY = 0;  // added to every vertex position
};

// Vector instruction sets the inner loops can use. The best one the
// processor offers is used unless limited; every level draws the same pixels.
enum class RasterSimd : int { kNone, kSse2, kAvx2 };
RasterSimd RasterSimdSupported();
// Limits the inner loops to `level` (never above what is supported) and
// returns the level now in use; lets tests and benchmarks run each form.
RasterSimd RasterUseSimd(RasterSimd level);

// Primitive kinds, numbered as the device's.
enum RasterPrimitive : int {
  kRasterLineList = 2,
  kRasterTriangleList = 4,
  kRasterTriangleStrip = 5,
  kRasterTriangleFan = 6,
};

// Pixel sample points are at integer coordinates; texel centres at
// (i + 0.5) / size. Pixels on a triangle's top or left edge belong to it,
// so triangles that share an edge never draw a pixel twice.
void RasterTriangle(Surface& target, const RasterState& state, const RasterVertex& a, const RasterVertex& b,
                    const RasterVertex& c);
void RasterLine(Surface& target, const RasterState& state, const RasterVertex& a, const RasterVertex& b);
// Draws `count` vertices (or the vertices named by `indices`, when given)
// as the primitive. Incomplete trailing primitives are ignored; indices
// past the vertex array are skipped.
void RasterPrimitives(Surface& target, const RasterState& state, int primitive, const RasterVertex* vertices,
                      int count, const uint16_t* indices = nullptr, int indexCount = 0);

}  // namespace platform
