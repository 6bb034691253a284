#pragma once
// Plain forms of the walk-mesh queries, written as directly as the rules
// read: every triangle scanned for a point, every outer edge and corner
// tested for a sight line, all triangle pairs compared for adjacency, and
// Dijkstra's search with a linear minimum scan for paths. They are the
// yardstick the indexed queries of tMesh are checked and timed against.
//
// MakeGridRoom generates a test room: a grid of square cells, each two
// triangles, with randomly chosen cells left out as pillars and one column
// of cells labelled "gate".
#include <cstdint>
#include <utility>
#include <vector>

#include "game/adventure/dcombo_file.h"
#include "game/adventure/mesh.h"

int PlainPolyCollide(const tMesh& mesh, TVec2 meshPoint);
bool PlainLineOfSight(const tMesh& mesh, TVec2 a, TVec2 b);

// Shortest way from `from` to `to` (mesh coordinates) over the mesh's
// corner visibility sets; false when there is none. `path` gets the points.
bool PlainFindPath(const tMesh& mesh, TVec2 from, TVec2 to, std::vector<TVec2>& path);
float PathLength(const std::vector<TVec2>& path);

struct PlainDerived {
  std::vector<std::vector<int32_t>> neighbours;  // three slots per triangle
  std::vector<std::pair<int, int>> outerEdges;
  std::vector<std::pair<int, std::vector<int>>> corners;  // vertex, visible node numbers
};
// The adjacency, outer edges and corner visibility of the mesh's current
// enabled flags, computed from scratch.
PlainDerived PlainRebuild(const tMesh& mesh);

DcomboData MakeGridRoom(int columns, int rows, double pillarFraction, uint32_t seed, int cellSize = 16);
