// Run: mkdir -p /tmp/strings-corpus && build-fuzz/bin/fuzz_string_table -max_total_time=600 /tmp/strings-corpus fuzz/string_table/seeds
//
// Feeds arbitrary bytes (spreadsheet XML, or a "ZXML" blob when they start
// so) to the string-table loader, then formats every label it took with
// parameters that exercise the escapes, and collects the movie entries. The
// input buffer is exactly the file, so any read past it is caught by
// AddressSanitizer.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "res/strings/string_table.h"
#include "res/strings/string_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<char> block(data, data + size);
  TStringTable table;
  table.SetSilentMissing(true);
  table.MergeFromMemory(block.data(), block.size());

  // Parameters taken from the table itself reach the nested-label paths.
  std::vector<std::string> labels;
  for (const auto& entry : table.GetEntries()) labels.push_back(entry.first);
  const std::string params[5] = {"%%", labels.empty() ? "%" : "%" + labels.front() + "%", "x",
                                 labels.empty() ? "" : labels.back(), "%"};
  size_t budget = 2000;
  for (const std::string& label : labels) {
    if (budget-- == 0) break;
    table.Lookup(label, 5, params);
    std::string speaker, line;
    SplitSpeechLine(ConvertLineBreaks(table.Lookup(label, 2, params)), speaker, line);
  }
  std::vector<std::pair<std::string, std::string>> flash;
  table.CollectFlashEntries(flash);
  return 0;
}
