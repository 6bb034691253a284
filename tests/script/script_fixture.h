#pragma once
// Shared set-up for script host tests: an asset cache, files in memory and
// the log lines of each test.
#include <gtest/gtest.h>

#include <list>
#include <string>
#include <vector>

#include "app/log.h"
#include "res/asset_manager.h"
#include "res/file_system.h"

class ScriptTestBase : public ::testing::Test {
 protected:
  void SetUp() override {
    SetAssetManager(&assets_);
    listener_ = AddLogListener([this](const std::string& line) { log_.push_back(line); });
  }
  void TearDown() override {
    RemoveLogListener(listener_);
    for (const std::string& name : names_) AddMemoryFile(name, nullptr, 0);
    SetAssetManager(nullptr);
  }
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

  TAssetManager assets_;
  std::vector<std::string> log_;
  std::list<std::string> files_;  // stable addresses
  std::vector<std::string> names_;
  int listener_ = 0;
};
