/*
 * Loads a walkable triangle mesh from a data file of two blocks, then derives neighbour links,
 * centroids, outer boundary edges, corners with their mutual visibility, and a uniform-grid index,
 * and answers point, nearest-point, line-of-sight and path queries on it. LoadFrom commits the
 * vertex and triangle lists only after validating both blocks, then runs the Build steps in a
 * fixed order: the index first, then adjacency, centroids, outer edges and corners (which fill the
 * index's edge and corner cells), and visibility, which needs line of sight through those cells.
 * SetPolyState enables or disables labelled triangles and reruns adjacency, outer edges and
 * visibility. Public queries take world coordinates and convert them through scale and offset; the
 * Mesh-suffixed ones work in mesh coordinates. Both path finders share one A* helper and leave
 * their last route in a process-wide debug store.
 */
#include "game/adventure/mesh.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <queue>
#include <unordered_map>

#include "app/debug_flags.h"
#include "app/settings.h"
#include "game/adventure/data_file.h"
#include "game/adventure/debug_trace.h"
#include "game/adventure/dispatch.h"
#include "res/file_data.h"
#include "script/lang/lua.h"

// Ties the class name to its factory, its script-method registration and its base class's record.
const ClassRecord tMesh::kClassRecord = {"tMesh", &tMesh::Create, &RegisterMeshMethods, &baseObj::kClassRecord};

namespace {

// Squared-distance bound of the nearest-point searches.
constexpr double kNearestBound = 10000000.0;
// A point within this (cross product) of an edge's line passes that edge.
constexpr double kEdgeTolerance = 0.02;
// Edges nearly parallel to a sight line never block it.
constexpr double kParallelLimit = 0.01;
// Corners this close to a sight line split it.
constexpr double kCornerOnLine = 0.01;

// A function-local static, so the last route outlives each call and is shared by every mesh; each
// finder overwrites it, target first and actor last.
std::vector<TVec2>& DebugPathStore() {
  static std::vector<TVec2> path;
  return path;
}

// The z component of the 2D cross product: positive when b turns counterclockwise from a, and
// twice the signed area of the triangle the two vectors span.
double Cross(double ax, double ay, double bx, double by) { return ax * by - ay * bx; }

// Clamps the projection parameter to the segment. Example: a=(0,0), b=(10,0), p=(15,3) gives
// t=1.5, clamped to 1, so the result is (10,0) with distanceSquared 25+9=34. A segment of zero
// length returns a.
TVec2 Project(TVec2 p, TVec2 a, TVec2 b, double& distanceSquared) {
  TVec2 r = a;
  if (a.x != b.x || a.y != b.y) {
    double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
    double t = ((double(p.x) - a.x) * dx + (double(p.y) - a.y) * dy) / (dx * dx + dy * dy);
    t = std::clamp(t, 0.0, 1.0);
    r = TVec2{static_cast<float>(a.x + t * dx), static_cast<float>(a.y + t * dy)};
  }
  double ex = double(p.x) - r.x, ey = double(p.y) - r.y;
  distanceSquared = ex * ex + ey * ey;
  return r;
}

// Queries reject non-finite points before CellX/CellY, where converting NaN or infinity to int
// would be undefined.
bool Finite(TVec2 p) { return std::isfinite(p.x) && std::isfinite(p.y); }

}  // namespace

// ---- Spatial index ----
//
// One uniform grid over the mesh holds, per cell, the triangles whose
// acceptance region (the triangle grown by the containment test's edge
// tolerance) overlaps the cell, the outer edges whose bounding box overlaps
// it, and the corners in it. Queries outside the grid use the border cells,
// which also hold everything that reaches beyond the border. Triangles of
// zero area pass the containment test everywhere and are kept apart.
struct tMesh::Index {
  // Grid origin and cell size; until Setup runs they describe one 1x1 cell.
  double minX = 0, minY = 0, cellW = 1, cellH = 1;
  int nx = 1, ny = 1;
  // Triangles are appended in increasing index order, so every cell list is ascending;
  // PolyCollideMesh relies on this to stop early.
  std::vector<std::vector<int>> triCells;
  std::vector<int> everywhere;  // zero-area triangles, ascending
  // Indices into outerEdges_, registered by each edge's bounding box.
  std::vector<std::vector<int>> edgeCells;
  std::vector<std::vector<int>> cornerCells;  // vertex indices
  // Per-edge mark of the query that last tested the edge, so an edge listed in several visited
  // cells is tested once per query. Mutable because line of sight is a const query.
  mutable std::vector<uint32_t> edgeStamp;
  mutable uint32_t stamp = 0;

  // Out-of-grid coordinates clamp to the border column. Example: minX=-1, cellW=10, x=-50 gives
  // floor(-4.9)=-5, clamped to 0.
  int CellX(double x) const { return std::clamp(static_cast<int>(std::floor((x - minX) / cellW)), 0, nx - 1); }
  int CellY(double y) const { return std::clamp(static_cast<int>(std::floor((y - minY) / cellH)), 0, ny - 1); }

  // The vertex bounding box grows by 1 on each side (an empty list gives -1..2). Example: a 100x50
  // grown box with 100 triangles aims for 200 cells of side sqrt(5000/200)=5, so nx=20 and ny=10.
  void Setup(const std::vector<TVec2>& verts, size_t items) {
    double x0 = 0, y0 = 0, x1 = 1, y1 = 1;
    if (!verts.empty()) {
      x0 = x1 = verts[0].x;
      y0 = y1 = verts[0].y;
      for (const TVec2& v : verts) {
        x0 = std::min<double>(x0, v.x);
        x1 = std::max<double>(x1, v.x);
        y0 = std::min<double>(y0, v.y);
        y1 = std::max<double>(y1, v.y);
      }
    }
    x0 -= 1;
    y0 -= 1;
    x1 += 1;
    y1 += 1;
    double w = x1 - x0, h = y1 - y0;
    // About two cells per item, capped at 65536 cells; each axis is also capped at 256 below.
    double cells = std::clamp(double(items) * 2.0, 1.0, 65536.0);
    double side = std::sqrt(w * h / cells);
    nx = std::clamp(static_cast<int>(std::ceil(w / side)), 1, 256);
    ny = std::clamp(static_cast<int>(std::ceil(h / side)), 1, 256);
    minX = x0;
    minY = y0;
    // Cell size is recomputed from the rounded counts so the cells tile the box exactly.
    cellW = w / nx;
    cellH = h / ny;
    // Empties every cell list, so each build starts from a fresh grid.
    triCells.assign(size_t(nx) * ny, {});
    edgeCells.assign(size_t(nx) * ny, {});
    cornerCells.assign(size_t(nx) * ny, {});
    everywhere.clear();
  }

  // Inclusive cell range; boxes partly or wholly outside the grid fall on border cells because
  // CellX/CellY clamp.
  template <class Fn>
  void ForCellsInBox(double x0, double y0, double x1, double y1, Fn&& fn) const {
    int cx0 = CellX(x0), cx1 = CellX(x1), cy0 = CellY(y0), cy1 = CellY(y1);
    for (int cy = cy0; cy <= cy1; ++cy)
      for (int cx = cx0; cx <= cx1; ++cx) fn(cy * nx + cx);
  }

  // Visits every cell within `margin` of a segment, after clipping the
  // segment to the grid (grown by the margin).
  template <class Fn>
  void ForCellsOnSegment(TVec2 a, TVec2 b, double margin, Fn&& fn) const {
    double ax = a.x, ay = a.y, bx = b.x, by = b.y;
    // The grid rectangle grown by the margin; only the part of the segment inside it is walked.
    double gx0 = minX - margin, gy0 = minY - margin, gx1 = minX + cellW * nx + margin, gy1 = minY + cellH * ny + margin;
    // Clip to the grid rectangle (Liang-Barsky).
    double t0 = 0, t1 = 1, dx = bx - ax, dy = by - ay;
    // p is the signed direction component and q the distance to a boundary. p==0 means parallel,
    // kept only if inside. Otherwise the entry (t0) or exit (t1) parameter is narrowed, and an
    // empty interval rejects the segment.
    auto clip = [&](double p, double q) {
      if (p == 0) return q >= 0;
      double r = q / p;
      if (p < 0) {
        if (r > t1) return false;
        if (r > t0) t0 = r;
      } else {
        if (r < t0) return false;
        if (r < t1) t1 = r;
      }
      return true;
    };
    // A segment that misses the grown grid visits no cells.
    if (!clip(-dx, ax - gx0) || !clip(dx, gx1 - ax) || !clip(-dy, ay - gy0) || !clip(dy, gy1 - ay)) return;
    // The clipped segment's end points.
    double sx = ax + t0 * dx, sy = ay + t0 * dy, ex = ax + t1 * dx, ey = ay + t1 * dy;
    // Rows covering the clipped segment's y span plus the margin.
    int row0 = CellY(std::min(sy, ey) - margin), row1 = CellY(std::max(sy, ey) + margin);
    for (int row = row0; row <= row1; ++row) {
      // The segment's x extent within the row's band (grown by the margin).
      double lo = std::min(sx, ex), hi = std::max(sx, ex);
      // For a non-horizontal segment, keeps only the part inside the row's band. Example: from
      // (0,0) to (10,10) with band y 5..7 and no margin, u runs 0.5..0.7, so x runs 5..7. A
      // horizontal segment keeps its whole x extent.
      if (ey != sy) {
        double ry0 = minY + row * cellH - margin, ry1 = minY + (row + 1) * cellH + margin;
        double u0 = std::clamp((ry0 - sy) / (ey - sy), 0.0, 1.0);
        double u1 = std::clamp((ry1 - sy) / (ey - sy), 0.0, 1.0);
        double xa = sx + u0 * (ex - sx), xb = sx + u1 * (ex - sx);
        lo = std::min(xa, xb);
        hi = std::max(xa, xb);
      }
      int c0 = CellX(lo - margin), c1 = CellX(hi + margin);
      for (int cx = c0; cx <= c1; ++cx) fn(row * nx + cx);
    }
  }
};

// Tags the object with this class's record.
tMesh::tMesh() { SetClassRecord(&kClassRecord); }
tMesh::~tMesh() = default;

// Inverse of ToWorld, which maps world = scale * (mesh + offset). Example: scale (2,2) and offset
// (10,0) take world (40,6) to mesh (10,3), and ToWorld gives (40,6) back.
TVec2 tMesh::ToMesh(TVec2 world) const { return TVec2{world.x / scale.x - offset.x, world.y / scale.y - offset.y}; }
TVec2 tMesh::ToWorld(TVec2 mesh) const { return TVec2{scale.x * (mesh.x + offset.x), scale.y * (mesh.y + offset.y)}; }

// Dropping the index makes the point and sight queries return -1 or false until a load builds it
// again.
void tMesh::Clear() {
  m_Vertlist.clear();
  vertexLabels_.clear();
  triangles_.clear();
  triangleLabels_.clear();
  outerEdges_.clear();
  corners_.clear();
  index_.reset();
}

// A triangle's label is an index into triangleLabels_; -1 or any out-of-range value yields null.
const std::string* tMesh::TriangleLabel(int tri) const {
  if (tri < 0 || tri >= static_cast<int>(triangles_.size())) return nullptr;
  int label = triangles_[tri].label;
  if (label < 0 || label >= static_cast<int>(triangleLabels_.size())) return nullptr;
  return &triangleLabels_[label];
}

// ---- Loading ----

int tMesh::Load(const std::string& pathWithoutExtension) {
  // Appends ".dcombo" to the path. Returns 0 on success and 1 on failure; a file that fails to
  // open returns 1 without a trace.
  Clear();
  VfsDataFile file;
  if (!file.Open(pathWithoutExtension + ".dcombo", kFileReadRaw)) return 1;
  return LoadFrom(file, pathWithoutExtension + ".dcombo");
}

int tMesh::LoadFrom(DataFileReader& file, const std::string& fileName) {
  // Every failure goes through one of the lambdas below, which trace and clear, so a failed load
  // leaves the mesh empty rather than partly filled.
  Clear();
  const char* path = fileName.c_str();
  auto corrupt = [&]() {
    DebugTrace("File [%s] was corrupt\n", path);
    Clear();
    return 1;
  };
  auto outOfData = [&]() {
    DebugTrace("Ran out of data in %s\n", path);
    Clear();
    return 1;
  };
  auto badLabel = [&](uint32_t index) {
    DebugTrace("Bad label index %x\n", index);
    Clear();
    return 1;
  };
  // The four bytes each block header must carry after its tag.
  static const uint8_t kFormatTag[4] = {0x56, 0x4F, 0x4B, 0x00};
  // A block header is a big-endian tag word, the four-byte format marker and a version read with
  // ReadU32; any mismatch fails the header.
  auto header = [&](uint32_t tag, uint32_t& version) {
    uint32_t word;
    uint8_t format[4];
    if (!file.ReadU32BE(word) || word != tag) return false;
    if (!file.Read(format, 4) || std::memcmp(format, kFormatTag, 4) != 0) return false;
    return file.ReadU32(version);
  };
  // Reads 16 bits as a signed value, so 0xFFFF becomes -1; triangle labels use this for "no
  // label".
  auto readI16 = [&](int32_t& out) {
    uint16_t u;
    if (!file.ReadU16(u)) return false;
    out = static_cast<int16_t>(u);
    return true;
  };

  // Vertex block.
  uint32_t version = 0, count = 0;
  // The vertex block must be version 1.
  if (!header(0x56455254u, version) || version != 1) return corrupt();
  if (!file.ReadU32(count)) return outOfData();
  // Before allocating, checks that the remaining bytes cover count records of 4 bytes (two 16-bit
  // coordinates), so an oversized count fails instead of allocating.
  if (uint64_t(count) * 4 > uint64_t(std::max<int64_t>(file.Remaining(), 0))) return outOfData();
  std::vector<TVec2> verts(count);
  for (uint32_t i = 0; i < count; ++i) {
    int32_t x, y;
    if (!readI16(x) || !readI16(y)) return outOfData();
    verts[i] = TVec2{float(x), float(y)};
  }
  uint32_t labelCount = 0;
  if (!file.ReadU32(labelCount)) return outOfData();
  // The same guard for label records, taking 6 bytes as each record's lower bound.
  if (uint64_t(labelCount) * 6 > uint64_t(std::max<int64_t>(file.Remaining(), 0))) return outOfData();
  std::map<std::string, int> vertexLabels;
  for (uint32_t i = 0; i < labelCount; ++i) {
    uint32_t vertex;
    std::string text;
    if (!file.ReadU32(vertex) || !file.ReadText(text)) return outOfData();
    if (vertex >= count) return badLabel(vertex);
    // When a label text repeats, the later vertex wins.
    vertexLabels[text] = static_cast<int>(vertex);
  }

  // Triangle block.
  uint32_t meshVersion = 0;
  // Version 1 triangle records are 8 bytes; version 2 adds a 16-bit depth, making 10.
  if (!header(0x4D455348u, meshVersion) || (meshVersion != 1 && meshVersion != 2)) return corrupt();
  uint32_t triCount = 0;
  if (!file.ReadU32(triCount)) return outOfData();
  uint64_t record = meshVersion == 2 ? 10 : 8;
  if (uint64_t(triCount) * record > uint64_t(std::max<int64_t>(file.Remaining(), 0))) return outOfData();
  std::vector<tMeshTri> tris(triCount);
  for (uint32_t i = 0; i < triCount; ++i) {
    tMeshTri& t = tris[i];
    uint16_t a, b, c, depth = 0;
    int32_t label;
    if (!file.ReadU16(a) || !file.ReadU16(b) || !file.ReadU16(c) || !readI16(label)) return outOfData();
    if (meshVersion == 2 && !file.ReadU16(depth)) return outOfData();
    // An out-of-range vertex index makes the file corrupt, not a bad label.
    if (a >= count || b >= count || c >= count) return corrupt();
    t.v[0] = a;
    t.v[1] = b;
    t.v[2] = c;
    t.label = label;
    // Version 1 triangles get depth -1.
    t.depth = meshVersion == 2 ? int32_t(depth) : -1;
  }
  uint32_t triLabelCount = 0;
  if (!file.ReadU32(triLabelCount)) return outOfData();
  if (uint64_t(triLabelCount) * 6 > uint64_t(std::max<int64_t>(file.Remaining(), 0))) return outOfData();
  std::vector<std::string> triLabels(triLabelCount);
  // Each record's triangle index is only range-checked. Text i becomes label i, which triangles
  // reach through their own label field.
  for (uint32_t i = 0; i < triLabelCount; ++i) {
    uint32_t tri;
    if (!file.ReadU32(tri) || !file.ReadText(triLabels[i])) return outOfData();
    if (tri >= triCount) return badLabel(tri);
  }
  // Each triangle label must be -1 or a valid index into the label texts.
  for (const tMeshTri& t : tris)
    if (t.label != -1 && (t.label < 0 || uint32_t(t.label) >= triLabelCount))
      return badLabel(static_cast<uint16_t>(t.label));

  // Members are assigned only after both blocks validate.
  m_Vertlist = std::move(verts);
  vertexLabels_ = std::move(vertexLabels);
  triangles_ = std::move(tris);
  triangleLabels_ = std::move(triLabels);
  // Order matters: the index sizes its grid from the vertices, outer edges need neighbour links,
  // visibility needs the edge and corner cells, and centroids serve the triangle search.
  BuildTriangleIndex();
  BuildAdjacency();
  BuildCentroids();
  BuildOuterEdgesAndCorners();
  BuildVisibility();
  return 0;
}

// ---- Derived structures ----

void tMesh::TriangleVerts(int tri, TVec2 (&v)[3]) const {
  // No bounds check; tri must be a valid triangle index.
  const tMeshTri& t = triangles_[tri];
  for (int k = 0; k < 3; ++k) v[k] = m_Vertlist[t.v[k]];
}

void tMesh::BuildAdjacency() {
  // Reset first, so triangles disabled since the last build lose their old links.
  for (tMeshTri& t : triangles_) std::fill(std::begin(t.neighbour), std::end(t.neighbour), -1);
  // Triangles sharing two distinct vertex indices share the edge between
  // them: collect the triangles of each edge, then add the pairs in the
  // order a scan over all pairs (i < j) would.
  std::unordered_map<uint64_t, std::vector<int>> byEdge;
  byEdge.reserve(triangles_.size() * 3);
  for (size_t i = 0; i < triangles_.size(); ++i) {
    const tMeshTri& t = triangles_[i];
    // Disabled triangles get no neighbours and are no one's neighbour, which cuts them out of
    // regions and searches.
    if (!t.enabled) continue;
    for (int k = 0; k < 3; ++k) {
      uint32_t a = t.v[k], b = t.v[(k + 1) % 3];
      // Skips an edge whose two ends are the same vertex.
      if (a == b) continue;
      if (a > b) std::swap(a, b);
      // Key is the sorted vertex pair packed into 64 bits; edge (7,3) becomes 3<<32|7.
      auto& list = byEdge[uint64_t(a) << 32 | b];
      // Keeps a triangle that repeats an edge from being listed twice for it.
      if (list.empty() || list.back() != static_cast<int>(i)) list.push_back(static_cast<int>(i));
    }
  }
  // Counts the distinct vertices of i that j also has. Only exactly 2 makes neighbours, so
  // duplicate triangles sharing all three vertices are not linked.
  auto sharedDistinct = [this](int i, int j) {
    const tMeshTri &a = triangles_[i], &b = triangles_[j];
    uint32_t seen[3];
    int n = 0, shared = 0;
    for (uint32_t v : a.v) {
      if (std::find(seen, seen + n, v) != seen + n) continue;
      seen[n++] = v;
      if (v == b.v[0] || v == b.v[1] || v == b.v[2]) ++shared;
    }
    return shared;
  };
  std::vector<std::pair<int, int>> pairs;
  for (const auto& [edge, list] : byEdge)
    for (size_t x = 0; x < list.size(); ++x)
      for (size_t y = x + 1; y < list.size(); ++y) {
        int i = std::min(list[x], list[y]), j = std::max(list[x], list[y]);
        if (sharedDistinct(i, j) == 2) pairs.emplace_back(i, j);
      }
  // Sorting and dropping duplicates fixes the insertion order whatever the hash map's iteration
  // order, so neighbour slots come out the same on every build.
  std::sort(pairs.begin(), pairs.end());
  pairs.erase(std::unique(pairs.begin(), pairs.end()), pairs.end());
  // Each triangle holds at most three neighbours; a fourth is traced and dropped.
  auto add = [this](int to, int other) {
    int32_t* slots = triangles_[to].neighbour;
    for (int k = 0; k < 3; ++k) {
      if (slots[k] == other) return;
      if (slots[k] == -1) {
        slots[k] = other;
        return;
      }
    }
    DebugTrace("Too many adjacent polygons\n");
  };
  for (const auto& [i, j] : pairs) {
    add(i, j);
    add(j, i);
  }
}

// The centroid is the vertex average; it is computed for disabled triangles too and serves as the
// node position in the triangle search.
void tMesh::BuildCentroids() {
  for (tMeshTri& t : triangles_) {
    TVec2 a = m_Vertlist[t.v[0]], b = m_Vertlist[t.v[1]], c = m_Vertlist[t.v[2]];
    t.centroid = TVec2{(a.x + b.x + c.x) / 3.0f, (a.y + b.y + c.y) / 3.0f};
  }
}

// An outer edge is a triangle edge that no neighbour also has. Because disabled triangles have no
// neighbours, an edge next to one becomes outer.
void tMesh::BuildOuterEdgesAndCorners() {
  outerEdges_.clear();
  corners_.clear();
  for (const tMeshTri& t : triangles_) {
    if (!t.enabled) continue;
    const uint32_t edges[3][2] = {{t.v[0], t.v[2]}, {t.v[1], t.v[0]}, {t.v[2], t.v[1]}};
    for (const auto& e : edges) {
      // Edges are stored as (lower, higher) vertex index.
      int lo = static_cast<int>(std::min(e[0], e[1])), hi = static_cast<int>(std::max(e[0], e[1]));
      bool inner = false;
      for (int32_t n : t.neighbour) {
        if (n < 0) continue;
        const tMeshTri& o = triangles_[n];
        auto has = [&o](int v) { return int(o.v[0]) == v || int(o.v[1]) == v || int(o.v[2]) == v; };
        if (has(lo) && has(hi)) inner = true;
      }
      if (inner) continue;
      outerEdges_.emplace_back(lo, hi);
      // Each end of an outer edge becomes a corner, entered once per vertex.
      corners_[lo].vertex = lo;
      corners_[hi].vertex = hi;
    }
  }
  // Node numbers start at 2 because the corner search reserves 0 for the actor and 1 for the
  // target.
  int node = 2;
  for (auto& [vertex, corner] : corners_) {
    corner.node = node++;
    // Visibility lists are refilled by BuildVisibility, which must run after this.
    corner.visible.clear();
  }
  // The edge and corner cells of the index.
  if (!index_) return;
  Index& ix = *index_;
  for (auto& cell : ix.edgeCells) cell.clear();
  for (auto& cell : ix.cornerCells) cell.clear();
  for (size_t e = 0; e < outerEdges_.size(); ++e) {
    TVec2 a = m_Vertlist[outerEdges_[e].first], b = m_Vertlist[outerEdges_[e].second];
    // Registering by bounding box can list cells the edge never crosses; line of sight tests each
    // edge exactly anyway.
    ix.ForCellsInBox(std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y),
                     [&](int cell) { ix.edgeCells[cell].push_back(static_cast<int>(e)); });
  }
  for (const auto& [vertex, corner] : corners_) {
    TVec2 p = m_Vertlist[vertex];
    // A corner goes only into the one cell holding it, clamped to the grid.
    ix.cornerCells[ix.CellY(p.y) * ix.nx + ix.CellX(p.x)].push_back(vertex);
  }
  // Stamps are resized to the new edge list and restarted.
  ix.edgeStamp.assign(outerEdges_.size(), 0);
  ix.stamp = 0;
}

// Tests every corner pair once, so the cost grows with the square of the corner count. Links are
// symmetric, and each list is sorted so the search relaxes neighbours in ascending node order.
void tMesh::BuildVisibility() {
  std::vector<tMeshCorner*> list;
  list.reserve(corners_.size());
  for (auto& [vertex, corner] : corners_) list.push_back(&corner);
  for (size_t i = 0; i < list.size(); ++i)
    for (size_t j = i + 1; j < list.size(); ++j)
      if (LineOfSightMesh(m_Vertlist[list[i]->vertex], m_Vertlist[list[j]->vertex])) {
        list[i]->visible.push_back(list[j]->node);
        list[j]->visible.push_back(list[i]->node);
      }
  for (tMeshCorner* c : list) std::sort(c->visible.begin(), c->visible.end());
}

void tMesh::BuildTriangleIndex() {
  index_ = std::make_unique<Index>();
  Index& ix = *index_;
  // Sized by triangle count, with at least one item.
  ix.Setup(m_Vertlist, std::max(triangles_.size(), size_t(1)));
  for (size_t i = 0; i < triangles_.size(); ++i) {
    TVec2 v[3];
    TriangleVerts(static_cast<int>(i), v);
    double area2 = Cross(double(v[1].x) - v[0].x, double(v[1].y) - v[0].y, double(v[2].x) - v[0].x,
                         double(v[2].y) - v[0].y);
    // An exactly zero cross product marks a zero-area triangle, which goes into the list tested on
    // every query.
    if (area2 == 0) {
      ix.everywhere.push_back(static_cast<int>(i));
      continue;
    }
    // Each edge's acceptance half-plane: sign * cross(b - a, p - a) > -tol,
    // i.e. n . p > c. The three boundary lines meet in the corners of the
    // grown triangle.
    double nxs[3], nys[3], cs[3];
    // For each edge: its two end vertices and the vertex opposite it.
    const int edge[3][3] = {{1, 2, 0}, {2, 0, 1}, {0, 1, 2}};  // a, b, opposite
    for (int k = 0; k < 3; ++k) {
      TVec2 a = v[edge[k][0]], b = v[edge[k][1]], c = v[edge[k][2]];
      double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
      // side orients the half-plane toward the opposite vertex.
      double side = Cross(dx, dy, double(c.x) - a.x, double(c.y) - a.y) > 0 ? 1.0 : -1.0;
      // cross(d, p - a) = -dy * p.x + dx * p.y - (dx * a.y - dy * a.x)
      nxs[k] = -side * dy;
      nys[k] = side * dx;
      // The tolerance acts on the cross product, so its distance shrinks with edge length: a
      // 10-unit edge grows by 0.02/10 = 0.002.
      cs[k] = side * (dx * a.y - dy * a.x) - kEdgeTolerance;
    }
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    // Each pair of adjacent boundary lines meets (Cramer's rule) at a corner of the grown
    // triangle; the box around the three corners covers the acceptance region. det is nonzero
    // because the area is.
    for (int k = 0; k < 3; ++k) {
      int m = (k + 1) % 3;
      double det = nxs[k] * nys[m] - nys[k] * nxs[m];
      double px = (cs[k] * nys[m] - nys[k] * cs[m]) / det;
      double py = (nxs[k] * cs[m] - cs[k] * nxs[m]) / det;
      x0 = std::min(x0, px);
      y0 = std::min(y0, py);
      x1 = std::max(x1, px);
      y1 = std::max(y1, py);
    }
    // A fixed pad plus one relative to coordinate size absorbs rounding at the box edges.
    double pad = 0.01 + 1e-9 * (std::fabs(x0) + std::fabs(x1) + std::fabs(y0) + std::fabs(y1));
    ix.ForCellsInBox(x0 - pad, y0 - pad, x1 + pad, y1 + pad,
                     [&](int cell) { ix.triCells[cell].push_back(static_cast<int>(i)); });
  }
}

// Triangle cells and centroids do not depend on the enabled flags, so they are not rebuilt here;
// BuildOuterEdgesAndCorners refills the edge and corner cells.
void tMesh::RebuildDerived() {
  BuildAdjacency();
  BuildOuterEdgesAndCorners();
  BuildVisibility();
}

// Applies to every triangle whose label text matches, and returns whether any flag changed; the
// rebuild, with its all-pairs visibility pass, runs only then.
bool tMesh::SetPolyState(const std::string& label, bool enabled) {
  bool changed = false;
  for (size_t i = 0; i < triangles_.size(); ++i) {
    const std::string* text = TriangleLabel(static_cast<int>(i));
    if (!text || *text != label) continue;
    uint8_t flag = enabled ? 1 : 0;
    if (triangles_[i].enabled != flag) {
      triangles_[i].enabled = flag;
      changed = true;
    }
  }
  if (changed) RebuildDerived();
  return changed;
}

// ---- Point queries ----

bool tMesh::TriangleContains(const TVec2 (&v)[3], TVec2 p) {
  // p passes an edge when it lies within tolerance of the edge's line or on the opposite vertex's
  // side. Example: for (0,0),(10,0),(0,10), the point (5,-0.001) gives s=-0.01 on the first edge
  // and is accepted. A zero-area triangle passes every edge.
  const int edge[3][3] = {{1, 2, 0}, {2, 0, 1}, {0, 1, 2}};
  for (const auto& e : edge) {
    TVec2 a = v[e[0]], b = v[e[1]], c = v[e[2]];
    double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
    double s = Cross(dx, dy, double(p.x) - a.x, double(p.y) - a.y);
    if (std::fabs(s) < kEdgeTolerance) continue;
    if (s * Cross(dx, dy, double(c.x) - a.x, double(c.y) - a.y) >= 0) continue;
    return false;
  }
  return true;
}

// Returns the lowest-index enabled triangle containing p, the same as scanning all triangles in
// order, or -1.
int tMesh::PolyCollideMesh(TVec2 p) const {
  if (!index_ || triangles_.empty() || !Finite(p)) return -1;
  const Index& ix = *index_;
  int best = -1;
  for (int i : ix.everywhere) {
    if (!triangles_[i].enabled) continue;
    TVec2 v[3];
    TriangleVerts(i, v);
    if (TriangleContains(v, p)) {
      best = i;
      break;
    }
  }
  // Out-of-grid points use the clamped border cell, which also holds triangles reaching past the
  // border.
  for (int i : ix.triCells[ix.CellY(p.y) * ix.nx + ix.CellX(p.x)]) {
    // Both lists ascend, so nothing later in the cell can beat a triangle already found.
    if (best >= 0 && i >= best) break;
    if (!triangles_[i].enabled) continue;
    TVec2 v[3];
    TriangleVerts(i, v);
    if (TriangleContains(v, p)) {
      best = i;
      break;
    }
  }
  return best;
}

int tMesh::PolyCollide(TVec2 world) const { return PolyCollideMesh(ToMesh(world)); }

// Tests the one given triangle: its index if it holds the point, -1 if not, out of range, or
// disabled.
int tMesh::Contains(int tri, TVec2 world) const {
  if (tri < 0 || tri >= static_cast<int>(triangles_.size()) || !triangles_[tri].enabled) return -1;
  TVec2 v[3];
  TriangleVerts(tri, v);
  return TriangleContains(v, ToMesh(world)) ? tri : -1;
}

// Points inside (with tolerance) come back unchanged; otherwise the nearest of the three edge
// projections.
TVec2 tMesh::ClosestPointOnTriangle(int tri, TVec2 p) const {
  TVec2 v[3];
  TriangleVerts(tri, v);
  if (TriangleContains(v, p)) return p;
  double A, B, C;
  TVec2 pa = Project(p, v[0], v[1], A);
  TVec2 pb = Project(p, v[1], v[2], B);
  TVec2 pc = Project(p, v[2], v[0], C);
  // On ties the third edge beats the other two, and the second beats the first.
  double m = B <= A ? B : A;
  if (C > m) return B <= A ? pb : pa;
  return pc;
}

// Scans every enabled triangle; strict < keeps the lowest index on ties. With no enabled triangle,
// or none closer than the bound, the result is (0,0) as given, not converted.
TVec2 tMesh::NearestPointOnMesh(TVec2 world) const {
  TVec2 p = ToMesh(world);
  double best = kNearestBound;
  TVec2 result{0, 0};
  bool found = false;
  for (size_t i = 0; i < triangles_.size(); ++i) {
    if (!triangles_[i].enabled) continue;
    TVec2 q = ClosestPointOnTriangle(static_cast<int>(i), p);
    double dx = double(q.x) - p.x, dy = double(q.y) - p.y, d = dx * dx + dy * dy;
    if (d < best) {
      best = d;
      result = q;
      found = true;
    }
  }
  return found ? ToWorld(result) : TVec2{0, 0};
}

// Flood fill along neighbour links from tri; an invalid or disabled start gives an empty list.
// Neighbours are pushed in reverse so slot 0 is visited first; the result is returned sorted.
std::vector<int> tMesh::Region(int tri) const {
  std::vector<int> region;
  std::vector<uint8_t> in(triangles_.size(), 0);
  std::vector<int> stack{tri};
  while (!stack.empty()) {
    int t = stack.back();
    stack.pop_back();
    if (t < 0 || t >= static_cast<int>(triangles_.size()) || in[t] || !triangles_[t].enabled) continue;
    in[t] = 1;
    region.push_back(t);
    for (int k = 2; k >= 0; --k) stack.push_back(triangles_[t].neighbour[k]);
  }
  std::sort(region.begin(), region.end());
  return region;
}

// When neither the actor's point nor its nearest mesh point lies on a triangle, start is -1, the
// region is empty and the result is (0,0).
TVec2 tMesh::NearestReachablePoint(TVec2 from, TVec2 target) const {
  int start = PolyCollide(from);
  if (start < 0) start = PolyCollide(NearestPointOnMesh(from));
  TVec2 p = ToMesh(target);
  double best = kNearestBound;
  TVec2 result{0, 0};
  bool found = false;
  for (int t : Region(start)) {
    TVec2 q = ClosestPointOnTriangle(t, p);
    double dx = double(q.x) - p.x, dy = double(q.y) - p.y, d = dx * dx + dy * dy;
    if (d < best) {
      best = d;
      result = q;
      found = true;
    }
  }
  return found ? ToWorld(result) : TVec2{0, 0};
}

// Leaves world untouched when the label is unknown.
bool tMesh::LookupVert(const std::string& label, TVec2& world) const {
  auto it = vertexLabels_.find(label);
  if (it == vertexLabels_.end()) return false;
  world = ToWorld(m_Vertlist[it->second]);
  return true;
}

// Collects the distinct vertices both triangles have, in a's vertex order, and returns the first
// two. Invalid indices or fewer than two shared vertices trace and return false.
bool tMesh::SharedEdge(int a, int b, int& v0, int& v1) const {
  int shared[3], n = 0;
  if (a >= 0 && b >= 0 && a < static_cast<int>(triangles_.size()) && b < static_cast<int>(triangles_.size()))
    for (uint32_t v : triangles_[a].v) {
      const tMeshTri& o = triangles_[b];
      if ((v == o.v[0] || v == o.v[1] || v == o.v[2]) && std::find(shared, shared + n, int(v)) == shared + n)
        shared[n++] = static_cast<int>(v);
    }
  if (n < 2) {
    DebugTrace("Asked for shared edge of non-adjacent poly\n");
    return false;
  }
  v0 = shared[0];
  v1 = shared[1];
  return true;
}

// ---- Line of sight ----

bool tMesh::LineOfSight(TVec2 a, TVec2 b) const { return LineOfSightMesh(ToMesh(a), ToMesh(b)); }

bool tMesh::LineOfSightMesh(TVec2 a, TVec2 b) const {
  // Without an index, or with a non-finite end, nothing is visible.
  if (!index_ || !Finite(a) || !Finite(b)) return false;
  const Index& ix = *index_;
  double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
  double length2 = dx * dx + dy * dy;
  // Corners on the segment split it; every piece's midpoint must be on the
  // mesh, so a path cannot run along the boundary past an obstacle that
  // touches it at a corner.
  std::vector<double> splits;
  bool blocked = false;
  // Each query takes a fresh stamp. On wrap-around to 0 every mark is cleared first, so an old
  // mark never matches.
  if (++ix.stamp == 0) {
    std::fill(ix.edgeStamp.begin(), ix.edgeStamp.end(), 0);
    ix.stamp = 1;
  }
  // The margin covers rounding and the corners' distance to the line.
  ix.ForCellsOnSegment(a, b, 2 * kCornerOnLine, [&](int cell) {
    // The cell walk cannot stop early, so once blocked the remaining cells are skipped.
    if (blocked) return;
    for (int e : ix.edgeCells[cell]) {
      if (ix.edgeStamp[e] == ix.stamp) continue;
      ix.edgeStamp[e] = ix.stamp;
      TVec2 e1 = m_Vertlist[outerEdges_[e].first], e2 = m_Vertlist[outerEdges_[e].second];
      // Edges touching either end are skipped, so a sight line from a corner is not blocked by
      // that corner's own edges.
      if ((e1.x == a.x && e1.y == a.y) || (e1.x == b.x && e1.y == b.y) || (e2.x == a.x && e2.y == a.y) ||
          (e2.x == b.x && e2.y == b.y))
        continue;
      double ex = double(e2.x) - e1.x, ey = double(e2.y) - e1.y;
      double denom = Cross(dx, dy, ex, ey);
      // The denominator grows with both lengths, so the parallel limit is relative to segment
      // sizes.
      if (std::fabs(denom) < kParallelLimit) continue;
      double wx = double(e1.x) - a.x, wy = double(e1.y) - a.y;
      double t = Cross(wx, wy, ex, ey) / denom;
      double u = Cross(wx, wy, dx, dy) / denom;
      // Only a crossing strictly inside both segments (past a 0.0001 margin of each parameter)
      // blocks; touching at ends does not.
      if (t > 0.0001 && t < 0.9999 && u > 0.0001 && u < 0.9999) {
        blocked = true;
        return;
      }
    }
    // A zero-length segment has no splits.
    if (length2 > 0)
      for (int vertex : ix.cornerCells[cell]) {
        TVec2 c = m_Vertlist[vertex];
        double cx = double(c.x) - a.x, cy = double(c.y) - a.y;
        double t = (cx * dx + cy * dy) / length2;
        // Corners at or beyond the ends do not split.
        if (t <= 0 || t >= 1) continue;
        // |cross| / length is the corner's distance from the line. Example: a=(0,0), b=(10,0),
        // corner (4,0.005) gives t=0.4 and distance 0.005 < 0.01, so the segment splits at 0.4.
        if (std::fabs(Cross(dx, dy, cx, cy)) / std::sqrt(length2) < kCornerOnLine) splits.push_back(t);
      }
  });
  if (blocked) return false;
  // With no splits, only the midpoint must lie on an enabled triangle.
  if (splits.empty()) return PolyCollideMesh(TVec2{(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f}) != -1;
  std::sort(splits.begin(), splits.end());
  splits.erase(std::unique(splits.begin(), splits.end()), splits.end());
  double previous = 0;
  // Appending 1 checks the final piece: splits {0.4} test midpoints at 0.2 and 0.7.
  splits.push_back(1.0);
  for (double t : splits) {
    double mid = (previous + t) * 0.5;
    TVec2 m{static_cast<float>(a.x + mid * dx), static_cast<float>(a.y + mid * dy)};
    if (PolyCollideMesh(m) == -1) return false;
    previous = t;
  }
  return true;
}

// ---- Path finding ----

const std::vector<TVec2>& tMesh::DebugPath() { return DebugPathStore(); }

// waypoint is preset to target, so callers get the target on every early return.
bool tMesh::FindWaypoint(TVec2 actor, TVec2 target, TVec2& waypoint, bool ignoreGroundMesh) {
  waypoint = target;
  if (ignoreGroundMesh) {
    DebugPathStore() = {target, actor};
    return true;
  }
  // The triangle finder runs only with both the cheat setting and debug flag 'u'.
  if (GetSettingFlag("cheatmode") && DebugFlag('u')) return FindTriangleWaypoint(actor, target, waypoint);
  return FindCornerWaypoint(actor, target, waypoint);
}

namespace {

// The A* search shared by both finders. Nodes are 0..count-1; the open node
// with the smallest f is expanded next, the lowest number winning ties;
// nodes whose f is not below 2^31 are never chosen.
struct AStar {
  // f = g + h, with h filled in by the caller before the first Open.
  std::vector<float> g, f, h;
  std::vector<int> parent;
  std::vector<uint8_t> state;  // 0 new, 1 open, 2 closed
  using Entry = std::pair<float, int>;
  // A min-heap on (f, node), so equal f goes to the lower node number.
  std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> open;

  explicit AStar(size_t count) : g(count, 0), f(count, 0), h(count, 0), parent(count, -1), state(count, 0) {}

  // Reopening with a better g pushes a fresh entry; Next discards the stale one by comparing state
  // and f.
  void Open(int n, float gn, int from) {
    g[n] = gn;
    f[n] = gn + h[n];
    parent[n] = from;
    state[n] = 1;
    // An f of 2^31 or more is never queued, so that node is never expanded.
    if (f[n] < 2147483648.0f) open.emplace(f[n], n);
  }
  // The next node to expand, or -1.
  int Next() {
    while (!open.empty()) {
      auto [fn, n] = open.top();
      open.pop();
      if (state[n] != 1 || fn != f[n]) continue;
      state[n] = 2;
      return n;
    }
    return -1;
  }
  // Closed nodes are never updated; an open node is updated only when the new g is strictly lower.
  void Relax(int n, int from, float distance) {
    if (state[n] == 2) return;
    float gn = g[from] + distance;
    if (state[n] == 0)
      Open(n, gn, from);
    else if (g[n] > gn)
      Open(n, gn, from);
  }
};

}  // namespace

// Nodes are 0 for the actor, 1 for the target and the corner node numbers. path defaults to the
// straight route, and a direct sight line needs no search.
bool tMesh::FindCornerWaypoint(TVec2 actor, TVec2 target, TVec2& waypoint, std::vector<TVec2>* path) {
  waypoint = target;
  std::vector<TVec2>& debug = DebugPathStore();
  debug = {target, actor};
  if (path) *path = {actor, target};
  TVec2 P = ToMesh(actor), G = ToMesh(target);
  if (!Finite(P) || !Finite(G)) return false;
  if (LineOfSightMesh(P, G)) return true;

  size_t count = corners_.size() + 2;
  std::vector<TVec2> position(count);
  std::vector<const tMeshCorner*> corner(count, nullptr);
  position[0] = P;
  position[1] = G;
  for (const auto& [vertex, c] : corners_) {
    position[c.node] = m_Vertlist[vertex];
    corner[c.node] = &c;
  }
  std::vector<int> fromP;
  // The actor's links are every corner it can see, tested up front.
  for (size_t n = 2; n < count; ++n)
    if (LineOfSightMesh(P, position[n])) fromP.push_back(static_cast<int>(n));
  // Whether a corner sees the target is asked only of expanded corners.
  std::vector<uint8_t> seesG(count, 0);  // 0 not asked, 1 yes, 2 no
  // Memoised in seesG, since testing every corner against the target would cost one sight query
  // per corner.
  auto seesTarget = [&](int n) {
    if (n < 2) return false;
    if (!seesG[n]) seesG[n] = LineOfSightMesh(G, position[n]) ? 1 : 2;
    return seesG[n] == 1;
  };
  AStar search(count);
  // Each node's heuristic is NodeDistance to the target.
  for (size_t n = 0; n < count; ++n) search.h[n] = NodeDistance(position[n], G);
  search.Open(0, 0.0f, -1);
  bool found = false;
  for (int current; (current = search.Next()) != -1;) {
    if (current == 1) {
      found = true;
      break;
    }
    // The actor uses its own links; corners use their precomputed visibility lists.
    const std::vector<int>& next = current == 0 ? fromP : corner[current]->visible;
    for (int n : next) search.Relax(n, current, NodeDistance(position[current], position[n]));
    if (seesTarget(current)) search.Relax(1, current, NodeDistance(position[current], G));
  }
  // With no route, the waypoint stays at the target and the debug store keeps target and actor.
  if (!found) return false;
  std::vector<int> chain;  // from the target back to the first waypoint
  // Example: actor, corner 5, corner 9, target gives chain [1,9,5]. The waypoint is corner 5, the
  // debug store holds target, c9, c5, actor, and path is the reverse.
  for (int n = 1; n != 0; n = search.parent[n]) chain.push_back(n);
  waypoint = chain.back() == 1 ? target : ToWorld(position[chain.back()]);
  debug.clear();
  for (int n : chain) debug.push_back(n == 1 ? target : ToWorld(position[n]));
  debug.push_back(actor);
  if (path) {
    path->assign(debug.rbegin(), debug.rend());
  }
  return true;
}

// Returns false only when either point is off the mesh. A route not found still returns true with
// the target as waypoint.
bool tMesh::FindTriangleWaypoint(TVec2 actor, TVec2 target, TVec2& waypoint) {
  waypoint = target;
  std::vector<TVec2>& debug = DebugPathStore();
  debug = {target, actor};
  int start = PolyCollide(actor), goal = PolyCollide(target);
  if (start < 0 || goal < 0) return false;
  if (start == goal) return true;
  // A clear straight walk: no outer edge meets the segment (ends included).
  TVec2 P = ToMesh(actor), G = ToMesh(target);
  double dx = double(G.x) - P.x, dy = double(G.y) - P.y;
  bool crosses = false;
  // Unlike LineOfSightMesh, this test counts touching at the ends and skips only exactly parallel
  // edges.
  for (const auto& [i, j] : outerEdges_) {
    TVec2 e1 = m_Vertlist[i], e2 = m_Vertlist[j];
    double ex = double(e2.x) - e1.x, ey = double(e2.y) - e1.y;
    double denom = Cross(dx, dy, ex, ey);
    if (denom == 0) continue;
    double wx = double(e1.x) - P.x, wy = double(e1.y) - P.y;
    double t = Cross(wx, wy, ex, ey) / denom, u = Cross(wx, wy, dx, dy) / denom;
    if (t >= 0 && t <= 1 && u >= 0 && u <= 1) {
      crosses = true;
      break;
    }
  }
  if (!crosses) return true;
  // Nodes are triangle indices, with the heuristic measured from each centroid to the target.
  AStar search(triangles_.size());
  for (size_t n = 0; n < triangles_.size(); ++n) search.h[n] = NodeDistance(triangles_[n].centroid, G);
  search.Open(start, 0.0f, -1);
  bool found = false;
  for (int current; (current = search.Next()) != -1;) {
    if (current == goal) {
      found = true;
      break;
    }
    int next[3];
    // Sorting puts the -1 slots first, where they are skipped, and relaxes real neighbours in
    // ascending order.
    std::copy(std::begin(triangles_[current].neighbour), std::end(triangles_[current].neighbour), next);
    std::sort(next, next + 3);
    for (int n : next)
      if (n >= 0) search.Relax(n, current, NodeDistance(triangles_[current].centroid, triangles_[n].centroid));
  }
  if (!found) return true;
  debug.clear();
  debug.push_back(target);
  int first = goal;
  // Walks back from the goal; first ends as the triangle right after start.
  for (int n = goal; n != start; n = search.parent[n]) {
    first = n;
    debug.push_back(ToWorld(triangles_[n].centroid));
  }
  debug.push_back(actor);
  int v0, v1;
  if (!SharedEdge(start, first, v0, v1)) return true;
  TVec2 a = m_Vertlist[v0], b = m_Vertlist[v1], c = triangles_[first].centroid;
  TVec2 mid{(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f};
  // The shared edge's midpoint moved 1% toward the next triangle's centroid, so it lies inside
  // that triangle rather than on the edge. Example: midpoint (0,0) and centroid (10,0) give
  // (0.1,0).
  waypoint = ToWorld(TVec2{mid.x + 0.01f * (c.x - mid.x), mid.y + 0.01f * (c.y - mid.y)});
  return true;
}

// ---- Script methods ----

std::string tMesh::LuaFindVertLabel(std::string prefix) {
  // lower_bound finds the first label not below the prefix; if it starts with the prefix it is the
  // alphabetically first match. Example: with "door1", "door2", "exit", prefix "door" gives
  // "door1" and "dz" gives "". An empty prefix returns "".
  if (prefix.empty()) return std::string();
  auto it = vertexLabels_.lower_bound(prefix);
  if (it != vertexLabels_.end() && it->first.compare(0, prefix.size(), prefix) == 0) return it->first;
  return std::string();
}

bool tMesh::LuaVertExists(std::string label) { return vertexLabels_.count(label) != 0; }

// An unknown label gives (0,0).
TVec2 tMesh::LuaLookupVertByLabel(std::string label) {
  TVec2 p{0, 0};
  LookupVert(label, p);
  return p;
}

int tMesh::LuaLookupPolyLabelByIndex(lua_State* L) {
  // A non-number argument reads as 0. The index is truncated toward zero, and an out-of-range
  // index or an unlabelled triangle pushes nil.
  double index = lua_tonumber(L, 2);
  const std::string* text = nullptr;
  if (index >= 0 && index < double(triangles_.size())) text = TriangleLabel(static_cast<int>(index));
  if (text)
    lua_pushlstring(L, text->data(), text->size());
  else
    lua_pushnil(L);
  return 1;
}

// Takes a world point and returns the triangle index or -1.
int32_t tMesh::LuaPolyCollide(TVec2 point) { return PolyCollide(point); }

// Drops SetPolyState's changed result.
void tMesh::LuaSetPolyState(std::string label, bool enabled) { SetPolyState(label, enabled); }

// Maps each script method name to its member; kClassRecord points here.
void RegisterMeshMethods(lua_State* L) {
  RegisterObjectMethod(L, "FindVertLabel", &tMesh::LuaFindVertLabel);
  RegisterObjectMethod(L, "VertExists", &tMesh::LuaVertExists);
  RegisterObjectMethod(L, "LookupVertByLabel", &tMesh::LuaLookupVertByLabel);
  RegisterObjectMethod(L, "LookupPolyLabelByIndex", &tMesh::LuaLookupPolyLabelByIndex);
  RegisterObjectMethod(L, "PolyCollide", &tMesh::LuaPolyCollide);
  RegisterObjectMethod(L, "SetPolyState", &tMesh::LuaSetPolyState);
}
