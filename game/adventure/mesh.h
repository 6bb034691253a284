#pragma once
// tMesh: a walk mesh. Labelled 2D vertices and triangles over them, each
// triangle switchable on and off by script (SetPolyState). After loading the
// mesh derives triangle adjacency, centroids, the outer edges (edges of
// enabled triangles without an enabled neighbour across them) and the
// corners (vertices of outer edges) with the set of corners each one can
// see. Walkers ask FindWaypoint for their next point: straight to the target
// when the way is clear, else the first corner of the shortest path over
// the corner visibility graph (A*).
//
// Coordinates: vertices are mesh coordinates; queries take world
// coordinates, world = scale × (mesh + offset). Ground meshes keep the
// identity transform; actor zones move and scale theirs.
//
// Files: ".dcombo" (see Load). A failed load logs one line and leaves the
// mesh empty. Queries on an empty mesh find nothing.
//
// Main thread only (the debug path is process-wide).
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "game/adventure/base_obj.h"
#include "gfx/geometry.h"

class DataFileReader;

struct tMeshTri {
  uint32_t v[3] = {0, 0, 0};
  int32_t neighbour[3] = {-1, -1, -1};
  int32_t label = -1;
  int32_t depth = -1;
  TVec2 centroid;
  uint8_t enabled = 1;
};

struct tMeshCorner {
  int vertex = 0;
  int node = 0;  // 2, 3, ... in ascending vertex order
  std::vector<int> visible;  // node numbers, ascending
};

// Straight distance between two path nodes, shared by the path finders so
// that their path lengths agree to the bit.
inline float NodeDistance(TVec2 a, TVec2 b) {
  float dx = b.x - a.x, dy = b.y - a.y;
  return std::sqrt(dx * dx + dy * dy);
}

class tMesh : public baseObj {
 public:
  static const ClassRecord kClassRecord;
  static baseObj* Create() { return new tMesh(); }

  tMesh();
  ~tMesh() override;

  // Loads `path` + ".dcombo" through the virtual file system. 0 on success,
  // 1 on failure (logged: "Failed to open (%s)\n", "File [%s] was
  // corrupt\n", "Ran out of data in %s\n", "Bad label index %x\n").
  int Load(const std::string& pathWithoutExtension);
  // Loads from an open reader; `name` appears in the log lines.
  int LoadFrom(DataFileReader& file, const std::string& name);
  void Clear();

  // Mesh-to-world transform.
  TVec2 offset{0, 0};
  TVec2 scale{1, 1};
  std::string name;
  TVec2 ToMesh(TVec2 world) const;
  TVec2 ToWorld(TVec2 mesh) const;

  const std::vector<TVec2>& Vertices() const { return m_Vertlist; }
  const std::map<std::string, int>& VertexLabels() const { return vertexLabels_; }
  const std::vector<tMeshTri>& Triangles() const { return triangles_; }
  const std::vector<std::string>& TriangleLabels() const { return triangleLabels_; }
  const std::vector<std::pair<int, int>>& OuterEdges() const { return outerEdges_; }
  const std::map<int, tMeshCorner>& Corners() const { return corners_; }
  int CornerCount() const { return static_cast<int>(corners_.size()); }
  // The label text of triangle `tri`, or null.
  const std::string* TriangleLabel(int tri) const;

  // The first enabled triangle (in list order) containing the point, or -1.
  int PolyCollide(TVec2 world) const;
  // `tri` when it is enabled and contains the point, else -1.
  int Contains(int tri, TVec2 world) const;
  // Closest point of triangle `tri` to `p` (mesh coordinates).
  TVec2 ClosestPointOnTriangle(int tri, TVec2 p) const;
  TVec2 NearestPointOnMesh(TVec2 world) const;
  TVec2 NearestReachablePoint(TVec2 from, TVec2 target) const;
  // The triangles reachable from `tri` over enabled neighbours, ascending.
  std::vector<int> Region(int tri) const;
  bool LineOfSight(TVec2 a, TVec2 b) const;
  // The next waypoint of a walker at `actor` heading for `target`. With
  // cheat mode and the debug flag "u" the triangle path finder is used.
  bool FindWaypoint(TVec2 actor, TVec2 target, TVec2& waypoint, bool ignoreGroundMesh = false);
  // The corner search alone; `path` (optional) receives the whole way in
  // world coordinates from the actor to the target.
  bool FindCornerWaypoint(TVec2 actor, TVec2 target, TVec2& waypoint, std::vector<TVec2>* path = nullptr);
  // The triangle search.
  bool FindTriangleWaypoint(TVec2 actor, TVec2 target, TVec2& waypoint);
  bool LookupVert(const std::string& label, TVec2& world) const;
  // The two vertex indices triangles `a` and `b` share; false (logged) when
  // they share fewer than two.
  bool SharedEdge(int a, int b, int& v0, int& v1) const;
  // Enables or disables every triangle labelled `label`; rebuilds the
  // derived structures when a flag changed. True when one did.
  bool SetPolyState(const std::string& label, bool enabled);

  // The points the last waypoint search considered (world coordinates):
  // the target, the waypoints back from it, the actor position.
  static const std::vector<TVec2>& DebugPath();

  // Mesh-coordinate forms used by the queries and the reference checks.
  int PolyCollideMesh(TVec2 p) const;
  bool LineOfSightMesh(TVec2 a, TVec2 b) const;
  static bool TriangleContains(const TVec2 (&v)[3], TVec2 p);

  // Script methods.
  std::string LuaFindVertLabel(std::string prefix);
  bool LuaVertExists(std::string label);
  TVec2 LuaLookupVertByLabel(std::string label);
  int LuaLookupPolyLabelByIndex(lua_State* L);
  int32_t LuaPolyCollide(TVec2 point);
  void LuaSetPolyState(std::string label, bool enabled);

 private:
  struct Index;

  void BuildAdjacency();
  void BuildCentroids();
  void BuildOuterEdgesAndCorners();
  void BuildVisibility();
  void BuildTriangleIndex();
  void RebuildDerived();
  void TriangleVerts(int tri, TVec2 (&v)[3]) const;

  std::vector<TVec2> m_Vertlist;
  std::map<std::string, int> vertexLabels_;
  std::vector<tMeshTri> triangles_;
  std::vector<std::string> triangleLabels_;
  std::vector<std::pair<int, int>> outerEdges_;
  std::map<int, tMeshCorner> corners_;
  std::unique_ptr<Index> index_;
};

// Registers tMesh's script methods in the method table on top of the stack.
void RegisterMeshMethods(lua_State* L);
