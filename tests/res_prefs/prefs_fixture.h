/*
 * Gives each test its own scratch folder, registered as every file root and reached as "user:". It
 * also sets the game's encryption key setting and records every log line in `log_`. The helpers
 * read and write raw files in that folder, and Section and Pair build single file records. Section
 * builds its record through prefs_file; Pair enciphers a pair with a TCipher keyed from a key text
 * (kTestKey unless another is given), so tests can build damaged or foreign-key files byte by
 * byte. TearDown undoes the file roots, settings and listener and deletes the folder.
 */
#pragma once
// A scratch data folder behind "user:" with the game's key set, a log
// recorder, and helpers to write raw preference files.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "app/log.h"
#include "app/settings.h"
#include "res/file_system.h"
#include "res/prefs/prefs.h"
#include "res/prefs/prefs_file.h"

constexpr char kTestKey[] = "Hq7vLr2mXc9P";

class PrefsFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* tmp = std::getenv("LK_TEST_TMP");
    // LK_TEST_TMP, when set and not empty, chooses the base folder; otherwise /tmp is used.
    std::filesystem::path base = tmp && *tmp ? tmp : "/tmp";
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // A random number plus the test name gives each run its own folder. The removal below clears
    // any leftover folder with the same name.
    root_ = base / ("prefs_" + std::to_string(std::random_device{}() % 1000000) + "_" + info->name());
    std::filesystem::remove_all(root_);
    std::filesystem::create_directories(root_ / "user");
    ResetFileSystem();
    // All three roots point at the same folder, so every file the store reads or writes lands in
    // `root_/user`.
    RegisterFileRoots((root_ / "user").string(), (root_ / "user").string(), (root_ / "user").string());
    SetSetting("encryptionkey", kTestKey);
    listener_ = AddLogListener([this](const std::string& line) { log_.push_back(line); });
  }
  void TearDown() override {
    // The listener captures `this`, so it is removed first, before the fixture and its `log_` go
    // away.
    RemoveLogListener(listener_);
    ResetFileSystem();
    ClearSettings();
    std::filesystem::remove_all(root_);
  }

  std::string UserFile(const std::string& name) const { return (root_ / "user" / name).string(); }
  std::string Slurp(const std::string& name) const {
    std::ifstream in(UserFile(name), std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  void Put(const std::string& name, const std::string& bytes) const {
    std::ofstream(UserFile(name), std::ios::binary | std::ios::trunc) << bytes;
  }
  bool Exists(const std::string& name) const { return std::filesystem::exists(UserFile(name)); }
  // Lines containing `text`.
  std::vector<std::string> LogLines(const std::string& text) const {
    std::vector<std::string> lines;
    for (const auto& line : log_)
      if (line.find(text) != std::string::npos) lines.push_back(line);
    return lines;
  }

  // Record-building helpers with the test key (or another one).
  static std::string Section(int index) {
    std::string out;
    prefs_file::AppendSection(out, index);
    return out;
  }
  static std::string Pair(const std::string& key, const std::string& value, const std::string& keyText = kTestKey) {
    TCipher cipher;
    cipher.SetKey(keyText);
    std::string out, reason;
    EXPECT_TRUE(prefs_file::AppendPair(out, cipher, key, value, reason)) << reason;
    return out;
  }

  std::filesystem::path root_;
  std::vector<std::string> log_;
  int listener_ = 0;
};
