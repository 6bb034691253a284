#pragma once
// A headless display in a scratch folder that is the current directory, with
// helpers to write image fixtures, capture the log and compare frames with
// reference PNGs in tests/data/gfx/golden.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/platform_data.h"
#include "gfx/display.h"
#include "gfx/renderer.h"
#include "platform/raster_surface.h"
#include "res/asset_manager.h"

class GfxFixture : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Opens a windowed headless display of that size.
  void OpenDisplay(int width = 128, int height = 96);
  platform::Surface& Back() { return display_->Device()->BackBuffer(); }

  // Writes a file under the scratch "assets" folder and indexes it.
  void WriteAsset(const std::string& name, const std::string& bytes);
  void Reindex();
  std::string Scratch(const std::string& rel) const { return (root_ / rel).string(); }

  bool Logged(const std::string& text) const;
  int CountLogged(const std::string& text) const;

  // Compares a rectangle of the back buffer (colour only) with the golden
  // PNG `name`; with LK_UPDATE_GOLDEN=1 in the environment the reference is
  // written instead.
  void ExpectGolden(const std::string& name, int tolerance = 3) { ExpectGoldenAt("gfx/golden/" + name, tolerance); }
  // The same for the reference `relPath` + ".png" under the test data.
  void ExpectGoldenAt(const std::string& relPath, int tolerance);

  std::filesystem::path root_, oldDir_;
  TPlatformData data_;
  std::unique_ptr<TDisplay> display_;
  TAssetManager assets_;
  std::vector<std::string> log_;
  int listener_ = 0;
  std::vector<int> exits_;
};

// Image encoders for fixtures.
std::string MakePng(const std::vector<uint32_t>& argb, int w, int h, bool alpha);
std::string MakeJpeg(const std::vector<uint32_t>& argb, int w, int h);
// A JPEG-2000 file (".jp2" boxes) with 1, 3 or 4 components.
std::string MakeJp2(const std::vector<uint32_t>& argb, int w, int h, int components);
// w × h pixels from f(x, y).
template <class F>
std::vector<uint32_t> Pixels(int w, int h, F f) {
  std::vector<uint32_t> p(size_t(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) p[size_t(y) * w + x] = f(x, y);
  return p;
}
