#pragma once
// Shared pieces of the font tests: a scratch "assets" folder holding the
// game's fonts (the current directory while a test runs), settings reset
// around each test, captured log lines, and PNG golden-image comparison.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "gfx/text/argb_surface.h"

// Reads a file into a string ("" when it does not open).
std::string ReadFileBytes(const std::filesystem::path& path);

// PNG in and out (8-bit RGBA), for golden images.
bool WriteArgbPng(const std::string& path, int width, int height, const std::vector<uint32_t>& pixels);
bool ReadArgbPng(const std::string& path, int& width, int& height, std::vector<uint32_t>& pixels);

// Compares `surface` with tests/data/font/NAME.png: every channel of every
// pixel within `tolerance`. A failure writes the drawn image next to the
// temporary files and names it. With LK_UPDATE_GOLDEN=1 in the environment
// the reference is (re)written instead.
void ExpectMatchesGolden(const TArgbSurface& surface, const std::string& name, int tolerance = 24);

class FontFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Writes `bytes` to `relative` under the scratch folder, making folders.
  void Write(const std::string& relative, const std::string& bytes);
  // Re-reads the file index after files were written.
  void Reindex();
  bool Logged(const std::string& text) const;

  static std::string RepoFont(const std::string& file);  // bytes of assets/fonts/FILE

  std::filesystem::path root_, oldDir_;
  std::vector<std::string> log_;
  int listener_ = 0;
};
