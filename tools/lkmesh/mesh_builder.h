#pragma once
// Builds a walk mesh from a text description of walkable areas.
//
//   # comment
//   area [LABEL [DEPTH]]     starts a walkable outline
//   X Y                      one corner of the current outline, per line
//   hole                     starts a hole in the current area
//   point LABEL X Y          labels the vertex at (X, Y), adding one if none
//
// Areas that touch become neighbours: equal points are one vertex and an
// edge is split where another outline's point lies on it. Each area is
// triangulated (holes joined to the outline, ears cut, then edges flipped
// until every inner edge is locally Delaunay, which avoids slivers); its
// triangles take the area's label and depth. A depth makes the file
// version 2.
//
// Errors name the line: crossing or overlapping outlines, holes outside
// their area, coordinates beyond 16 bits, duplicate labels, malformed lines.
#include <string>

#include "game/adventure/dcombo_file.h"

struct MeshBuildResult {
  bool ok = false;
  DcomboData data;
  int errorLine = 0;
  std::string error;
};

MeshBuildResult BuildMeshFromText(const std::string& text);
