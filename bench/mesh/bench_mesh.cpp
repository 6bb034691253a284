// Walk meshes: the indexed queries of tMesh against their plain forms in the
// same run, on a generated room with several hundred corners.
//
//   FindWaypoint: 1000 fixed-seed walks (start and target on the mesh),
//     tMesh's A* over the precomputed corner visibility with grid-indexed
//     sight lines, against Dijkstra with a linear minimum scan over the same
//     visibility sets and sight lines tested against every outer edge,
//     corner and triangle. Path lengths are checked equal before timing.
//   Rebuild after SetPolyState: tMesh's rebuild (edge-map adjacency, indexed
//     sight lines) against a plain all-pairs rebuild of the same structures.
//
// After the run the ratios (plain time / indexed time) are printed.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <random>

#include "game/adventure/data_file.h"
#include "game/adventure/mesh.h"
#include "game/adventure/mesh_reference.h"

namespace {

struct Room {
  tMesh mesh;
  std::vector<std::pair<TVec2, TVec2>> walks;
  bool checked = false;
  std::string problem;
};

Room& TheRoom() {
  static std::unique_ptr<Room> room;
  if (room) return *room;
  room = std::make_unique<Room>();
  MemoryDataFile file(WriteDcombo(MakeGridRoom(48, 36, 0.08, 2026)), "room");
  room->mesh.LoadFrom(file, "room");
  std::mt19937 random(1234);
  std::uniform_real_distribution<float> x(1, 48 * 16 - 1), y(1, 36 * 16 - 1);
  while (room->walks.size() < 1000) {
    TVec2 a{x(random), y(random)}, b{x(random), y(random)};
    if (room->mesh.PolyCollide(a) >= 0 && room->mesh.PolyCollide(b) >= 0) room->walks.emplace_back(a, b);
  }
  // Both searches must find the same path lengths.
  for (const auto& [a, b] : room->walks) {
    std::vector<TVec2> fast, plain;
    TVec2 waypoint;
    bool found = room->mesh.FindCornerWaypoint(a, b, waypoint, &fast);
    if (found != PlainFindPath(room->mesh, a, b, plain) ||
        (found && std::fabs(PathLength(fast) - PathLength(plain)) > 0.01f)) {
      room->problem = "path lengths differ";
      break;
    }
  }
  room->checked = true;
  return *room;
}

void BM_FindWaypoint_Indexed(benchmark::State& state) {
  Room& room = TheRoom();
  if (!room.problem.empty()) return state.SkipWithError(room.problem.c_str());
  for (auto _ : state)
    for (const auto& [a, b] : room.walks) {
      TVec2 waypoint;
      benchmark::DoNotOptimize(room.mesh.FindCornerWaypoint(a, b, waypoint));
    }
  state.counters["corners"] = room.mesh.CornerCount();
  state.counters["queries/s"] = benchmark::Counter(double(room.walks.size()) * state.iterations(), benchmark::Counter::kIsRate);
}

void BM_FindWaypoint_Plain(benchmark::State& state) {
  Room& room = TheRoom();
  if (!room.problem.empty()) return state.SkipWithError(room.problem.c_str());
  for (auto _ : state)
    for (const auto& [a, b] : room.walks) {
      std::vector<TVec2> path;
      benchmark::DoNotOptimize(PlainFindPath(room.mesh, a, b, path));
    }
  state.counters["queries/s"] = benchmark::Counter(double(room.walks.size()) * state.iterations(), benchmark::Counter::kIsRate);
}

void BM_RebuildAfterSetPolyState_Indexed(benchmark::State& state) {
  Room& room = TheRoom();
  bool enabled = true;
  for (auto _ : state) {
    enabled = !enabled;
    room.mesh.SetPolyState("gate", enabled);
  }
  room.mesh.SetPolyState("gate", true);
}

void BM_RebuildAfterSetPolyState_Plain(benchmark::State& state) {
  Room& room = TheRoom();
  bool enabled = true;
  for (auto _ : state) {
    enabled = !enabled;
    // The flags change as in SetPolyState; the structures are rebuilt plainly.
    state.PauseTiming();
    room.mesh.SetPolyState("gate", enabled);
    state.ResumeTiming();
    benchmark::DoNotOptimize(PlainRebuild(room.mesh));
  }
  room.mesh.SetPolyState("gate", true);
}

BENCHMARK(BM_FindWaypoint_Indexed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindWaypoint_Plain)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RebuildAfterSetPolyState_Indexed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RebuildAfterSetPolyState_Plain)->Unit(benchmark::kMillisecond);

// Remembers each benchmark's CPU time per iteration for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs)
      if (run.run_type == Run::RT_Iteration && !run.error_occurred) times[run.benchmark_name()] = run.GetAdjustedCPUTime();
  }
  std::map<std::string, double> times;
};

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  auto ratio = [&reporter](const char* what, const std::string& fast, const std::string& plain, double goal) {
    auto f = reporter.times.find(fast), p = reporter.times.find(plain);
    if (f == reporter.times.end() || p == reporter.times.end() || f->second <= 0) return;
    double r = p->second / f->second;
    std::printf("%s: indexed is %.1fx the plain form (goal %.0fx)\n", what, r, goal);
  };
  ratio("FindWaypoint queries per second", "BM_FindWaypoint_Indexed", "BM_FindWaypoint_Plain", 5);
  ratio("Rebuild after SetPolyState", "BM_RebuildAfterSetPolyState_Indexed", "BM_RebuildAfterSetPolyState_Plain", 3);
  benchmark::Shutdown();
  return 0;
}
