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

// A glyph for hand-made font images: metrics in 1/128 units and the raw
// outline command bytes (the end command is not added).
struct TestGlyph {
  uint32_t code;
  int16_t xMin, xMax, yMin, yMax, advance;
  std::string commands;
};
// An "MVC4" image of `glyphs` in the given order.
std::string BuildFontImage(const std::vector<TestGlyph>& glyphs);
// Outline commands of the rectangle (x0, y0)–(x1, y1) in 1/128 units, ink on
// the right of its edges, ending with the end command.
std::string RectCommands(int x0, int y0, int x1, int y1);
// A glyph whose ink is that rectangle, advancing by `advance`.
TestGlyph RectGlyph(uint32_t code, int x0, int y0, int x1, int y1, int advance);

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
