// Loads arbitrary bytes as a ".dcombo" walk mesh, then runs every query and
// SetPolyState with points and a label taken from the input's last bytes.
// The indexed point and sight-line queries are checked against their plain
// forms on the way.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "game/adventure/data_file.h"
#include "game/adventure/mesh.h"
#include "game/adventure/mesh_reference.h"

namespace {
int16_t Word(const uint8_t* p) { return static_cast<int16_t>(p[0] | p[1] << 8); }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  tMesh mesh;
  MemoryDataFile file(std::string(reinterpret_cast<const char*>(data), size), "fuzz.dcombo");
  if (mesh.LoadFrom(file, "fuzz.dcombo") != 0) {
    if (!mesh.Vertices().empty() || !mesh.Triangles().empty()) std::abort();  // a failed load leaves it empty
    return 0;
  }
  // Parameters from the trailing bytes (the loader ignores what follows the
  // last label, so valid files stay valid).
  uint8_t tail[9] = {};
  std::memcpy(tail, data + (size >= 9 ? size - 9 : 0), size >= 9 ? 9 : size);
  TVec2 a{Word(tail) / 2.0f, Word(tail + 2) / 2.0f}, b{Word(tail + 4) / 2.0f, Word(tail + 6) / 2.0f};
  std::string label = mesh.TriangleLabels().empty() ? "none" : mesh.TriangleLabels()[tail[8] % mesh.TriangleLabels().size()];

  for (TVec2 p : {a, b, mesh.Vertices().empty() ? a : mesh.Vertices()[tail[8] % mesh.Vertices().size()]}) {
    if (mesh.PolyCollideMesh(p) != PlainPolyCollide(mesh, p)) std::abort();
    if (mesh.LineOfSightMesh(a, p) != PlainLineOfSight(mesh, a, p)) std::abort();
  }
  for (int pass = 0; pass < 2; ++pass) {
    for (size_t t = 0; t < mesh.Triangles().size() && t < 64; ++t) {
      mesh.Contains(static_cast<int>(t), a);
      mesh.ClosestPointOnTriangle(static_cast<int>(t), b);
    }
    mesh.NearestPointOnMesh(a);
    mesh.NearestReachablePoint(a, b);
    mesh.Region(mesh.PolyCollide(a));
    mesh.LineOfSight(a, b);
    TVec2 waypoint;
    mesh.FindCornerWaypoint(a, b, waypoint);
    mesh.FindTriangleWaypoint(a, b, waypoint);
    for (const auto& [name, vertex] : mesh.VertexLabels()) {
      TVec2 at;
      mesh.LookupVert(name, at);
      mesh.LuaFindVertLabel(name.substr(0, 1));
    }
    int v0, v1;
    if (mesh.Triangles().size() > 1) mesh.SharedEdge(0, 1, v0, v1);
    mesh.SetPolyState(label, pass != 0);
  }
  return 0;
}
