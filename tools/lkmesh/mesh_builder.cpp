/*
 * Turns a text description of areas, holes and labelled points into DcomboData. Parse collects
 * integer vertices, shared by position, into outlines. Check splits edges at points lying on them
 * and rejects crossings, flat outlines and misplaced holes. Triangulate bridges each area's holes
 * into one ring, cuts ears and flips inner edges toward Delaunay; CheckOverlaps rejects triangles
 * inside another area; Emit writes vertices, labels and triangles. Run stops at the first failure,
 * leaving its line and message in result_, and BuildMeshFromText then enforces the file's count
 * limits.
 */
#include "tools/lkmesh/mesh_builder.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cstdlib>
#include <list>
#include <map>
#include <set>
#include <sstream>

namespace {

// The int64 fields keep the products in Orient exact for 16-bit input; operator< orders the keys
// of index_.
struct Pt {
  int64_t x = 0, y = 0;
  bool operator==(const Pt& o) const { return x == o.x && y == o.y; }
  bool operator<(const Pt& o) const { return x != o.x ? x < o.x : y < o.y; }
};

// Twice the signed area of the triangle abc, positive when c lies left of a→b. For example (0,0),
// (1,0), (0,1) gives 1.
int64_t Orient(Pt a, Pt b, Pt c) { return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x); }

// Positive when d lies inside the circle through the counter-clockwise a, b, c.
__int128 InCircle(Pt a, Pt b, Pt c, Pt d) {
  // The determinant multiplies squared distances (up to about 2^33 for 16-bit coordinates) by
  // cross products of the same size, about 2^66 in all. That exceeds int64, hence __int128.
  __int128 adx = a.x - d.x, ady = a.y - d.y, bdx = b.x - d.x, bdy = b.y - d.y, cdx = c.x - d.x, cdy = c.y - d.y;
  return (adx * adx + ady * ady) * (bdx * cdy - cdx * bdy) - (bdx * bdx + bdy * bdy) * (adx * cdy - cdx * ady) +
         (cdx * cdx + cdy * cdy) * (adx * bdy - bdx * ady);
}

// q strictly between a and b on their segment.
bool OnSegmentInterior(Pt a, Pt b, Pt q) {
  // Collinearity is tested first; the bounding box then restricts q to the segment, and the
  // endpoints themselves are excluded.
  if (Orient(a, b, q) != 0 || q == a || q == b) return false;
  return std::min(a.x, b.x) <= q.x && q.x <= std::max(a.x, b.x) && std::min(a.y, b.y) <= q.y &&
         q.y <= std::max(a.y, b.y);
}

// The open segments cross at one point inside both.
bool ProperlyCross(Pt a, Pt b, Pt c, Pt d) {
  // The sign tests are strict, so segments that only touch at an endpoint or overlap collinearly
  // do not count as crossing.
  int64_t o1 = Orient(a, b, c), o2 = Orient(a, b, d), o3 = Orient(c, d, a), o4 = Orient(c, d, b);
  return ((o1 > 0 && o2 < 0) || (o1 < 0 && o2 > 0)) && ((o3 > 0 && o4 < 0) || (o3 < 0 && o4 > 0));
}

// verts indexes points_. For a hole, area indexes outlines_ and names the area the hole belongs
// to.
struct Outline {
  bool hole = false;
  int line = 0;
  int area = -1;  // for holes: the area's index
  std::string label;
  bool hasDepth = false;
  int depth = 0;
  std::vector<int> verts;  // vertex indices
};

class Builder {
 public:
  MeshBuildResult Run(const std::string& text) {
    // The order matters: Triangulate relies on the split, checked outlines that Check leaves
    // behind.
    if (!Parse(text) || !Check() || !Triangulate() || !CheckOverlaps()) return result_;
    Emit();
    result_.ok = true;
    return result_;
  }

 private:
  bool Fail(int line, const std::string& message) {
    result_.errorLine = line;
    result_.error = message;
    return false;
  }

  // Equal coordinates always give the same index, so outlines meeting at a position share that
  // vertex.
  int VertexAt(Pt p) {
    auto it = index_.find(p);
    if (it != index_.end()) return it->second;
    int i = static_cast<int>(points_.size());
    points_.push_back(p);
    index_[p] = i;
    return i;
  }

  // Parses base 10 and reports separately whether the value fits 16 bits, so the caller picks the
  // range (depth allows 0..65535). The empty test is needed because strtoll leaves end at the
  // terminator for "".
  static bool ParseCoordinate(const std::string& word, int64_t& out, bool& inRange) {
    char* end = nullptr;
    long long v = std::strtoll(word.c_str(), &end, 10);
    if (word.empty() || *end != '\0') return false;
    out = v;
    inRange = v >= -32768 && v <= 32767;
    return true;
  }

  bool Parse(const std::string& text) {
    std::istringstream in(text);
    std::string raw;
    int lineNo = 0;
    std::map<std::string, int> pointLabels;
    while (std::getline(in, raw)) {
      ++lineNo;
      // Everything from '#' to the end of the line is ignored.
      std::string line = raw.substr(0, raw.find('#'));
      std::istringstream words(line);
      std::vector<std::string> w;
      for (std::string word; words >> word;) w.push_back(word);
      if (w.empty()) continue;
      if (w[0] == "area") {
        if (w.size() > 3) return Fail(lineNo, "area takes a label and a depth at most");
        Outline o;
        o.line = lineNo;
        if (w.size() > 1) o.label = w[1];
        if (w.size() > 2) {
          int64_t d;
          bool in16;
          if (!ParseCoordinate(w[2], d, in16) || d < 0 || d > 65535) return Fail(lineNo, "depth must be 0 to 65535");
          o.hasDepth = true;
          o.depth = static_cast<int>(d);
        }
        outlines_.push_back(o);
        // Later hole lines attach to the most recent area.
        currentArea_ = static_cast<int>(outlines_.size()) - 1;
      } else if (w[0] == "hole") {
        if (w.size() != 1) return Fail(lineNo, "hole takes no arguments");
        if (currentArea_ < 0) return Fail(lineNo, "stray hole: no area before it");
        Outline o;
        o.hole = true;
        o.line = lineNo;
        o.area = currentArea_;
        // Coordinate lines go to outlines_.back(), so the points after a hole line build the hole.
        outlines_.push_back(o);
      } else if (w[0] == "point") {
        if (w.size() != 4) return Fail(lineNo, "point takes a label, X and Y");
        Pt p;
        bool inX, inY;
        if (!ParseCoordinate(w[2], p.x, inX) || !ParseCoordinate(w[3], p.y, inY)) return Fail(lineNo, "bad coordinates");
        if (!inX || !inY) return Fail(lineNo, "coordinate beyond 16 bits");
        // Labels must be unique; the message cites the line of the first use.
        if (pointLabels.count(w[1]))
          return Fail(lineNo, "duplicate label \"" + w[1] + "\" (line " + std::to_string(pointLabels[w[1]]) + ")");
        if (w[1].size() > 65535) return Fail(lineNo, "label too long");
        pointLabels[w[1]] = lineNo;
        labelPoints_.push_back({w[1], p, lineNo});
      } else {
        Pt p;
        bool inX, inY;
        if (w.size() != 2 || !ParseCoordinate(w[0], p.x, inX) || !ParseCoordinate(w[1], p.y, inY))
          return Fail(lineNo, "expected \"X Y\", area, hole or point");
        if (!inX || !inY) return Fail(lineNo, "coordinate beyond 16 bits");
        if (outlines_.empty()) return Fail(lineNo, "a point before any area");
        Outline& o = outlines_.back();
        int v = VertexAt(p);
        // Vertices are shared by position, so these tests catch repeats by coordinates, both
        // adjacent and anywhere earlier in the same outline.
        if (!o.verts.empty() && o.verts.back() == v) return Fail(lineNo, "the same point twice in a row");
        if (std::find(o.verts.begin(), o.verts.end(), v) != o.verts.end())
          return Fail(lineNo, "the outline comes back to an earlier point");
        o.verts.push_back(v);
      }
    }
    // Labelled points become vertices after all outline points, so outline vertices get the lower
    // indices. Label points also take part in Check's edge splitting.
    for (const auto& lp : labelPoints_) VertexAt(lp.p);
    if (outlines_.empty()) return Fail(lineNo, "no area");
    return true;
  }

  // Shoelace sum, twice the area, positive for counter-clockwise order. The square (0,0), (2,0),
  // (2,2), (0,2) gives 8.
  int64_t SignedArea2(const Outline& o) const {
    int64_t s = 0;
    for (size_t i = 0; i < o.verts.size(); ++i) {
      Pt a = points_[o.verts[i]], b = points_[o.verts[(i + 1) % o.verts.size()]];
      s += a.x * b.y - b.x * a.y;
    }
    return s;
  }

  // Point strictly inside the outline (even-odd rule), doubles for
  // centroids.
  bool Inside(const Outline& o, double px, double py) const {
    // Even-odd ray cast towards +x. Points exactly on the boundary may land either way, so callers
    // also test OnBoundary.
    bool in = false;
    for (size_t i = 0, j = o.verts.size() - 1; i < o.verts.size(); j = i++) {
      Pt a = points_[o.verts[i]], b = points_[o.verts[j]];
      if ((a.y > py) != (b.y > py) && px < double(b.x - a.x) * (py - a.y) / double(b.y - a.y) + a.x) in = !in;
    }
    return in;
  }

  bool OnBoundary(const Outline& o, Pt p) const {
    for (size_t i = 0; i < o.verts.size(); ++i) {
      Pt a = points_[o.verts[i]], b = points_[o.verts[(i + 1) % o.verts.size()]];
      if (p == a || OnSegmentInterior(a, b, p)) return true;
    }
    return false;
  }

  bool Check() {
    for (const Outline& o : outlines_) {
      if (o.verts.size() < 3) return Fail(o.line, std::string(o.hole ? "hole" : "area") + " needs three points or more");
    }
    // Split every edge where another point lies on it, so touching outlines
    // share their vertices.
    for (Outline& o : outlines_) {
      // Each edge is replaced by its start followed by every point lying inside it, ordered by
      // projection. For edge (0,0)-(4,0) with points (3,0) and (1,0), the keys are 12 and 4,
      // giving (1,0) and then (3,0).
      std::vector<int> split;
      for (size_t i = 0; i < o.verts.size(); ++i) {
        int a = o.verts[i], b = o.verts[(i + 1) % o.verts.size()];
        split.push_back(a);
        std::vector<std::pair<int64_t, int>> on;
        Pt pa = points_[a], pb = points_[b];
        for (size_t v = 0; v < points_.size(); ++v)
          if (OnSegmentInterior(pa, pb, points_[v])) {
            Pt q = points_[v];
            on.emplace_back((q.x - pa.x) * (pb.x - pa.x) + (q.y - pa.y) * (pb.y - pa.y), static_cast<int>(v));
          }
        std::sort(on.begin(), on.end());
        for (const auto& [key, v] : on) split.push_back(v);
      }
      o.verts = split;
    }
    // No two edges may cross, and no edge may appear twice in one outline.
    struct Edge {
      int a, b, outline;
    };
    std::vector<Edge> edges;
    for (size_t k = 0; k < outlines_.size(); ++k) {
      const Outline& o = outlines_[k];
      std::set<std::pair<int, int>> seen;
      for (size_t i = 0; i < o.verts.size(); ++i) {
        int a = o.verts[i], b = o.verts[(i + 1) % o.verts.size()];
        // The key is unordered, so an edge run in both directions also counts as a repeat.
        if (!seen.insert({std::min(a, b), std::max(a, b)}).second)
          return Fail(o.line, "outline runs over one of its edges twice");
        edges.push_back({a, b, static_cast<int>(k)});
      }
    }
    // All pairs are compared, which is quadratic in the edge count. Only proper crossings fail, so
    // outlines may meet at the shared vertices made by the split.
    for (size_t i = 0; i < edges.size(); ++i)
      for (size_t j = i + 1; j < edges.size(); ++j) {
        const Edge &e = edges[i], &f = edges[j];
        if (ProperlyCross(points_[e.a], points_[e.b], points_[f.a], points_[f.b])) {
          const Outline &oe = outlines_[e.outline], &of = outlines_[f.outline];
          // The error cites the outline of the later edge, with the earlier edge's outline line in
          // the message.
          if (e.outline == f.outline) return Fail(of.line, "outline crosses itself");
          return Fail(of.line, "outline crosses the outline of line " + std::to_string(oe.line));
        }
      }
    for (const Outline& o : outlines_)
      if (SignedArea2(o) == 0) return Fail(o.line, std::string(o.hole ? "hole" : "area") + " has no area");
    // Holes lie inside their area and apart from each other.
    for (const Outline& o : outlines_) {
      if (!o.hole) continue;
      const Outline& area = outlines_[o.area];
      for (int v : o.verts) {
        Pt p = points_[v];
        // Each hole vertex must be strictly inside its area and not on the area's outline.
        if (OnBoundary(area, p) || !Inside(area, double(p.x), double(p.y)))
          return Fail(o.line, "stray hole: not inside the area of line " + std::to_string(area.line));
      }
      // Overlap between sibling holes is judged by this hole's vertices lying inside another hole
      // of the same area.
      for (const Outline& other : outlines_)
        if (&other != &o && other.hole && other.area == o.area)
          for (int v : o.verts)
            if (!OnBoundary(other, points_[v]) && Inside(other, double(points_[v].x), double(points_[v].y)))
              return Fail(o.line, "hole overlaps the hole of line " + std::to_string(other.line));
      // Holes of one area may not share even a single boundary point.
      for (int v : o.verts)
        for (const Outline& other : outlines_)
          if (&other != &o && other.hole && other.area == o.area && OnBoundary(other, points_[v]))
            return Fail(o.line, "hole touches the hole of line " + std::to_string(other.line));
    }
    return true;
  }

  // ---- Triangulation of one area ----

  // The wedge at occurrence `node` of the polygon (interior on the left)
  // contains the direction towards q.
  bool InWedge(Pt prev, Pt v, Pt next, Pt q) const {
    // With the interior on the left, a convex corner (turn > 0) needs q left of both edges; a
    // reflex corner needs it left of either edge.
    int64_t turn = Orient(prev, v, next);
    bool leftOfIn = Orient(prev, v, q) > 0, leftOfOut = Orient(v, next, q) > 0;
    return turn > 0 ? (leftOfIn && leftOfOut) : (leftOfIn || leftOfOut);
  }

  // Holes are taken by decreasing rightmost x. Each hole's rightmost vertex M (lowest y on ties)
  // is bridged to the nearest ring vertex V that sees it, and the hole is spliced in so that the
  // ring goes out along the bridge, around the hole and back.
  bool JoinHoles(std::vector<int>& poly, std::vector<std::vector<int>> holes, int areaLine) {
    std::sort(holes.begin(), holes.end(), [this](const std::vector<int>& a, const std::vector<int>& b) {
      auto maxX = [this](const std::vector<int>& h) {
        int64_t m = INT64_MIN;
        for (int v : h) m = std::max(m, points_[v].x);
        return m;
      };
      return maxX(a) > maxX(b);
    });
    for (size_t h = 0; h < holes.size(); ++h) {
      const std::vector<int>& hole = holes[h];
      size_t m = 0;
      // A tie on x is broken toward the smaller y.
      for (size_t i = 1; i < hole.size(); ++i)
        if (points_[hole[i]].x > points_[hole[m]].x ||
            (points_[hole[i]].x == points_[hole[m]].x && points_[hole[i]].y < points_[hole[m]].y))
          m = i;
      Pt M = points_[hole[m]];
      Pt mPrev = points_[hole[(m + hole.size() - 1) % hole.size()]], mNext = points_[hole[(m + 1) % hole.size()]];
      // Every edge the bridge must not cross: the polygon so far and the
      // holes not yet joined.
      std::vector<std::pair<Pt, Pt>> walls;
      // The walls are the ring with the holes already joined, plus every hole not yet joined,
      // including the current one.
      for (size_t i = 0; i < poly.size(); ++i) walls.push_back({points_[poly[i]], points_[poly[(i + 1) % poly.size()]]});
      for (size_t g = h; g < holes.size(); ++g)
        for (size_t i = 0; i < holes[g].size(); ++i)
          walls.push_back({points_[holes[g][i]], points_[holes[g][(i + 1) % holes[g].size()]]});
      // Squared distance to M, so the nearest vertices are tried first.
      std::vector<std::pair<int64_t, size_t>> candidates;
      for (size_t i = 0; i < poly.size(); ++i) {
        Pt v = points_[poly[i]];
        int64_t dx = v.x - M.x, dy = v.y - M.y;
        candidates.emplace_back(dx * dx + dy * dy, i);
      }
      std::sort(candidates.begin(), candidates.end());
      bool joined = false;
      for (const auto& [d2, i] : candidates) {
        Pt V = points_[poly[i]];
        // A vertex at M's own position cannot form a bridge.
        if (V == M) continue;
        Pt vPrev = points_[poly[(i + poly.size() - 1) % poly.size()]], vNext = points_[poly[(i + 1) % poly.size()]];
        if (!InWedge(vPrev, V, vNext, M) || !InWedge(mPrev, M, mNext, V)) continue;
        bool clear = true;
        for (const auto& [a, b] : walls)
          if (ProperlyCross(M, V, a, b) || OnSegmentInterior(M, V, a) || OnSegmentInterior(M, V, b)) {
            clear = false;
            break;
          }
        if (!clear) continue;
        // For poly [p0,p1,p2] with i = 1 and hole [h0,h1,h2] with m = 2, the result is
        // p0,p1,h2,h0,h1,h2,p1,p2. V and M each appear twice, joined by the two sides of the
        // bridge.
        std::vector<int> spliced(poly.begin(), poly.begin() + i + 1);
        for (size_t k = 0; k <= hole.size(); ++k) spliced.push_back(hole[(m + k) % hole.size()]);
        spliced.insert(spliced.end(), poly.begin() + i, poly.end());
        poly = std::move(spliced);
        joined = true;
        break;
      }
      if (!joined) return Fail(areaLine, "cannot join a hole to its area");
    }
    return true;
  }

  // Ear cutting on a linked ring. Each pass removes the first convex vertex whose triangle holds
  // no other ring vertex, which is quadratic per pass.
  bool CutEars(const std::vector<int>& poly, std::vector<std::array<int, 3>>& out, int areaLine) {
    std::list<int> ring(poly.begin(), poly.end());
    auto prevOf = [&ring](std::list<int>::iterator it) { return it == ring.begin() ? std::prev(ring.end()) : std::prev(it); };
    auto nextOf = [&ring](std::list<int>::iterator it) {
      auto n = std::next(it);
      return n == ring.end() ? ring.begin() : n;
    };
    while (ring.size() > 3) {
      bool cut = false;
      for (auto it = ring.begin(); it != ring.end(); ++it) {
        auto p = prevOf(it), n = nextOf(it);
        Pt a = points_[*p], b = points_[*it], c = points_[*n];
        // Flat (collinear) and reflex corners are never cut.
        if (Orient(a, b, c) <= 0) continue;
        bool ear = true;
        for (int v : ring) {
          Pt q = points_[v];
          // Vertices at the corners' positions are skipped. This matters because bridge vertices
          // appear twice in the ring.
          if (q == a || q == b || q == c) continue;
          // A point on the candidate triangle's edge also blocks the ear.
          if (Orient(a, b, q) >= 0 && Orient(b, c, q) >= 0 && Orient(c, a, q) >= 0) {
            ear = false;
            break;
          }
        }
        if (!ear) continue;
        out.push_back({*p, *it, *n});
        ring.erase(it);
        cut = true;
        break;
      }
      // If a full pass finds no ear, the area fails.
      if (!cut) return Fail(areaLine, "cannot triangulate the area (outline touches itself?)");
    }
    auto it = ring.begin();
    int a = *it++, b = *it++, c = *it;
    // The last three vertices must still make a counter-clockwise, non-flat triangle.
    if (Orient(points_[a], points_[b], points_[c]) <= 0) return Fail(areaLine, "cannot triangulate the area");
    out.push_back({a, b, c});
    return true;
  }

  // Flips inner edges until each is locally Delaunay; outline edges stay.
  void Flip(std::vector<std::array<int, 3>>& tris, const std::set<std::pair<int, int>>& fixed) {
    auto key = [](int a, int b) { return std::make_pair(std::min(a, b), std::max(a, b)); };
    // The edge map is rebuilt each round and at most one edge is flipped per round; the 4n² + 16
    // round cap bounds the work.
    for (size_t round = 0; round < 4 * tris.size() * tris.size() + 16; ++round) {
      std::map<std::pair<int, int>, std::vector<std::pair<int, int>>> byEdge;  // edge -> (triangle, corner)
      for (size_t t = 0; t < tris.size(); ++t)
        for (int k = 0; k < 3; ++k) byEdge[key(tris[t][k], tris[t][(k + 1) % 3])].push_back({int(t), (k + 2) % 3});
      bool flipped = false;
      for (const auto& [edge, users] : byEdge) {
        // Only inner edges shared by exactly two triangles are flipped; outline and hole edges
        // stay.
        if (users.size() != 2 || fixed.count(edge)) continue;
        auto [t1, k1] = users[0];
        auto [t2, k2] = users[1];
        int c = tris[t1][k1], d = tris[t2][k2];
        // Rotating the counter-clockwise triangle to start at c keeps it counter-clockwise, which
        // InCircle needs.
        int a = tris[t1][(k1 + 1) % 3], b = tris[t1][(k1 + 2) % 3];  // t1 = (c, a, b) counter-clockwise
        Pt pa = points_[a], pb = points_[b], pc = points_[c], pd = points_[d];
        // A positive value means d lies inside the circumcircle of c, a, b, so the shared edge is
        // not Delaunay.
        if (InCircle(pc, pa, pb, pd) <= 0) continue;
        if (!ProperlyCross(pa, pb, pc, pd)) continue;  // the quad is not convex
        tris[t1] = {c, a, d};
        tris[t2] = {d, b, c};
        // The new triangles are reoriented counter-clockwise for later rounds.
        for (int t : {t1, t2})
          if (Orient(points_[tris[t][0]], points_[tris[t][1]], points_[tris[t][2]]) < 0) std::swap(tris[t][1], tris[t][2]);
        flipped = true;
        break;
      }
      if (!flipped) return;
    }
  }

  bool Triangulate() {
    for (size_t k = 0; k < outlines_.size(); ++k) {
      Outline& area = outlines_[k];
      if (area.hole) continue;
      std::vector<int> poly = area.verts;
      // Areas are made counter-clockwise and holes clockwise (below), so the joined ring keeps its
      // interior on the left, as InWedge and CutEars expect.
      if (SignedArea2(area) < 0) std::reverse(poly.begin(), poly.end());
      std::vector<std::vector<int>> holes;
      std::set<std::pair<int, int>> fixed;
      auto addFixed = [&fixed](const std::vector<int>& ring) {
        for (size_t i = 0; i < ring.size(); ++i) {
          int a = ring[i], b = ring[(i + 1) % ring.size()];
          fixed.insert({std::min(a, b), std::max(a, b)});
        }
      };
      // Only outline and hole edges become fixed; bridge edges may be flipped.
      addFixed(poly);
      for (const Outline& o : outlines_)
        if (o.hole && o.area == static_cast<int>(k)) {
          std::vector<int> h = o.verts;
          if (SignedArea2(o) > 0) std::reverse(h.begin(), h.end());
          addFixed(h);
          holes.push_back(h);
        }
      if (!JoinHoles(poly, holes, area.line)) return false;
      std::vector<std::array<int, 3>> tris;
      if (!CutEars(poly, tris, area.line)) return false;
      Flip(tris, fixed);
      // Each triangle remembers the index of its area for overlap checks and labels.
      for (const auto& t : tris) triangles_.push_back({t, static_cast<int>(k)});
    }
    return true;
  }

  bool CheckOverlaps() {
    for (const auto& [t, area] : triangles_) {
      // Overlap is judged by centroid: a triangle whose centroid lies inside another area and
      // outside that area's holes fails.
      double cx = double(points_[t[0]].x + points_[t[1]].x + points_[t[2]].x) / 3.0;
      double cy = double(points_[t[0]].y + points_[t[1]].y + points_[t[2]].y) / 3.0;
      for (size_t k = 0; k < outlines_.size(); ++k) {
        const Outline& other = outlines_[k];
        if (other.hole || static_cast<int>(k) == area || !Inside(other, cx, cy)) continue;
        bool inHole = false;
        for (const Outline& h : outlines_)
          if (h.hole && h.area == static_cast<int>(k) && Inside(h, cx, cy)) inHole = true;
        if (!inHole) {
          const Outline& mine = outlines_[area];
          // The error is reported on the later of the two area lines.
          int later = std::max(mine.line, other.line), earlier = std::min(mine.line, other.line);
          return Fail(later, "area overlaps the area of line " + std::to_string(earlier));
        }
      }
    }
    return true;
  }

  void Emit() {
    DcomboData& d = result_.data;
    // Parse limited coordinates to 16 bits, so the narrowing keeps their values.
    for (const Pt& p : points_) d.vertices.emplace_back(static_cast<int16_t>(p.x), static_cast<int16_t>(p.y));
    for (const auto& lp : labelPoints_) d.vertexLabels.emplace_back(static_cast<uint32_t>(index_.at(lp.p)), lp.label);
    std::map<std::string, int> labelIndex;
    for (const auto& [t, area] : triangles_) {
      const Outline& o = outlines_[area];
      DcomboTriangle tri;
      for (int k = 0; k < 3; ++k) tri.v[k] = static_cast<uint16_t>(t[k]);
      if (!o.label.empty()) {
        auto it = labelIndex.find(o.label);
        if (it == labelIndex.end()) {
          // Label indices follow first appearance, and each entry records the index of the first
          // triangle carrying that label.
          it = labelIndex.emplace(o.label, static_cast<int>(d.triangleLabels.size())).first;
          d.triangleLabels.emplace_back(static_cast<uint32_t>(d.triangles.size()), o.label);
        }
        tri.label = static_cast<int16_t>(it->second);
      }
      tri.depth = static_cast<uint16_t>(o.depth);
      // The version becomes 2 as soon as any area has an explicit depth.
      if (o.hasDepth) d.version = 2;
      d.triangles.push_back(tri);
    }
  }

 private:
  struct LabelPoint {
    std::string label;
    Pt p;
    int line;
  };
  MeshBuildResult result_;
  std::vector<Pt> points_;
  std::map<Pt, int> index_;
  std::vector<Outline> outlines_;
  std::vector<LabelPoint> labelPoints_;
  // Triangle vertex indices paired with the index of their area in outlines_.
  std::vector<std::pair<std::array<int, 3>, int>> triangles_;  // vertices, area
  // -1 until the first area line, which lets Parse reject a hole before any area.
  int currentArea_ = -1;
};

}  // namespace

MeshBuildResult BuildMeshFromText(const std::string& text) {
  Builder builder;
  MeshBuildResult result = builder.Run(text);
  // Triangles store vertex indices as uint16 and labels as int16, hence these limits. On overflow
  // the built data is replaced by an empty DcomboData.
  if (result.ok && (result.data.vertices.size() > 65536 || result.data.triangleLabels.size() > 32767)) {
    result.ok = false;
    result.error = result.data.vertices.size() > 65536 ? "more than 65536 vertices" : "more than 32767 area labels";
    result.data = DcomboData{};
  }
  return result;
}
