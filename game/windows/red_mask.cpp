#include "game/windows/red_mask.h"

#include "game/adventure/debug_trace.h"
#include "gfx/best_texture_ref.h"
#include "gfx/texture.h"

// Makes a map with one byte per pixel from the picture. Clear runs first, so a failed load leaves
// an empty mask that blocks nothing.
bool tRedMask::Load(const std::string& name) {
  Clear();
  std::shared_ptr<TTexture> picture = BestTextureRef(name, "?simple");
  uint32_t* pixels = nullptr;
  int pitch = 0;
  if (!picture || !picture->Lock(pixels, pitch) || !pixels) {
    DebugTrace("Failed to load intercept mask %s\n", name);
    return false;
  }
  int w = static_cast<int>(picture->GetWidth()), h = static_cast<int>(picture->GetHeight());
  bytes_.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      bytes_[static_cast<size_t>(y) * w + x] = ((pixels[static_cast<size_t>(y) * pitch + x] >> 16) & 0xFF) != 0;
  picture->Unlock();
  width_ = w;
  height_ = h;
  return true;
}

void tRedMask::Clear() {
  bytes_.clear();
  width_ = height_ = 0;
}

bool tRedMask::Blocks(int x, int y) const {
  // Coordinates are relative to the mask's top-left corner; anything outside, or any point of an
  // empty mask, passes.
  if (x < 0 || y < 0 || x >= width_ || y >= height_) return false;
  return bytes_[static_cast<size_t>(y) * width_ + x] != 0;
}
