// Run: build/bin/bench_strings
//
// Loading a 10,000-row string table exported in the spreadsheet's 2003 XML
// form: the loader scans the one memory block once, without building a
// document tree. Reports bytes and rows per second, plain and "ZXML".
#include <benchmark/benchmark.h>

#include <string>

#include "res/file_system.h"
#include "res/strings/string_table.h"
#include "res/xml/zxml.h"

namespace {

// Every load below must report exactly this many rows, or the run is marked as failed.
const int kRows = 10000;

// Builds the workbook text with CRLF line ends. The label of row i is "scene<i/100>_line<i>", so
// row 1234 becomes "scene12_line1234".
std::string MakeWorkbook(int rows) {
  std::string out =
      "<?xml version=\"1.0\"?>\r\n<?mso-application progid=\"Excel.Sheet\"?>\r\n"
      "<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\"\r\n"
      " xmlns:o=\"urn:schemas-microsoft-com:office:office\"\r\n"
      " xmlns:x=\"urn:schemas-microsoft-com:office:excel\"\r\n"
      " xmlns:ss=\"urn:schemas-microsoft-com:office:spreadsheet\"\r\n"
      " xmlns:html=\"http://www.w3.org/TR/REC-html40\">\r\n"
      " <Styles>\r\n  <Style ss:ID=\"s21\">\r\n   <Alignment ss:Vertical=\"Bottom\" ss:WrapText=\"1\"/>\r\n"
      "  </Style>\r\n </Styles>\r\n <Worksheet ss:Name=\"strings\">\r\n"
      "  <Table ss:ExpandedColumnCount=\"3\" x:FullColumns=\"1\" x:FullRows=\"1\">\r\n";
  for (int i = 0; i < rows; ++i) {
    std::string n = std::to_string(i);
    // The second cell holds escaped entities, a numeric line-break reference and a %1% parameter,
    // so the loader's unescaping is part of the timed work.
    out += "   <Row>\r\n    <Cell><Data ss:Type=\"String\">scene" + std::to_string(i / 100) + "_line" + n +
           "</Data></Cell>\r\n    <Cell ss:StyleID=\"s21\"><Data ss:Type=\"String\">Guard:Halt! &quot;Who&quot; goes "
           "there &amp; why?&#10;Line " +
           n + " of the dialogue, with a parameter %1%.</Data></Cell>\r\n";
    // Rows 0, 7, 14 and so on (1,429 of the 10,000) get an extra cell at column index 3. It must
    // not change the row count.
    if (i % 7 == 0) out += "    <Cell ss:Index=\"3\"><Data ss:Type=\"String\">translator note</Data></Cell>\r\n";
    out += "   </Row>\r\n";
  }
  out += "  </Table>\r\n </Worksheet>\r\n</Workbook>\r\n";
  return out;
}

void BM_LoadStringTable(benchmark::State& state) {
  const std::string text = MakeWorkbook(kRows);
  for (auto _ : state) {
    TStringTable table;
    size_t rows = table.MergeFromMemory(text.data(), text.size());
    // Only a row count equal to kRows counts as a successful load.
    if (rows != kRows) state.SkipWithError("rows missing");
    benchmark::DoNotOptimize(table);
  }
  // Throughput is measured against the text size, so the result reads as bytes of workbook per
  // second.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kRows);
  // Records the size of the input actually handed to the loader. The compressed case stores the
  // blob size here, so the two cases show the compression ratio side by side.
  state.counters["file_bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_LoadStringTable)->Unit(benchmark::kMillisecond);

void BM_LoadCompressedStringTable(benchmark::State& state) {
  const std::string text = MakeWorkbook(kRows);
  // Compression runs once, outside the timed loop. The same MergeFromMemory call then receives the
  // compressed blob, so any decompression it does is timed.
  const std::string blob = CompressZxml(text);
  for (auto _ : state) {
    TStringTable table;
    size_t rows = table.MergeFromMemory(blob.data(), blob.size());
    if (rows != kRows) state.SkipWithError("rows missing");
    benchmark::DoNotOptimize(table);
  }
  // Throughput of the uncompressed text, comparable with the plain load.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kRows);
  state.counters["file_bytes"] = static_cast<double>(blob.size());
}
BENCHMARK(BM_LoadCompressedStringTable)->Unit(benchmark::kMillisecond);

// The whole path a game start takes: a file by virtual name read in one piece
// and scanned.
void BM_MergeFileByName(benchmark::State& state) {
  const std::string text = MakeWorkbook(kRows);
  ResetFileSystem();
  // Registers the text under a virtual name without touching the disk. The text stays alive until
  // the ResetFileSystem below removes the entry, which also leaves later cases with an empty file
  // system.
  AddMemoryFile("strings.xml", text.data(), text.size());
  for (auto _ : state) {
    TStringTable table;
    // A false return or a wrong size both mark the run as failed.
    if (!table.ReplaceFromFile("strings.xml") || table.Size() != kRows) state.SkipWithError("load failed");
    benchmark::DoNotOptimize(table);
  }
  ResetFileSystem();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(text.size()));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kRows);
}
BENCHMARK(BM_MergeFileByName)->Unit(benchmark::kMillisecond);

// The table is loaded once, outside the timing. The labels cycle through every row: i = 10500
// gives row 500, which is "scene5_line500".
void BM_LookupWithParams(benchmark::State& state) {
  const std::string text = MakeWorkbook(kRows);
  TStringTable table;
  table.MergeFromMemory(text.data(), text.size());
  int i = 0;
  for (auto _ : state) {
    // Building the label is inside the timed loop, so its string work counts toward each lookup.
    std::string label = "scene" + std::to_string((i % kRows) / 100) + "_line" + std::to_string(i % kRows);
    benchmark::DoNotOptimize(table.LookupWithParams(label, "42"));
    ++i;
  }
  // One lookup per iteration.
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_LookupWithParams);

}  // namespace

BENCHMARK_MAIN();
