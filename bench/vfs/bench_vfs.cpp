// The file index: building it for 10,000 loose files and for an archive of
// 10,000 members, 100,000 lookups, and reading an archive member.
// Run: build/bin/bench_vfs
#include <benchmark/benchmark.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "res/archive.h"
#include "res/file.h"
#include "res/file_system.h"

namespace {

constexpr int kFiles = 10000;
constexpr int kLookups = 100000;
constexpr size_t kBigMember = 1 << 20;

// i % 100 picks one of 100 folders. For example, i = 1234 gives "Folder34/Image_1234.png".
std::string FileName(int i) { return "Folder" + std::to_string(i % 100) + "/Image_" + std::to_string(i) + ".png"; }

// A scratch tree, made once: assets/ with kFiles loose files in 100 folders,
// and packs/big.qmp with the same names plus one 1 MiB member.
struct Scratch {
  std::filesystem::path root, oldDir;
  Scratch() {
    const char* tmp = std::getenv("LK_TEST_TMP");
    // Uses LK_TEST_TMP if it is set and non-empty, otherwise /tmp. A random suffix keeps runs that
    // happen at the same time apart.
    root = std::filesystem::path(tmp && *tmp ? tmp : "/tmp") / ("lk_bench_vfs_" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(root / "packs");
    std::vector<res::ArchiveMember> members;
    for (int i = 0; i < kFiles; ++i) {
      std::filesystem::path p = root / "assets" / FileName(i);
      std::filesystem::create_directories(p.parent_path());
      // Each loose file and its matching archive member hold the file's index as text.
      std::ofstream(p) << i;
      members.push_back({FileName(i), std::to_string(i)});
    }
    // The archive gets kFiles + 1 members. The extra member, big.bin, is 1 MiB of 'b' bytes and is
    // read by BM_ReadArchiveMember.
    members.push_back({"big.bin", std::string(kBigMember, 'b')});
    std::string bytes, error;
    res::BuildArchive(members, bytes, error);
    std::ofstream(root / "packs/big.qmp", std::ios::binary) << bytes;
    oldDir = std::filesystem::current_path();
    // The working directory becomes root so that the relative paths "assets" and "packs/big.qmp"
    // used by the cases resolve inside the tree. The destructor restores it.
    std::filesystem::current_path(root);
  }
  ~Scratch() {
    // Runs at static destruction, after all cases. The index is emptied before the tree it points
    // into is deleted.
    ResetFileSystem();
    std::filesystem::current_path(oldDir);
    std::filesystem::remove_all(root);
  }
};

// A function-local static, so the tree is built once by whichever case runs first and shared by
// the rest.
Scratch& TheScratch() {
  static Scratch scratch;
  return scratch;
}

void BM_IndexLooseFiles(benchmark::State& state) {
  TheScratch();
  for (auto _ : state) {
    // Each iteration empties the index and rebuilds it from disk. The counter afterwards reports
    // the size from the last build.
    ResetFileSystem();
    AddDirectory("assets", "");
  }
  state.counters["files"] = static_cast<double>(FileIndexSize());
}
BENCHMARK(BM_IndexLooseFiles)->Unit(benchmark::kMillisecond);

void BM_MountArchive(benchmark::State& state) {
  TheScratch();
  for (auto _ : state) {
    // Each iteration times an empty index followed by reading the archive's member list.
    ResetFileSystem();
    MountArchive("::packs/big.qmp");
  }
  state.counters["files"] = static_cast<double>(FileIndexSize());
}
BENCHMARK(BM_MountArchive)->Unit(benchmark::kMillisecond);

void BM_Lookups(benchmark::State& state) {
  TheScratch();
  ResetFileSystem();
  AddDirectory("assets", "");
  std::mt19937 rng(7);
  std::vector<std::string> names;
  // The fixed seed gives the same 1,000 names on every run.
  for (int i = 0; i < 1000; ++i) {
    int n = static_cast<int>(rng() % kFiles);
    // Every third name misses; the others are spelled in upper case, half of
    // them with the optional "assets\" in front (a second search).
    std::string upper = FileName(n);
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (i % 3 == 0)
      names.push_back("missing/" + std::to_string(n));
    else
      names.push_back(i % 3 == 1 ? upper : "ASSETS\\" + upper);
  }
  size_t found = 0;
  for (auto _ : state) {
    // The 1,000 names are reused in turn, so each is looked up 100 times per iteration. found
    // counts the non-empty results.
    for (int i = 0; i < kLookups; ++i) found += !Resolve(names[static_cast<size_t>(i) % names.size()], true).empty();
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations() * kLookups);
}
BENCHMARK(BM_Lookups)->Unit(benchmark::kMillisecond);

void BM_ReadArchiveMember(benchmark::State& state) {
  TheScratch();
  ResetFileSystem();
  MountArchive("::packs/big.qmp");
  std::vector<char> buffer(kBigMember);
  for (auto _ : state) {
    // The member is opened on every iteration, so the open cost is timed along with the 1 MiB
    // read.
    TFile f;
    f.Open("big.bin", kFileReadRaw);
    benchmark::DoNotOptimize(f.Read(buffer.data(), buffer.size()));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(kBigMember));
}
BENCHMARK(BM_ReadArchiveMember);

}  // namespace

BENCHMARK_MAIN();
