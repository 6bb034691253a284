/*
 * Brute-force counterparts of tMesh's point, sight-line, adjacency and path queries, plus a seeded
 * grid-room generator for test meshes. PlainLineOfSight builds on PlainPolyCollide. PlainFindPath
 * builds on PlainLineOfSight and on the corner visibility sets the mesh already holds.
 * PlainRebuild derives adjacency and outer edges itself, but tests its sight lines against the
 * mesh's stored outer edges and corners, so its visibility matches only while those are current.
 * All points are mesh coordinates.
 */
#include "game/adventure/mesh_reference.h"

#include <algorithm>
#include <cmath>
#include <random>

namespace {
// Z component of the 2D cross product, computed in double like every sight-line test below.
double Cross(double ax, double ay, double bx, double by) { return ax * by - ay * bx; }

void Verts(const tMesh& mesh, int tri, TVec2 (&v)[3]) {
  for (int k = 0; k < 3; ++k) v[k] = mesh.Vertices()[mesh.Triangles()[tri].v[k]];
}
}  // namespace

// Linear scan in triangle order, so where enabled triangles overlap the lowest index wins; -1 when
// none contains p.
int PlainPolyCollide(const tMesh& mesh, TVec2 p) {
  for (size_t i = 0; i < mesh.Triangles().size(); ++i) {
    if (!mesh.Triangles()[i].enabled) continue;
    TVec2 v[3];
    Verts(mesh, static_cast<int>(i), v);
    if (tMesh::TriangleContains(v, p)) return static_cast<int>(i);
  }
  return -1;
}

bool PlainLineOfSight(const tMesh& mesh, TVec2 a, TVec2 b) {
  // Any NaN or infinite endpoint counts as blocked.
  if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) || !std::isfinite(b.y)) return false;
  const auto& verts = mesh.Vertices();
  double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
  for (const auto& [i, j] : mesh.OuterEdges()) {
    TVec2 e1 = verts[i], e2 = verts[j];
    // Edges touching either endpoint exactly are skipped, so a sight line from or to a corner is
    // not blocked by the edges that meet at that corner.
    if ((e1.x == a.x && e1.y == a.y) || (e1.x == b.x && e1.y == b.y) || (e2.x == a.x && e2.y == a.y) ||
        (e2.x == b.x && e2.y == b.y))
      continue;
    double ex = double(e2.x) - e1.x, ey = double(e2.y) - e1.y;
    double denom = Cross(dx, dy, ex, ey);
    // Near-parallel edges (absolute cross product below 0.01) are not tested for crossing and are
    // left to the midpoint checks below.
    if (std::fabs(denom) < 0.01) continue;
    double wx = double(e1.x) - a.x, wy = double(e1.y) - a.y;
    double t = Cross(wx, wy, ex, ey) / denom, u = Cross(wx, wy, dx, dy) / denom;
    // t is the position along a→b and u the position along the edge; only a crossing strictly
    // inside both (0.0001 to 0.9999) blocks, so touching an edge's end does not.
    if (t > 0.0001 && t < 0.9999 && u > 0.0001 && u < 0.9999) return false;
  }
  // Corners lying on the open segment (perpendicular distance under 0.01) split it, and each piece
  // is checked at its midpoint for lying on the mesh. E.g. a=(0,0), b=(10,0), corner (4,0.005):
  // t=0.4 and distance 0.005, so the points tested are (2,0) and (7,0).
  std::vector<double> splits;
  double length2 = dx * dx + dy * dy;
  if (length2 > 0)
    for (const auto& [vertex, corner] : mesh.Corners()) {
      TVec2 c = verts[vertex];
      double cx = double(c.x) - a.x, cy = double(c.y) - a.y;
      double t = (cx * dx + cy * dy) / length2;
      if (t <= 0 || t >= 1) continue;
      if (std::fabs(Cross(dx, dy, cx, cy)) / std::sqrt(length2) < 0.01) splits.push_back(t);
    }
  // Without splits only the midpoint is tested; when a equals b that point is a itself, and no
  // edge can block because every cross product is zero.
  if (splits.empty()) return PlainPolyCollide(mesh, TVec2{(a.x + b.x) * 0.5f, (a.y + b.y) * 0.5f}) != -1;
  std::sort(splits.begin(), splits.end());
  // Duplicate split positions are removed so no piece has zero length, and 1.0 closes the last
  // piece.
  splits.erase(std::unique(splits.begin(), splits.end()), splits.end());
  splits.push_back(1.0);
  double previous = 0;
  for (double t : splits) {
    double mid = (previous + t) * 0.5;
    if (PlainPolyCollide(mesh, TVec2{static_cast<float>(a.x + mid * dx), static_cast<float>(a.y + mid * dy)}) == -1)
      return false;
    previous = t;
  }
  return true;
}

// On a clear sight line path is just {from, to}; when no way is found it is also left as {from,
// to}.
bool PlainFindPath(const tMesh& mesh, TVec2 from, TVec2 to, std::vector<TVec2>& path) {
  path = {from, to};
  if (PlainLineOfSight(mesh, from, to)) return true;
  // Nodes: 0 start, 1 goal, then the corners by node number.
  size_t count = mesh.Corners().size() + 2;
  std::vector<TVec2> position(count);
  // Relies on corner.node running from 2 to count-1; the visible lists are borrowed by pointer
  // from the mesh's corners.
  std::vector<const std::vector<int>*> visible(count, nullptr);
  position[0] = from;
  position[1] = to;
  for (const auto& [vertex, corner] : mesh.Corners()) {
    position[corner.node] = mesh.Vertices()[vertex];
    visible[corner.node] = &corner.visible;
  }
  std::vector<int> fromStart;
  std::vector<uint8_t> seesGoal(count, 0);
  // The start and goal are not in the mesh's visibility sets, so their sight lines to every corner
  // are computed here with the same test.
  for (size_t n = 2; n < count; ++n) {
    if (PlainLineOfSight(mesh, from, position[n])) fromStart.push_back(static_cast<int>(n));
    if (PlainLineOfSight(mesh, to, position[n])) seesGoal[n] = 1;
  }
  std::vector<float> dist(count, INFINITY);
  std::vector<int> parent(count, -1);
  std::vector<uint8_t> done(count, 0);
  dist[0] = 0;
  // Dijkstra with an O(n) minimum scan per step: the goal is final once it is the cheapest open
  // node, and an empty open set means it is unreachable.
  for (;;) {
    int best = -1;
    for (size_t n = 0; n < count; ++n)
      if (!done[n] && std::isfinite(dist[n]) && (best < 0 || dist[n] < dist[best])) best = static_cast<int>(n);
    if (best < 0) return false;
    if (best == 1) break;
    done[best] = 1;
    auto relax = [&](int n) {
      float d = dist[best] + NodeDistance(position[best], position[n]);
      if (d < dist[n]) {
        dist[n] = d;
        parent[n] = best;
      }
    };
    // The start expands over the corners it sees and a corner over its visible set; the goal
    // itself is never expanded because the loop stops when it is picked.
    for (int n : best == 0 ? fromStart : *visible[best]) relax(n);
    if (seesGoal[best]) relax(1);
  }
  path.clear();
  // Walks parents back from the goal; parent[0] is -1, so the start is the last point pushed
  // before the reverse.
  for (int n = 1; n != -1; n = parent[n]) path.push_back(position[n]);
  std::reverse(path.begin(), path.end());
  return true;
}

// Sum of NodeDistance over consecutive points; 0 for fewer than two points.
float PathLength(const std::vector<TVec2>& path) {
  float length = 0;
  for (size_t i = 1; i < path.size(); ++i) length += NodeDistance(path[i - 1], path[i]);
  return length;
}

PlainDerived PlainRebuild(const tMesh& mesh) {
  const auto& tris = mesh.Triangles();
  PlainDerived out;
  out.neighbours.assign(tris.size(), std::vector<int32_t>(3, -1));
  // Counts the distinct vertices of triangle i that also occur in j; the repeat check keeps a
  // triangle with a doubled vertex from counting it twice.
  auto shared = [&](size_t i, size_t j) {
    int n = 0;
    for (int k = 0; k < 3; ++k) {
      uint32_t v = tris[i].v[k];
      bool repeat = false;
      for (int m = 0; m < k; ++m) repeat = repeat || tris[i].v[m] == v;
      if (!repeat && (v == tris[j].v[0] || v == tris[j].v[1] || v == tris[j].v[2])) ++n;
    }
    return n;
  };
  // Puts other in the first free slot unless it is already present; once all three slots are
  // taken, further neighbours are not recorded.
  auto add = [&](size_t to, int other) {
    for (int32_t& slot : out.neighbours[to]) {
      if (slot == other) return;
      if (slot == -1) {
        slot = other;
        return;
      }
    }
  };
  // Every pair of enabled triangles is compared, O(n²) in the triangle count; exactly two shared
  // vertices make them neighbours.
  for (size_t i = 0; i < tris.size(); ++i)
    for (size_t j = i + 1; j < tris.size(); ++j)
      if (tris[i].enabled && tris[j].enabled && shared(i, j) == 2) {
        add(i, static_cast<int>(j));
        add(j, static_cast<int>(i));
      }
  std::vector<int> cornerVerts;
  for (size_t i = 0; i < tris.size(); ++i) {
    if (!tris[i].enabled) continue;
    const tMeshTri& t = tris[i];
    // Each enabled triangle contributes its edges in this order, stored as (lower, higher) vertex
    // index, so the list order follows triangle order and then this edge order.
    const uint32_t edges[3][2] = {{t.v[0], t.v[2]}, {t.v[1], t.v[0]}, {t.v[2], t.v[1]}};
    for (const auto& e : edges) {
      int lo = static_cast<int>(std::min(e[0], e[1])), hi = static_cast<int>(std::max(e[0], e[1]));
      bool inner = false;
      for (int32_t n : out.neighbours[i]) {
        if (n < 0) continue;
        const tMeshTri& o = tris[n];
        auto has = [&o](int v) { return int(o.v[0]) == v || int(o.v[1]) == v || int(o.v[2]) == v; };
        // An edge is inner when some recorded neighbour has both of its endpoints.
        inner = inner || (has(lo) && has(hi));
      }
      if (inner) continue;
      out.outerEdges.emplace_back(lo, hi);
      cornerVerts.push_back(lo);
      cornerVerts.push_back(hi);
    }
  }
  // Sorting and deduplicating gives the corners in ascending vertex order, so corner a gets node
  // number a+2, the numbering tMeshCorner uses.
  std::sort(cornerVerts.begin(), cornerVerts.end());
  cornerVerts.erase(std::unique(cornerVerts.begin(), cornerVerts.end()), cornerVerts.end());
  for (int v : cornerVerts) out.corners.emplace_back(v, std::vector<int>{});
  // The sight lines use the mesh's own outer edges and corners, which the
  // caller compares with outerEdges above.
  for (size_t a = 0; a < cornerVerts.size(); ++a)
    for (size_t b = a + 1; b < cornerVerts.size(); ++b)
      if (PlainLineOfSight(mesh, mesh.Vertices()[cornerVerts[a]], mesh.Vertices()[cornerVerts[b]])) {
        out.corners[a].second.push_back(static_cast<int>(b) + 2);
        out.corners[b].second.push_back(static_cast<int>(a) + 2);
      }
  // Each list ends ascending, as tMeshCorner::visible keeps.
  for (auto& [vertex, visible] : out.corners) std::sort(visible.begin(), visible.end());
  return out;
}

// Vertices form a (columns+1)×(rows+1) row-major grid. Coordinates are int16 and indices uint16,
// so columns·cellSize and rows·cellSize must stay within 32767 and the vertex count within 65536.
DcomboData MakeGridRoom(int columns, int rows, double pillarFraction, uint32_t seed, int cellSize) {
  DcomboData data;
  for (int y = 0; y <= rows; ++y)
    for (int x = 0; x <= columns; ++x)
      data.vertices.emplace_back(static_cast<int16_t>(x * cellSize), static_cast<int16_t>(y * cellSize));
  // A given seed always gives the same room. unit(random) is drawn only for inner cells outside
  // the gate column, because of the short-circuit below, so reordering that condition changes
  // which cells become pillars for a seed.
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  // E.g. 9 columns put the gate in column 4.
  int gate = columns / 2;
  data.triangleLabels.emplace_back(0, "gate");
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < columns; ++x) {
      // The outer ring of cells is always kept walkable.
      bool border = x == 0 || y == 0 || x == columns - 1 || y == rows - 1;
      // Pillars stay off the border and the gate column.
      if (!border && x != gate && unit(random) < pillarFraction) continue;
      // Index of grid vertex (cx, cy); each cell is split along its tl–br diagonal into two
      // triangles that share it.
      auto at = [columns](int cx, int cy) { return static_cast<uint16_t>(cy * (columns + 1) + cx); };
      uint16_t tl = at(x, y), tr = at(x + 1, y), br = at(x + 1, y + 1), bl = at(x, y + 1);
      // Only the inner cells of the gate column carry label 0; with fewer than three rows there
      // are none.
      int16_t label = x == gate && !border ? 0 : -1;
      data.triangles.push_back(DcomboTriangle{{tl, tr, br}, label, 0});
      data.triangles.push_back(DcomboTriangle{{tl, br, bl}, label, 0});
    }
  // The number in the "gate" label entry becomes the index of the first triangle labelled 0; it
  // stays 0 when there is none.
  for (size_t i = 0; i < data.triangles.size(); ++i)
    if (data.triangles[i].label == 0) {
      data.triangleLabels[0].first = static_cast<uint32_t>(i);
      break;
    }
  return data;
}
