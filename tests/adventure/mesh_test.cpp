// Walk meshes: loading, point queries, sight lines, path finding and the
// script methods, on small hand-made meshes and a generated room checked
// against the plain forms of the queries.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "app/debug_flags.h"
#include "app/settings.h"
#include "game/adventure/data_file.h"
#include "game/adventure/dcombo_file.h"
#include "game/adventure/game_bindings.h"
#include "game/adventure/mesh.h"
#include "game/adventure/mesh_reference.h"
#include "script/lang/lauxlib.h"
#include "script/lang/lua.h"
#include "tests/common/log_and_files.h"

namespace {

// A 300 x 300 square around a 100 x 100 middle made of two triangles
// labelled "bridge"; vertex 8 is the labelled point "start".
DcomboData SquareWithBridge() {
  // Vertices 0-3 are the outer corners, 4-7 the inner square, and 8 the point (50,150). Triangles
  // 0-7 form the ring and 8-9 the labelled middle.
  DcomboData d;
  d.vertices = {{0, 0}, {300, 0}, {300, 300}, {0, 300}, {100, 100}, {200, 100}, {200, 200}, {100, 200}, {50, 150}};
  d.vertexLabels = {{8, "start"}, {4, "door"}, {5, "door2"}, {6, "doormat"}};
  // A label of -1 means unlabelled; every triangle here gets depth 0.
  auto tri = [&d](uint16_t a, uint16_t b, uint16_t c, int16_t label = -1) {
    d.triangles.push_back(DcomboTriangle{{a, b, c}, label, 0});
  };
  tri(0, 1, 5);
  tri(0, 5, 4);
  tri(1, 2, 6);
  tri(1, 6, 5);
  tri(2, 3, 7);
  tri(2, 7, 6);
  tri(3, 0, 4);
  tri(3, 4, 7);
  // The label value 0 indexes triangleLabels, whose only entry gives triangle 8 the name "bridge".
  // Triangles 8 and 9 share the diagonal 4-6.
  tri(4, 5, 6, 0);
  tri(4, 6, 7, 0);
  d.triangleLabels = {{8, "bridge"}};
  return d;
}

// A 400 x 100 room whose top edge has a notch (100,0)-(150,50)-(200,0).
DcomboData NotchedRoom() {
  DcomboData d;
  d.vertices = {{0, 0}, {100, 0}, {150, 50}, {200, 0}, {400, 0}, {400, 100}, {0, 100}};
  // The five triangles fan around the notch's apex (150,50), so nothing covers the space between
  // (100,0), (150,50) and (200,0).
  for (auto t : {std::array<uint16_t, 3>{0, 1, 6}, {1, 2, 6}, {2, 3, 5}, {3, 4, 5}, {2, 5, 6}})
    d.triangles.push_back(DcomboTriangle{{t[0], t[1], t[2]}, -1, 0});
  return d;
}

class MeshTest : public ::testing::Test, public LogAndMemoryFiles {
 protected:
  // Resets the cheat setting and debug flag 'u', which one test turns on, so later tests start
  // without them.
  ~MeshTest() override {
    SetSetting("cheatmode", "0");
    SetDebugFlag('u', 0);
  }
  // Loads `data` through the virtual file system as "meshes/<name>".
  int Load(tMesh& mesh, const std::string& bytes, const std::string& name = "test") {
    // The file is stored with its ".dcombo" extension, but Load is given the name without it. Load
    // returns 0 on success and 1 on failure.
    AddFile("meshes/" + name + ".dcombo", bytes);
    return mesh.Load("meshes/" + name);
  }
  // Prints the whole log on failure, since the loader reports its reasons there.
  void LoadOk(tMesh& mesh, const DcomboData& data) { ASSERT_EQ(Load(mesh, WriteDcombo(data)), 0) << AllLog(); }
};

bool Near(TVec2 a, TVec2 b, float tolerance = 0.001f) {
  return std::fabs(a.x - b.x) <= tolerance && std::fabs(a.y - b.y) <= tolerance;
}

TEST_F(MeshTest, PointInTriangleFollowsTheEdgeTolerance) {
  tMesh mesh;
  LoadOk(mesh, SquareWithBridge());
  struct Case {
    TVec2 point;
    int expected;
  } cases[] = {
      {{150, 50}, 0},       // inside the first triangle
      {{150, 150}, 8},      // on the bridge's diagonal: the lower of 8 and 9
      {{200, 100}, 0},      // a vertex shared by many: the lowest
      {{150, 100}, 1},         // on the edge between 1 and 8
      {{150, 100.0001f}, 1},   // just past it, within the tolerance of its line
      {{150, 100.01f}, 8},     // farther: only the bridge
      {{310, 150}, -1},        // off the mesh
      {{300.00003f, 150}, 2},  // within the tolerance of the outer edge's line
      {{300.01f, 150}, -1},    // beyond it
      {{-0.005f, -50}, -1}, // on the line of the left edge, but outside the others
  };
  // PolyCollide returns a triangle index or -1. The cases show that a point on a shared edge or
  // vertex goes to the lowest index among the triangles that take it.
  for (const Case& c : cases)
    EXPECT_EQ(mesh.PolyCollide(c.point), c.expected) << c.point.x << "," << c.point.y;
  // Contains tests only the named triangle: 8 holds (150,150) and gives 8, while triangle 0 does
  // not and gives -1.
  EXPECT_EQ(mesh.Contains(8, {150, 150}), 8);
  EXPECT_EQ(mesh.Contains(0, {150, 150}), -1);
}

TEST_F(MeshTest, TheLoaderReportsEachDamage) {
  DcomboData good = SquareWithBridge();
  std::string bytes = WriteDcombo(good);
  // `with` rewrites a changed copy of the data, while `patched` overwrites one byte of the good
  // bytes.
  auto with = [](DcomboData d, auto change) {
    change(d);
    return WriteDcombo(d);
  };
  auto patched = [&bytes](size_t at, char value) {
    std::string b = bytes;
    b[at] = value;
    return b;
  };
  // The offset of the mesh block's tag is used to reach its version byte (+8) and to cut the file
  // inside a triangle (+20).
  size_t meshBlock = bytes.find("MESH");
  struct Case {
    const char* name;
    std::string bytes;
    std::string logged;
  } cases[] = {
      {"block tag", patched(0, 'X'), "File [meshes/test.dcombo] was corrupt"},
      {"format tag", patched(6, 'Q'), "File [meshes/test.dcombo] was corrupt"},
      {"vertex version", patched(8, 2), "File [meshes/test.dcombo] was corrupt"},
      {"mesh version", patched(meshBlock + 8, 3), "File [meshes/test.dcombo] was corrupt"},
      {"vertex index of a triangle", with(good, [](DcomboData& d) { d.triangles[3].v[1] = 9; }),
       "File [meshes/test.dcombo] was corrupt"},
      {"vertex label index", with(good, [](DcomboData& d) { d.vertexLabels[1].first = 0x2a; }), "Bad label index 2a"},
      {"triangle label index", with(good, [](DcomboData& d) { d.triangles[2].label = 1; }), "Bad label index 1"},
      {"triangle of a label", with(good, [](DcomboData& d) { d.triangleLabels[0].first = 10; }), "Bad label index a"},
      {"vertex count beyond the data", bytes.substr(0, 12) + std::string("\xff\xff\xff\x0f", 4) + bytes.substr(16),
       "Ran out of data in meshes/test.dcombo"},
      {"end inside a vertex label", bytes.substr(0, 60), "Ran out of data in meshes/test.dcombo"},
      {"end inside a triangle", bytes.substr(0, meshBlock + 20), "Ran out of data in meshes/test.dcombo"},
      {"end before the triangle labels", bytes.substr(0, bytes.size() - 13), "Ran out of data in meshes/test.dcombo"},
      {"end inside the last label", bytes.substr(0, bytes.size() - 2), "Ran out of data in meshes/test.dcombo"},
  };
  for (const Case& c : cases) {
    tMesh mesh;
    // The good mesh is loaded first, so the checks after the failed load also prove the earlier
    // mesh was dropped.
    LoadOk(mesh, good);
    log_.clear();
    EXPECT_EQ(Load(mesh, c.bytes), 1) << c.name;
    EXPECT_TRUE(Logged(c.logged)) << c.name << "\n" << AllLog();
    // Nothing of the damaged file, nor of the earlier one, is left.
    EXPECT_TRUE(mesh.Vertices().empty() && mesh.Triangles().empty() && mesh.Corners().empty()) << c.name;
    EXPECT_EQ(mesh.PolyCollide({150, 50}), -1) << c.name;
  }
  tMesh mesh;
  log_.clear();
  // The missing name is reported with ".dcombo" appended.
  EXPECT_EQ(mesh.Load("meshes/missing"), 1);
  EXPECT_TRUE(Logged("Failed to open (meshes/missing.dcombo)"));
}

TEST_F(MeshTest, DepthsComeFromVersionTwoFilesOnly) {
  DcomboData d = SquareWithBridge();
  // The depth is written in both loads, but only the version 2 load reads it back. With the
  // default version every triangle reports -1.
  d.triangles[4].depth = 77;
  tMesh one;
  LoadOk(one, d);
  for (const tMeshTri& t : one.Triangles()) EXPECT_EQ(t.depth, -1);
  d.version = 2;
  tMesh two;
  LoadOk(two, d);
  EXPECT_EQ(two.Triangles()[4].depth, 77);
  EXPECT_EQ(two.Triangles()[3].depth, 0);
}

TEST_F(MeshTest, DerivedStructuresOfTheSquare) {
  tMesh mesh;
  LoadOk(mesh, SquareWithBridge());
  // The bridge is enabled: only the outer square is boundary.
  EXPECT_EQ(mesh.OuterEdges().size(), 4u);
  ASSERT_EQ(mesh.CornerCount(), 4);
  // Corners are keyed by vertex index. The expected node numbers and the sorted visibility list of
  // corner 0 fix the numbering the path search uses.
  EXPECT_EQ(mesh.Corners().at(0).node, 2);
  EXPECT_EQ(mesh.Corners().at(3).node, 5);
  EXPECT_EQ(mesh.Corners().at(0).visible, (std::vector<int>{3, 4, 5}));
  const tMeshTri& bridge = mesh.Triangles()[8];
  // The centroid of (100,100), (200,100), (200,200) is ((100+200+200)/3, (100+100+200)/3) =
  // (500/3, 400/3).
  EXPECT_TRUE(Near(bridge.centroid, {500.0f / 3, 400.0f / 3}));
  std::vector<int32_t> n(bridge.neighbour, bridge.neighbour + 3);
  std::sort(n.begin(), n.end());
  // Triangle 8 (4,5,6) meets triangle 1 across 4-5, triangle 3 across 5-6 and triangle 9 across
  // 4-6. The list is sorted because the stored order follows the edges.
  EXPECT_EQ(n, (std::vector<int32_t>{1, 3, 9}));
}

TEST_F(MeshTest, DisablingTheBridgeMakesTheWalkGoAround) {
  tMesh mesh;
  LoadOk(mesh, SquareWithBridge());
  TVec2 waypoint;
  ASSERT_TRUE(mesh.FindWaypoint({50, 140}, {250, 140}, waypoint));
  EXPECT_TRUE(Near(waypoint, {250, 140}));  // straight across

  // SetPolyState returns true only when some triangle changes state, so an unknown label and a
  // repeated call both give false.
  EXPECT_FALSE(mesh.SetPolyState("nowhere", false));
  EXPECT_EQ(mesh.OuterEdges().size(), 4u);
  EXPECT_TRUE(mesh.SetPolyState("bridge", false));
  EXPECT_FALSE(mesh.SetPolyState("bridge", false));  // no change the second time
  EXPECT_EQ(mesh.OuterEdges().size(), 8u);
  EXPECT_EQ(mesh.PolyCollide({150, 150}), -1);
  ASSERT_TRUE(mesh.FindWaypoint({50, 140}, {250, 140}, waypoint));
  // With the middle closed, the first waypoint is the near inner corner (100,100). The full path
  // is start, (100,100), (200,100), target.
  EXPECT_TRUE(Near(waypoint, {100, 100}));
  std::vector<TVec2> path;
  ASSERT_TRUE(mesh.FindCornerWaypoint({50, 140}, {250, 140}, waypoint, &path));
  EXPECT_EQ(path.size(), 4u);
  EXPECT_TRUE(Near(path[2], {200, 100}));
  // The debug path runs from the target back to the actor.
  const auto& debug = tMesh::DebugPath();
  ASSERT_EQ(debug.size(), 4u);
  EXPECT_TRUE(Near(debug.front(), {250, 140}));
  EXPECT_TRUE(Near(debug.back(), {50, 140}));

  EXPECT_TRUE(mesh.SetPolyState("bridge", true));
  EXPECT_EQ(mesh.OuterEdges().size(), 4u);
  ASSERT_TRUE(mesh.FindWaypoint({50, 140}, {250, 140}, waypoint));
  EXPECT_TRUE(Near(waypoint, {250, 140}));
}

TEST_F(MeshTest, EqualCostsGoToTheLowerNodeNumber) {
  tMesh mesh;
  LoadOk(mesh, SquareWithBridge());
  mesh.SetPolyState("bridge", false);
  // Over the top (corner 4, node 6) and under (corner 7, node 9) cost the same.
  TVec2 waypoint;
  // The two routes are mirror images, so their costs tie. Reversing the direction gives the other
  // corner, which shows the tie is settled by node number and not by geometry.
  ASSERT_TRUE(mesh.FindWaypoint({50, 150}, {250, 150}, waypoint));
  EXPECT_TRUE(Near(waypoint, {100, 100}));
  ASSERT_TRUE(mesh.FindWaypoint({250, 150}, {50, 150}, waypoint));
  EXPECT_TRUE(Near(waypoint, {200, 100}));
}

TEST_F(MeshTest, ATargetOffTheMeshBehindAWallIsNotReached) {
  tMesh mesh;
  LoadOk(mesh, SquareWithBridge());
  TVec2 waypoint;
  // The target lies beyond the outer wall at x = 300. The search fails and leaves the target
  // itself in `waypoint`; with the ground mesh ignored the same call succeeds.
  EXPECT_FALSE(mesh.FindWaypoint({50, 150}, {400, 150}, waypoint));
  EXPECT_TRUE(Near(waypoint, {400, 150}));
  EXPECT_TRUE(mesh.FindWaypoint({50, 150}, {400, 150}, waypoint, /*ignoreGroundMesh=*/true));
  // A point off the mesh is moved to the nearest mesh point: (400,150) goes straight across to the
  // edge x = 300, and (-50,-20) goes to the corner (0,0).
  EXPECT_TRUE(Near(mesh.NearestPointOnMesh({400, 150}), {300, 150}));
  EXPECT_TRUE(Near(mesh.NearestPointOnMesh({-50, -20}), {0, 0}));
  mesh.SetPolyState("bridge", false);
  // From inside the hole the nearest reachable point is found from the
  // nearest point on the mesh.
  EXPECT_TRUE(Near(mesh.NearestReachablePoint({150, 120}, {150, 150}), {150, 200}) ||
              Near(mesh.NearestReachablePoint({150, 120}, {150, 150}), {150, 100}));
}

TEST_F(MeshTest, ASightLineAlongTheBoundaryDoesNotPassAnObstacleThatTouchesIt) {
  tMesh mesh;
  LoadOk(mesh, NotchedRoom());
  // (0,0)-(400,0) runs along the top edge across the notch; its midpoint
  // (200,0) is a mesh vertex, but the piece between the notch's corners is
  // outside the mesh.
  EXPECT_FALSE(mesh.LineOfSight({0, 0}, {400, 0}));
  EXPECT_TRUE(mesh.LineOfSight({0, 0}, {100, 0}));
  EXPECT_TRUE(mesh.LineOfSight({0, 100}, {400, 100}));
  // Along the top edge past the notch would be the shortest way, if the
  // notch did not lie between (0,0) and (400,0): the walk goes under it.
  TVec2 waypoint;
  std::vector<TVec2> path;
  // The path is start, the notch apex (150,50), target: three points.
  ASSERT_TRUE(mesh.FindCornerWaypoint({1, 1}, {399, 1}, waypoint, &path));
  EXPECT_TRUE(Near(waypoint, {150, 50})) << waypoint.x << "," << waypoint.y;
  EXPECT_EQ(path.size(), 3u);
}

TEST_F(MeshTest, TheTriangleFinderStepsOverTheFirstSharedEdge) {
  tMesh mesh;
  LoadOk(mesh, SquareWithBridge());
  mesh.SetPolyState("bridge", false);
  // This test runs with the cheat setting and debug flag 'u' on; the fixture's destructor turns
  // them off again.
  SetSetting("cheatmode", "1");
  SetDebugFlag('u', 1);
  TVec2 waypoint;
  // Start in triangle 6 (3, 0, 4); its only neighbours are 1 and 7.
  ASSERT_TRUE(mesh.FindWaypoint({20, 150}, {280, 150}, waypoint));
  // The first waypoint lies inside the next triangle. If it is triangle 1 (0,5,4), the shared edge
  // 0-4 has midpoint (50,50) and the centroid is (100,66.67), so the waypoint is (50.5,50.17).
  int next = mesh.PolyCollide(waypoint);
  EXPECT_TRUE(next == 1 || next == 7) << next;
  const tMeshTri& t = mesh.Triangles()[next];
  int v0, v1;
  ASSERT_TRUE(mesh.SharedEdge(6, next, v0, v1));
  TVec2 a = mesh.Vertices()[v0], b = mesh.Vertices()[v1];
  TVec2 mid{(a.x + b.x) / 2, (a.y + b.y) / 2};
  EXPECT_TRUE(Near(waypoint, {mid.x + 0.01f * (t.centroid.x - mid.x), mid.y + 0.01f * (t.centroid.y - mid.y)}));
  // Same triangle, a clear straight line, an end off the mesh.
  EXPECT_TRUE(mesh.FindWaypoint({20, 150}, {30, 160}, waypoint));
  EXPECT_TRUE(Near(waypoint, {30, 160}));
  EXPECT_TRUE(mesh.FindWaypoint({20, 20}, {280, 20}, waypoint));
  EXPECT_TRUE(Near(waypoint, {280, 20}));
  // (150,150) is inside the disabled middle and therefore off the mesh, so the walk is refused.
  EXPECT_FALSE(mesh.FindWaypoint({20, 150}, {150, 150}, waypoint));
  log_.clear();
  // Triangles 0 and 4 have no common edge, so SharedEdge returns false and logs.
  EXPECT_FALSE(mesh.SharedEdge(0, 4, v0, v1));
  EXPECT_TRUE(Logged("Asked for shared edge of non-adjacent poly"));
}

TEST_F(MeshTest, TheTransformMapsWorldToMesh) {
  tMesh mesh;
  LoadOk(mesh, SquareWithBridge());
  mesh.offset = {10, 20};
  mesh.scale = {2, 0.5f};
  // A world point is divided by the scale and then has the offset subtracted. (320,35) → (160,70)
  // → (150,50), which is in triangle 0.
  EXPECT_EQ(mesh.PolyCollide({2 * (150 + 10), 0.5f * (50 + 20)}), 0);
  EXPECT_EQ(mesh.PolyCollide({150, 50}), 6);  // mesh (65, 80)
  TVec2 start;
  ASSERT_TRUE(mesh.LookupVert("start", start));
  // The label's mesh point (50,150) goes the other way: ((50+10)·2, (150+20)·0.5) = (120,85).
  EXPECT_TRUE(Near(start, {120, 85}));
}

TEST_F(MeshTest, ScriptMethods) {
  lua_State* L = lua_open();
  RegisterGameBindings(L);
  {
    tMesh mesh;
    LoadOk(mesh, SquareWithBridge());
    mesh.CreateLuaObject(L);
    mesh.PushLuaObject(L);
    lua_setglobal(L, "m");
    // 'door' picks "door" even though "door2" and "doormat" share its start. 'doorm' gives
    // "doormat", and the empty string or 'doormats' gives "". VertExists needs the whole label, so
    // 'star' is false. An unknown label in LookupVertByLabel gives x 0. An unlabelled triangle (2)
    // and an index past the end (10) both give nil.
    const char* code =
        "a = m:FindVertLabel('door'); b = m:FindVertLabel('doorm'); c = m:FindVertLabel('doormats');"
        "d = m:FindVertLabel(''); e = m:FindVertLabel('s');"
        "f = m:VertExists('start'); g = m:VertExists('star');"
        "local p = m:LookupVertByLabel('start'); px, py = p.x, p.y;"
        "local q = m:LookupVertByLabel('none'); qx = q.x;"
        "h = m:LookupPolyLabelByIndex(8); i = m:LookupPolyLabelByIndex(2); j = m:LookupPolyLabelByIndex(10);"
        "k = m:PolyCollide({x = 150, y = 150}); m:SetPolyState('bridge', false);"
        "l = m:PolyCollide({x = 150, y = 150})";
    ASSERT_EQ(luaL_loadbuffer(L, code, strlen(code), "=t"), 0);
    ASSERT_EQ(lua_pcall(L, 0, 0, 0), 0) << lua_tostring(L, -1);
    auto text = [L](const char* name) {
      lua_getglobal(L, name);
      // Strings pass through, booleans become "true"/"false", numbers are truncated to int, and
      // anything else becomes "nil".
      std::string s = lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1)
                      : lua_type(L, -1) == LUA_TBOOLEAN ? (lua_toboolean(L, -1) ? "true" : "false")
                      : lua_type(L, -1) == LUA_TNUMBER ? std::to_string(static_cast<int>(lua_tonumber(L, -1)))
                                                       : "nil";
      lua_pop(L, 1);
      return s;
    };
    EXPECT_EQ(text("a"), "door");
    EXPECT_EQ(text("b"), "doormat");
    EXPECT_EQ(text("c"), "");
    EXPECT_EQ(text("d"), "");
    EXPECT_EQ(text("e"), "start");
    EXPECT_EQ(text("f"), "true");
    EXPECT_EQ(text("g"), "false");
    EXPECT_EQ(text("px") + "," + text("py"), "50,150");
    EXPECT_EQ(text("qx"), "0");
    EXPECT_EQ(text("h"), "bridge");
    EXPECT_EQ(text("i"), "nil");
    EXPECT_EQ(text("j"), "nil");
    EXPECT_EQ(text("k"), "8");
    EXPECT_EQ(text("l"), "-1");
  }
  // The mesh's scope ends before this line, so the mesh is destroyed while the state is still
  // open.
  lua_close(L);
}

// The indexed queries of a generated room give what the plain loops give.
TEST_F(MeshTest, IndexedQueriesMatchThePlainForms) {
  tMesh mesh;
  // 0.12 and 7 are passed as they stand; the sample ranges below reach 20 units past a 24·16 by
  // 18·16 box so that points off the room are tested too.
  LoadOk(mesh, MakeGridRoom(24, 18, 0.12, 7));
  ASSERT_GT(mesh.CornerCount(), 100);
  std::mt19937 random(11);
  std::uniform_real_distribution<float> x(-20, 24 * 16 + 20), y(-20, 18 * 16 + 20);
  for (int i = 0; i < 3000; ++i) {
    TVec2 a{x(random), y(random)}, b{x(random), y(random)};
    // Every third start and every fifth end is a mesh vertex, because vertices and edges are where
    // the edge tolerance is decided.
    if (i % 3 == 0) a = mesh.Vertices()[random() % mesh.Vertices().size()];
    if (i % 5 == 0) b = mesh.Vertices()[random() % mesh.Vertices().size()];
    ASSERT_EQ(mesh.PolyCollideMesh(a), PlainPolyCollide(mesh, a)) << a.x << "," << a.y;
    ASSERT_EQ(mesh.LineOfSightMesh(a, b), PlainLineOfSight(mesh, a, b))
        << a.x << "," << a.y << " - " << b.x << "," << b.y;
  }
  for (bool enabled : {false, true}) {
    // The first pass closes the "gate" triangles and the second opens them, and both rebuilt
    // states must match the plain rebuild.
    mesh.SetPolyState("gate", enabled);
    PlainDerived plain = PlainRebuild(mesh);
    EXPECT_EQ(plain.outerEdges, mesh.OuterEdges());
    for (size_t t = 0; t < mesh.Triangles().size(); ++t)
      ASSERT_EQ(plain.neighbours[t], std::vector<int32_t>(mesh.Triangles()[t].neighbour, mesh.Triangles()[t].neighbour + 3));
    ASSERT_EQ(plain.corners.size(), mesh.Corners().size());
    size_t k = 0;
    // Corners come in key order, which the plain list must follow entry by entry.
    for (const auto& [vertex, corner] : mesh.Corners()) {
      ASSERT_EQ(plain.corners[k].first, vertex);
      ASSERT_EQ(plain.corners[k].second, corner.visible) << "corner " << vertex;
      ++k;
    }
    for (int i = 0; i < 200; ++i) {
      TVec2 a{x(random), y(random)}, b{x(random), y(random)};
      if (mesh.PolyCollide(a) < 0 || mesh.PolyCollide(b) < 0) continue;
      std::vector<TVec2> fast, plainPath;
      TVec2 waypoint;
      bool found = mesh.FindCornerWaypoint(a, b, waypoint, &fast);
      ASSERT_EQ(found, PlainFindPath(mesh, a, b, plainPath));
      // Only lengths are compared, since two different paths of equal length are both right.
      if (found) EXPECT_NEAR(PathLength(fast), PathLength(plainPath), 0.01) << i;
    }
  }
}

TEST_F(MeshTest, AdjacencyKeepsThreeNeighboursAndLogsAFourth) {
  // Five triangles on the edge 0-1.
  DcomboData d;
  d.vertices = {{0, 0}, {10, 0}, {5, 5}, {5, 10}, {5, -5}, {5, -10}, {5, 15}};
  // All five triangles share the edge 0-1, with apexes above and below it.
  for (uint16_t apex : {2, 3, 4, 5, 6}) d.triangles.push_back(DcomboTriangle{{0, 1, apex}, -1, 0});
  tMesh mesh;
  LoadOk(mesh, d);
  EXPECT_TRUE(Logged("Too many adjacent polygons"));
  // Each triangle keeps the first three others found on that edge in index order and drops the
  // rest. The loader logs this but still loads: triangle 0 keeps 1, 2, 3 and triangle 4 keeps 0,
  // 1, 2.
  EXPECT_EQ(std::vector<int32_t>(mesh.Triangles()[0].neighbour, mesh.Triangles()[0].neighbour + 3),
            (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(std::vector<int32_t>(mesh.Triangles()[4].neighbour, mesh.Triangles()[4].neighbour + 3),
            (std::vector<int32_t>{0, 1, 2}));
}

}  // namespace
