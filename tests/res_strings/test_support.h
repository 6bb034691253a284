/*
 * Helpers for the string-table tests: a scratch folder under LK_TEST_TMP or /tmp, fixture reading
 * from LK_TEST_DATA, raw file writing, a builder for string-table spreadsheet XML, and LogCapture,
 * which records log messages for the lifetime of the object.
 */
#pragma once
// Helpers shared by the string-table tests.
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "app/log.h"
#include "platform/files.h"

inline std::string TestTempDir(const std::string& leaf) {
  const char* root = getenv("LK_TEST_TMP");
  std::string dir = std::string(root ? root : "/tmp") + "/res_strings/" + leaf;
  platform::MakeDirectories(dir);
  return dir;
}

// A missing fixture reads as an empty string.
inline std::string ReadFixture(const std::string& name) {
  std::ifstream in(std::string(LK_TEST_DATA) + "/res_strings/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary);
  out << bytes;
}

// One string-table file in the form the program writes: a row of two cells
// per entry.
inline std::string SpreadsheetRows(const std::vector<std::pair<std::string, std::string>>& entries) {
  // Labels and texts are pasted in without escaping, so an entry holding '<' or '&' is read as
  // markup.
  std::string out = "<Workbook><Worksheet><Table>\n";
  for (const auto& [label, text] : entries)
    out += "<Row>\n<Cell ss:StyleID=\"s21\"><Data ss:Type=\"String\">" + label +
           "</Data></Cell>\n<Cell ss:StyleID=\"s21\"><Data ss:Type=\"String\">" + text + "</Data></Cell>\n</Row>\n";
  return out + "</Table></Worksheet></Workbook>\n";
}

// Collects log messages while it lives.
class LogCapture {
 public:
  LogCapture() {
    // The listener captures this, so a LogCapture must stay where it was built until it is
    // destroyed. The mutex guards lines_ between the listener and Lines.
    id_ = AddLogListener([this](const std::string& m) {
      std::lock_guard<std::mutex> lock(mutex_);
      lines_.push_back(m);
    });
  }
  ~LogCapture() { RemoveLogListener(id_); }
  std::vector<std::string> Lines() {
    std::lock_guard<std::mutex> lock(mutex_);
    return lines_;
  }

 private:
  int id_;
  std::mutex mutex_;
  std::vector<std::string> lines_;
};
