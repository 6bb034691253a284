#pragma once
// A test helper that records every log line while it lives and serves
// strings as virtual files (removed again at the end). Test fixtures derive
// from it next to ::testing::Test.
#include <list>
#include <string>
#include <vector>

#include "app/log.h"
#include "res/file_system.h"

class LogAndMemoryFiles {
 public:
  LogAndMemoryFiles() {
    listener_ = AddLogListener([this](const std::string& line) { log_.push_back(line); });
  }
  ~LogAndMemoryFiles() {
    RemoveLogListener(listener_);
    for (const std::string& name : names_) AddMemoryFile(name, nullptr, 0);
  }
  LogAndMemoryFiles(const LogAndMemoryFiles&) = delete;
  LogAndMemoryFiles& operator=(const LogAndMemoryFiles&) = delete;

 protected:
  // Makes `text` readable as the virtual file `name`.
  void AddFile(const std::string& name, const std::string& text) {
    files_.push_back(text);
    names_.push_back(name);
    AddMemoryFile(name, files_.back().data(), files_.back().size());
  }
  bool Logged(const std::string& fragment) const {
    for (const std::string& l : log_)
      if (l.find(fragment) != std::string::npos) return true;
    return false;
  }
  std::string AllLog() const {
    std::string all;
    for (const std::string& l : log_) all += l + "\n";
    return all;
  }

  std::vector<std::string> log_;

 private:
  std::list<std::string> files_;  // stable addresses
  std::vector<std::string> names_;
  int listener_ = 0;
};
