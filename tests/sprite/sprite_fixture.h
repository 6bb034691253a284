#pragma once
// A headless display for sprite tests, on the virtual clock, with the
// animated sprites' plays in a task list of the test's own, plus helpers
// for solid textures, frames, pixels, generated animations and reference
// images in tests/data/sprite.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/task_list.h"
#include "gfx/texture.h"
#include "tests/gfx/gfx_fixture.h"

class SpriteFixture : public GfxFixture {
 protected:
  void SetUp() override;
  void TearDown() override;

  // A w × h texture with alpha filled from f(x, y) → 0xAARRGGBB.
  std::shared_ptr<TTexture> Image(int w, int h, const std::function<uint32_t(int, int)>& f);
  std::shared_ptr<TTexture> Solid(int w, int h, uint32_t argb) {
    return Image(w, h, [argb](int, int) { return argb; });
  }
  // One frame: the back buffer cleared to `background`, then `draw`.
  void Frame(const std::function<void()>& draw, uint32_t background = 0xFF000000u);
  // Colour of a back-buffer pixel without alpha.
  uint32_t Rgb(int x, int y) { return Back().Row(y)[x] & 0xFFFFFFu; }
  // Writes "anims/<name>.xml": `frames` frames of 4 × 4 pixels in a row
  // (6 pixels apart) in "anims/<name>.png", frame i filled with FrameColor(i) and registered
  // at (2, 2); `script` becomes the description's script when not empty.
  void WriteAnimation(const std::string& name, int frames, const std::string& script = "");
  static uint32_t FrameColor(int i);
  // Advances the virtual clock by `ms` and ticks the task list once.
  void Advance(int ms);
  // Compares the back buffer with tests/data/sprite/<name>.png within
  // `tolerance` levels per channel (LK_UPDATE_GOLDEN=1 writes it instead).
  void ExpectSpriteGolden(const std::string& name, int tolerance);

  TTaskList tasks_;
};
