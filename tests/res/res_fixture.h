#pragma once
// A scratch folder per test that becomes the current directory, with helpers
// to lay out "assets", data folders and archives. Restores the directory and
// empties the file system afterwards.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <random>
#include <fstream>
#include <string>
#include <vector>

#include "app/log.h"
#include "res/archive.h"
#include "res/file.h"
#include "res/file_system.h"

class ResFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tmp = std::getenv("LK_TEST_TMP");
    std::filesystem::path base = tmp && *tmp ? tmp : "/tmp";
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    root_ = base / ("res_" + std::to_string(std::random_device{}() % 1000000) + "_" + info->test_suite_name() + "_" + info->name());
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_);
    oldDir_ = std::filesystem::current_path();
    std::filesystem::current_path(root_);
    ResetFileSystem();
    listener_ = AddLogListener([this](const std::string& line) { log_.push_back(line); });
  }
  void TearDown() override {
    RemoveLogListener(listener_);
    ResetFileSystem();
    std::filesystem::current_path(oldDir_);
    std::filesystem::remove_all(root_);
  }

  // Writes `data` to `path` (relative to the scratch folder), making folders.
  // The file is replaced, not rewritten in place, as a mapped archive must be.
  void Write(const std::string& path, const std::string& data) {
    std::filesystem::path p = root_ / path;
    std::filesystem::create_directories(p.parent_path());
    std::filesystem::path tmp = p;
    tmp += ".writing";
    std::ofstream(tmp, std::ios::binary) << data;
    std::filesystem::rename(tmp, p);
  }
  void WriteArchive(const std::string& path, const std::vector<res::ArchiveMember>& members) {
    std::string bytes, error;
    ASSERT_TRUE(res::BuildArchive(members, bytes, error)) << error;
    Write(path, bytes);
  }
  std::string Abs(const std::string& path) const { return (root_ / path).string(); }
  bool Logged(const std::string& text) const {
    for (const auto& line : log_)
      if (line.find(text) != std::string::npos) return true;
    return false;
  }

  std::filesystem::path root_, oldDir_;
  std::vector<std::string> log_;
  int listener_ = 0;
};

// Reads a whole virtual file through TFile; "<closed>" when it does not open.
inline std::string ReadVirtual(const std::string& name, int mode = kFileReadRaw) {
  std::string out;
  return ReadWholeFile(name, out, mode) ? out : std::string("<closed>");
}
