/*
 * Loads a picture and shows it through sprites on one layer. Load keeps a source copy of the file
 * and decides whether the picture must be tiled. It then calls Build, which makes one sprite per
 * tile, or a single sprite from an ordinary texture. AttachTo hangs the sprites under a parent
 * sprite. Build can run again later to remake the tiles from the kept copy.
 */
#include "game/adventure/scene/large_image.h"

#include <algorithm>

#include "game/adventure/debug_trace.h"
#include "gfx/best_texture_ref.h"
#include "gfx/sprite/sprite.h"
#include "gfx/texture.h"

namespace {

// The largest side a device texture may have.
constexpr int kTileSize = 1024;

}  // namespace

// Only the source copy is loaded up front. A second, ordinary texture is loaded only for an
// untiled picture, and the old one is dropped first in any case.
bool tLargeImage::Load(const std::string& fileName, int layer) {
  fileName_ = fileName;
  source_ = BestTextureRef(fileName, "?slow");
  if (!source_) {
    DebugTrace("Failed to load %s\n", fileName);
    return false;
  }
  width_ = static_cast<int>(source_->GetWidth());
  height_ = static_cast<int>(source_->GetHeight());
  layer_ = layer;
  // Example: a 1500 x 800 picture is tiled into two columns, 1024 and 476 pixels wide, each
  // holding one 800-row tile. A 1024 x 10 picture is tiled as well.
  tiled_ = width_ >= kTileSize || height_ >= kTileSize;
  texture_.reset();
  if (!tiled_) texture_ = BestTextureRef(fileName, "");
  return Build();
}

bool tLargeImage::Build() {
  // Old tiles leave their parent before the list is cleared, so a rebuild never leaves stale
  // sprites drawn.
  for (const auto& tile : tiles_) tile->RemoveFromParent();
  tiles_.clear();
  auto addTile = [this](std::shared_ptr<TTexture> texture, int x, int y) {
    if (!texture) {
      DebugTrace("Failed to create sprite\n");
      return false;
    }
    auto sprite = std::make_shared<TSprite>(layer_);
    sprite->SetDrawable(std::move(texture));
    // The center at (-x, -y) puts the tile x, y pixels from the picture's
    // top-left corner, which lies at the sprite's position.
    sprite->SetCenter(static_cast<float>(-x), static_cast<float>(-y));
    sprite->SetBlendMode(blend_);
    tiles_.push_back(std::move(sprite));
    return true;
  };
  if (!tiled_) return addTile(texture_, 0, 0);
  if (!source_) return false;
  for (int x = 0; x < width_; x += kTileSize) {
    int tw = std::min(kTileSize, width_ - x);
    for (int y = 0; y < height_; y += kTileSize) {
      int th = std::min(kTileSize, height_ - y);
      std::shared_ptr<TTexture> tile = TTexture::CreateBlank(tw, th, source_->HasAlpha());
      // A blank texture that fails still reaches addTile, which logs the failure and stops the
      // build. Tiles made before it stay in tiles_.
      if (tile) {
        TRect rect{x, y, x + tw, y + th};
        source_->CopyPixels(0, 0, &rect, tile.get());
      }
      if (!addTile(std::move(tile), x, y)) return false;
    }
  }
  return true;
}

void tLargeImage::AttachTo(TSprite& parent) {
  for (const auto& tile : tiles_) parent.AddChild(tile);
}
