#pragma once
// TVertex, the vertex of all 2D drawing (32 bytes: x, y, z = 0.1, a reserved
// 0.5, diffuse 0xAARRGGBB, specular 0xFF000000, u, v), and TVertexSet, a
// counted handle on caller-owned vertices.
#include "platform/raster_pipeline.h"

using TVertex = platform::RasterVertex;

struct TVertexSet {
  // 1 and 2: TVertex in pixels mapped by the 2D projection; 3: vertices
  // already in screen space; other kinds are 3D vertices (not drawn here).
  int kind = 1;
  const TVertex* vertices = nullptr;
  int count = 0;
};

// Device primitive numbers.
enum : int { kPrimLineList = 2, kPrimTriangleList = 4, kPrimTriangleStrip = 5, kPrimTriangleFan = 6 };
