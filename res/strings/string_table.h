#pragma once
// TStringTable: label → text tables loaded from spreadsheet XML (the
// "XML Spreadsheet 2003" form: Workbook / Worksheet / Table / Row / Cell /
// Data), plain or "ZXML"-compressed. In each row the first Data cell is the
// label and the next one the text. Lookups substitute numbered parameters
// and nested labels; a failed lookup gives "#####".
#include <cstddef>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "res/strings/string_compare.h"

class TStringTable {
 public:
  using Entries = std::map<std::string, std::string, TStringLess>;

  // Merges the rows of a file (by virtual name) into the table: labels
  // already present are overwritten, others kept. False when the file cannot
  // be opened (nothing changes).
  bool MergeFile(const std::string& path);
  // Empties the table, then MergeFile.
  bool ReplaceFromFile(const std::string& path);
  // Merges the rows of a block of spreadsheet XML (plain or "ZXML") in one
  // pass over the block; returns the number of rows taken. A damaged "ZXML"
  // stream gives the rows of the part that inflated.
  size_t MergeFromMemory(const char* data, size_t size);

  // The text of `label` with its escapes resolved: "%%" is one '%', "%N%"
  // (N from 1 to paramCount) inserts params[N-1] (a parameter "%LABEL%"
  // inserts that label's raw text, "%%" one '%'), "%LABEL%" inserts the raw
  // text of another label. Then, with the setting "stringtest" on, every
  // character but the space becomes 'x'. An absent label or a bad escape
  // logs " ##### : Missing string for label '...'" (unless silentMissing)
  // and gives "#####".
  std::string Lookup(const std::string& label, int paramCount, const std::string* params) const;
  // Lookup with all five parameter slots, the missing ones empty.
  std::string LookupWithParams(const std::string& label, const std::string& p1 = std::string(),
                               const std::string& p2 = std::string(), const std::string& p3 = std::string(),
                               const std::string& p4 = std::string(), const std::string& p5 = std::string()) const;

  // Appends every entry whose label begins with "FLASH_"; when there is none,
  // every entry whose label reads as "flash%2d_%2d". For movies.
  void CollectFlashEntries(std::vector<std::pair<std::string, std::string>>& list) const;

  // The raw text of a label, or null.
  const std::string* Find(const std::string& label) const;
  void Set(const std::string& label, const std::string& text) { entries_[label] = text; }
  void Clear() { entries_.clear(); }
  size_t Size() const { return entries_.size(); }
  const Entries& GetEntries() const { return entries_; }

  // When set, failed lookups do not log the missing-string line.
  bool SilentMissing() const { return silentMissing_; }
  void SetSilentMissing(bool silent) { silentMissing_ = silent; }

 private:
  Entries entries_;
  bool silentMissing_ = false;
};
