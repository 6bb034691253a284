// lkmesh: walk meshes for content authors.
//
//   lkmesh build IN.txt OUT.dcombo
//   lkmesh dump F.dcombo
//   lkmesh path F.dcombo X1 Y1 X2 Y2 [--disable LABEL]...
//   lkmesh draw F.dcombo OUT.svg|OUT.png [--path X1 Y1 X2 Y2] [--disable LABEL]...
//
// Files are read and written directly (not through the game's file system);
// loading uses the engine's own mesh code. Exit codes: 0 success, 1 bad
// input or a damaged file (message on stderr), 2 "no path", 3 usage.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "app/log.h"
#include "game/adventure/data_file.h"
#include "game/adventure/mesh.h"
#include "tools/lkmesh/mesh_builder.h"
#include "tools/lkmesh/mesh_drawing.h"

namespace {

// 3 is the usage exit code that main and every subcommand return for bad arguments.
int Usage() {
  std::fprintf(stderr,
               "usage: lkmesh build IN.txt OUT.dcombo\n"
               "       lkmesh dump F.dcombo\n"
               "       lkmesh path F.dcombo X1 Y1 X2 Y2 [--disable LABEL]...\n"
               "       lkmesh draw F.dcombo OUT.svg|OUT.png [--path X1 Y1 X2 Y2] [--disable LABEL]...\n");
  return 3;
}

// Reads the whole file as binary; it fails only when the file cannot be opened.
bool ReadFile(const std::string& path, std::string& out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  out = s.str();
  return true;
}

// Accepts only text that is entirely one float: "12x" and "" both fail.
bool Number(const char* text, float& out) {
  char* end = nullptr;
  out = std::strtof(text, &end);
  return end != text && *end == '\0';
}

// Loads a mesh; the loader's own message goes to stderr on failure.
bool LoadMesh(const std::string& path, tMesh& mesh) {
  std::string bytes;
  if (!ReadFile(path, bytes)) {
    std::fprintf(stderr, "lkmesh: cannot read %s\n", path.c_str());
    return false;
  }
  std::vector<std::string> messages;
  // The listener is attached only around LoadFrom, so just the loader's messages are collected;
  // they are printed after it is removed. A nonzero LoadFrom result counts as failure.
  int listener = AddLogListener([&messages](const std::string& line) { messages.push_back(line); });
  MemoryDataFile file(bytes, path);
  int failed = mesh.LoadFrom(file, path);
  RemoveLogListener(listener);
  for (const std::string& m : messages) std::fprintf(stderr, "%s\n", m.c_str());
  return failed == 0;
}

// The walk from `from` to `to`: the waypoint search asked again from each
// waypoint, as a walker does. False when a search fails.
bool Walk(tMesh& mesh, TVec2 from, TVec2 to, std::vector<TVec2>& points) {
  // The path starts with `from`. The step cap of CornerCount() + 4 ends a search that keeps
  // cycling with false. Arrival needs an exact match of both coordinates.
  points = {from};
  TVec2 at = from;
  for (int step = 0; step < mesh.CornerCount() + 4; ++step) {
    TVec2 next;
    if (!mesh.FindWaypoint(at, to, next)) return false;
    points.push_back(next);
    if (next.x == to.x && next.y == to.y) return true;
    at = next;
  }
  return false;
}

int Build(int argc, char** argv) {
  if (argc != 4) return Usage();
  std::string text;
  if (!ReadFile(argv[2], text)) {
    std::fprintf(stderr, "lkmesh: cannot read %s\n", argv[2]);
    return 1;
  }
  MeshBuildResult result = BuildMeshFromText(text);
  if (!result.ok) {
    if (result.errorLine > 0)
      std::fprintf(stderr, "%s:%d: %s\n", argv[2], result.errorLine, result.error.c_str());
    else
      std::fprintf(stderr, "%s: %s\n", argv[2], result.error.c_str());
    return 1;
  }
  std::string bytes = WriteDcombo(result.data);
  // The image goes to OUT.part and is then renamed, so a failed write returns before OUT is
  // replaced.
  std::string temp = std::string(argv[3]) + ".part";
  {
    std::ofstream out(temp, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) {
      std::fprintf(stderr, "lkmesh: cannot write %s\n", argv[3]);
      return 1;
    }
  }
  if (std::rename(temp.c_str(), argv[3]) != 0) {
    std::fprintf(stderr, "lkmesh: cannot write %s\n", argv[3]);
    return 1;
  }
  return 0;
}

int Dump(int argc, char** argv) {
  if (argc != 3) return Usage();
  tMesh mesh;
  if (!LoadMesh(argv[2], mesh)) return 1;
  std::printf("vertices %zu\n", mesh.Vertices().size());
  for (size_t i = 0; i < mesh.Vertices().size(); ++i)
    std::printf("  v%zu %g %g\n", i, mesh.Vertices()[i].x, mesh.Vertices()[i].y);
  std::printf("vertex labels %zu\n", mesh.VertexLabels().size());
  for (const auto& [label, vertex] : mesh.VertexLabels()) std::printf("  \"%s\" v%d\n", label.c_str(), vertex);
  std::printf("triangles %zu\n", mesh.Triangles().size());
  for (size_t i = 0; i < mesh.Triangles().size(); ++i) {
    const tMeshTri& t = mesh.Triangles()[i];
    const std::string* label = mesh.TriangleLabel(static_cast<int>(i));
    // The quoted label name appears only when TriangleLabel returns one; the numeric index t.label
    // is always printed.
    std::printf("  t%zu v%u v%u v%u neighbours %d %d %d label %d%s%s%s depth %d centroid %g %g%s\n", i, t.v[0], t.v[1],
                t.v[2], t.neighbour[0], t.neighbour[1], t.neighbour[2], t.label, label ? " \"" : "",
                label ? label->c_str() : "", label ? "\"" : "", t.depth, t.centroid.x, t.centroid.y,
                t.enabled ? "" : " disabled");
  }
  std::printf("triangle labels %zu\n", mesh.TriangleLabels().size());
  for (size_t i = 0; i < mesh.TriangleLabels().size(); ++i) std::printf("  %zu \"%s\"\n", i, mesh.TriangleLabels()[i].c_str());
  std::printf("outer edges %zu\n", mesh.OuterEdges().size());
  for (const auto& [a, b] : mesh.OuterEdges()) std::printf("  v%d v%d\n", a, b);
  std::printf("corners %d\n", mesh.CornerCount());
  for (const auto& [vertex, corner] : mesh.Corners()) {
    std::printf("  node %d v%d sees", corner.node, vertex);
    for (int n : corner.visible) std::printf(" %d", n);
    std::printf("\n");
  }
  return 0;
}

// Reads "--disable LABEL" options from argv[first..]; "--path" with four
// numbers when `path` is given. False on anything else.
bool Options(int argc, char** argv, int first, tMesh& mesh, std::vector<float>* path) {
  // A --disable takes effect on the mesh at once, so it holds for the Walk that follows. A --path
  // needs four more arguments (i + 4 < argc) and is accepted only when the caller passes `path`.
  for (int i = first; i < argc; ++i) {
    std::string option = argv[i];
    if (option == "--disable" && i + 1 < argc) {
      mesh.SetPolyState(argv[++i], false);
    } else if (option == "--path" && path && i + 4 < argc) {
      path->resize(4);
      for (int k = 0; k < 4; ++k)
        if (!Number(argv[++i], (*path)[k])) return false;
    } else {
      return false;
    }
  }
  return true;
}

int Path(int argc, char** argv) {
  // argv[3..6] are the coordinates, and options start at argv[7].
  if (argc < 7) return Usage();
  float c[4];
  for (int k = 0; k < 4; ++k)
    if (!Number(argv[3 + k], c[k])) return Usage();
  tMesh mesh;
  if (!LoadMesh(argv[2], mesh)) return 1;
  if (!Options(argc, argv, 7, mesh, nullptr)) return Usage();
  std::vector<TVec2> walk;
  // A failed search exits with 2, kept apart from load failures (1).
  if (!Walk(mesh, {c[0], c[1]}, {c[2], c[3]}, walk)) {
    std::printf("no path\n");
    return 2;
  }
  // Index 0 is the start point itself, so only the waypoints are printed.
  for (size_t i = 1; i < walk.size(); ++i) std::printf("%g %g\n", walk[i].x, walk[i].y);
  return 0;
}

int Draw(int argc, char** argv) {
  if (argc < 4) return Usage();
  tMesh mesh;
  if (!LoadMesh(argv[2], mesh)) return 1;
  std::vector<float> path;
  if (!Options(argc, argv, 4, mesh, &path)) return Usage();
  std::vector<TVec2> walk;
  // A failed path is not fatal here: the mesh is drawn without it.
  if (!path.empty() && !Walk(mesh, {path[0], path[1]}, {path[2], path[3]}, walk)) {
    std::fprintf(stderr, "lkmesh: no path; drawing the mesh without it\n");
    walk.clear();
  }
  std::string out = argv[3];
  // Only a literal lower-case ".png" suffix selects PNG; every other name is written as SVG.
  if (out.size() > 4 && out.compare(out.size() - 4, 4, ".png") == 0) {
    std::string error;
    if (!DrawMeshPng(mesh, walk, out, error)) {
      std::fprintf(stderr, "lkmesh: %s\n", error.c_str());
      return 1;
    }
    return 0;
  }
  std::ofstream file(out, std::ios::binary);
  file << DrawMeshSvg(mesh, walk);
  // Write errors are found through the stream state after the whole SVG has been inserted.
  if (!file) {
    std::fprintf(stderr, "lkmesh: cannot write %s\n", out.c_str());
    return 1;
  }
  return 0;
}

}  // namespace

// With no subcommand or an unknown one, main prints usage and exits with 3.
int main(int argc, char** argv) {
  if (argc < 2) return Usage();
  std::string command = argv[1];
  if (command == "build") return Build(argc, argv);
  if (command == "dump") return Dump(argc, argv);
  if (command == "path") return Path(argc, argv);
  if (command == "draw") return Draw(argc, argv);
  return Usage();
}
