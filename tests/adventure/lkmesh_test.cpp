// The mesh tool: outlines to ".dcombo" and back through the engine's loader,
// its refusals with line numbers, and the command line's exit codes.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cmath>
#include <fstream>
#include <map>
#include <set>

#include "game/adventure/data_file.h"
#include "game/adventure/mesh.h"
#include "tests/common/game_process.h"
#include "tools/lkmesh/mesh_builder.h"

namespace {

// Two areas touching along part of an edge (the second's corner (200, 100)
// splits the first's edge), a hole with a depth-carrying area, and labels.
constexpr char kRooms[] = R"(# two rooms
area hall
0 0
200 0
200 200
0 200
hole
50 50
120 60
100 140
area annex 7
200 100
320 100
320 260
200 260
point start 20 20
point door 200 100
)";

// Half the absolute cross product, so the winding order of the three points does not matter; for
// example (0,0), (200,0), (0,200) gives 40000 / 2 = 20000.
double Area(TVec2 a, TVec2 b, TVec2 c) { return std::fabs((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x)) / 2; }

// Serializes the data with WriteDcombo and loads the bytes from memory, so the builder's output
// goes through the same loader the game uses; a return of 0 means the load succeeded.
void LoadBuilt(tMesh& mesh, const DcomboData& data) {
  MemoryDataFile file(WriteDcombo(data), "built");
  EXPECT_EQ(mesh.LoadFrom(file, "built"), 0);
}

TEST(LkmeshTest, ABuiltMeshKeepsAreasLabelsDepthsAndSharedEdges) {
  MeshBuildResult built = BuildMeshFromText(kRooms);
  ASSERT_TRUE(built.ok) << built.errorLine << ": " << built.error;
  EXPECT_EQ(built.data.version, 2u);
  tMesh mesh;
  LoadBuilt(mesh, built.data);
  std::map<std::string, double> area;
  // Each edge is keyed by its vertex pair with the smaller index first, so an edge walked as p→q
  // in one triangle and q→p in the next is counted once per use.
  std::map<std::pair<int, int>, int> edgeUse;
  for (size_t i = 0; i < mesh.Triangles().size(); ++i) {
    const tMeshTri& t = mesh.Triangles()[i];
    const auto& v = mesh.Vertices();
    double a = Area(v[t.v[0]], v[t.v[1]], v[t.v[2]]);
    EXPECT_GT(a, 0) << "triangle " << i;
    const std::string* label = mesh.TriangleLabel(static_cast<int>(i));
    ASSERT_NE(label, nullptr);
    area[*label] += a;
    EXPECT_EQ(t.depth, *label == "annex" ? 7 : 0);
    for (int k = 0; k < 3; ++k) {
      int p = t.v[k], q = t.v[(k + 1) % 3];
      ++edgeUse[{std::min(p, q), std::max(p, q)}];
    }
  }
  // The hole's area is |70·90 − 10·50| / 2 = 2900. That makes the hall 40000 − 2900 = 37100 and
  // the annex 120 · 160 = 19200.
  double hole = Area({50, 50}, {120, 60}, {100, 140});
  EXPECT_NEAR(area["hall"], 200.0 * 200 - hole, 1e-6);
  EXPECT_NEAR(area["annex"], 120.0 * 160, 1e-6);
  // Every edge is used by two triangles except the boundary of the whole
  // walkable shape, which the outer edges list exactly.
  std::set<std::pair<int, int>> once;
  for (const auto& [edge, uses] : edgeUse) {
    // A count above two would mean triangles overlap along the edge.
    EXPECT_LE(uses, 2);
    if (uses == 1) once.insert(edge);
  }
  std::set<std::pair<int, int>> outer(mesh.OuterEdges().begin(), mesh.OuterEdges().end());
  EXPECT_EQ(once, outer);
  // The rooms are neighbours across (200,100)-(200,200).
  bool joined = false;
  // A neighbour index below zero means there is no neighbour. A triangle's own index is recovered
  // from its address relative to the first triangle.
  for (const tMeshTri& t : mesh.Triangles())
    for (int32_t n : t.neighbour)
      if (n >= 0 && *mesh.TriangleLabel(n) != *mesh.TriangleLabel(static_cast<int>(&t - &mesh.Triangles()[0])))
        joined = true;
  EXPECT_TRUE(joined);
  TVec2 start, door;
  ASSERT_TRUE(mesh.LookupVert("start", start));
  ASSERT_TRUE(mesh.LookupVert("door", door));
  EXPECT_EQ(start.x, 20);
  EXPECT_EQ(door.y, 100);
  TVec2 waypoint;
  // The straight line from (10,190) meets x = 200 at about y = 229. That is above the shared
  // opening (200,100)-(200,200), so the walk has to turn at the opening first.
  EXPECT_TRUE(mesh.FindWaypoint({10, 190}, {300, 250}, waypoint));
  EXPECT_EQ(waypoint.x, 200);  // through the opening at x = 200
}

TEST(LkmeshTest, BadOutlinesNameTheirLine) {
  struct Case {
    const char* text;
    int line;
    const char* fragment;
  } cases[] = {
      {"area\n0 0\n10 0\n10 10\n0 10\narea\n5 5\n20 5\n20 20\n", 6, "crosses the outline of line 1"},
      {"area a\n0 0\n100 0\n100 100\n0 100\narea b\n10 10\n50 10\n50 50\n", 6, "overlaps the area of line 1"},
      {"hole\n0 0\n1 0\n1 1\n", 1, "stray hole"},
      {"area\n0 0\n10 0\n10 10\nhole\n20 20\n30 20\n30 30\n", 5, "stray hole"},
      {"area\n0 0\n40000 0\n10 10\n", 3, "beyond 16 bits"},
      {"area\n0 0\n10 0\n10 10\npoint a 1 1\npoint a 2 2\n", 6, "duplicate label"},
      {"area\n0 0\n10 0\n0 10\nwalk 3\n", 5, "expected"},
      {"area\n0 0\n10 10\n", 1, "three points"},
      {"area\n0 0\n10 0\n0 10\n10 10\n", 1, "crosses itself"},
      {"area x 70000\n", 1, "depth"},
  };
  for (const Case& c : cases) {
    MeshBuildResult r = BuildMeshFromText(c.text);
    EXPECT_FALSE(r.ok) << c.text;
    EXPECT_EQ(r.errorLine, c.line) << c.text << " -> " << r.error;
    EXPECT_NE(r.error.find(c.fragment), std::string::npos) << c.text << " -> " << r.error;
  }
}

struct ToolRun {
  int code;
  std::string out, err;
};

// Runs the built tool through the shell with standard output and standard error sent to files in
// `dir`. The exit code is -1 when the process did not end normally, for example when it was killed
// by a signal.
ToolRun Lkmesh(const std::string& dir, const std::string& args) {
  std::string cmd = std::string(LK_BIN_DIR) + "/lkmesh " + args + " >" + dir + "/out.txt 2>" + dir + "/err.txt";
  int status = std::system(cmd.c_str());
  return ToolRun{WIFEXITED(status) ? WEXITSTATUS(status) : -1, game_process::ReadAll(dir + "/out.txt"),
             game_process::ReadAll(dir + "/err.txt")};
}

TEST(LkmeshTest, TheCommandLineWalksAndReportsFailures) {
  std::string dir = game_process::TestFolder("lkmesh_");
  std::ofstream(dir + "/rooms.txt") << kRooms;
  ASSERT_EQ(Lkmesh(dir, "build " + dir + "/rooms.txt " + dir + "/rooms.dcombo").code, 0);
  ToolRun walk = Lkmesh(dir, "path " + dir + "/rooms.dcombo 10 190 300 250");
  EXPECT_EQ(walk.code, 0) << walk.err;
  // The search for the last newline starts one character before the end, which skips the final
  // newline. This isolates the last line of the printed path, which must be the target.
  EXPECT_EQ(walk.out.substr(walk.out.rfind('\n', walk.out.size() - 2) + 1), "300 250\n");
  // x = 400 lies past the annex's right side at x = 320, so there is no walkable target. The tool
  // prints "no path" and exits with 2.
  ToolRun none = Lkmesh(dir, "path " + dir + "/rooms.dcombo 10 190 400 250");
  EXPECT_EQ(none.code, 2);
  EXPECT_EQ(none.out, "no path\n");
  // Disabling the annex's triangles removes every triangle containing (300,250), so the same walk
  // that succeeded above now fails with 2.
  ToolRun closed = Lkmesh(dir, "path " + dir + "/rooms.dcombo 10 190 300 250 --disable annex");
  EXPECT_EQ(closed.code, 2);
  // Four bytes of a tag with nothing after them are refused by the loader as corrupt, and the tool
  // exits with 1.
  std::ofstream(dir + "/broken.dcombo") << "VERT";
  ToolRun broken = Lkmesh(dir, "dump " + dir + "/broken.dcombo");
  EXPECT_EQ(broken.code, 1);
  EXPECT_NE(broken.err.find("was corrupt"), std::string::npos) << broken.err;
  std::ofstream(dir + "/bad.txt") << "area\n0 0\n99999 0\n";
  ToolRun bad = Lkmesh(dir, "build " + dir + "/bad.txt " + dir + "/bad.dcombo");
  EXPECT_EQ(bad.code, 1);
  EXPECT_NE(bad.err.find("bad.txt:3: coordinate beyond 16 bits"), std::string::npos) << bad.err;
  EXPECT_EQ(Lkmesh(dir, "draw " + dir + "/rooms.dcombo " + dir + "/rooms.svg --path 10 190 300 250").code, 0);
  std::string svg = game_process::ReadAll(dir + "/rooms.svg");
  // The drawn path is a red polyline, and labelled points are written as text elements.
  EXPECT_NE(svg.find("<polyline fill=\"none\" stroke=\"#e00000\""), std::string::npos);
  EXPECT_NE(svg.find(">start</text>"), std::string::npos);
}

}  // namespace
