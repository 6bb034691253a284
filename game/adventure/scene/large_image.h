#pragma once
// tLargeImage: a background picture of any size shown through sprites.
// Device textures hold at most 1024 x 1024 pixels, so a picture as large or
// larger on either side is cut into tiles of at most that size from a copy
// kept in system memory; a smaller one is a single sprite of an ordinary
// texture. The kept copy lets the tiles be rebuilt after a lost device
// without reading the file again.
#include <memory>
#include <string>
#include <vector>

class TSprite;
class TTexture;

class tLargeImage {
 public:
  // The blend mode of every tile; set before Load.
  void SetBlend(int mode) { blend_ = mode; }
  // Loads the picture (with its ".mask" companion merged) and builds the
  // sprites on `layer`. False, with a log line, when it does not load.
  bool Load(const std::string& fileName, int layer);
  // (Re)makes the tile sprites from the kept copy; earlier tiles are
  // detached from their parent first.
  bool Build();
  // Adds every tile, in order, under `parent`.
  void AttachTo(TSprite& parent);

  const std::string& FileName() const { return fileName_; }
  int Width() const { return width_; }
  int Height() const { return height_; }
  bool IsTiled() const { return tiled_; }
  // Column by column: the rows of each column top to bottom.
  const std::vector<std::shared_ptr<TSprite>>& Tiles() const { return tiles_; }

 private:
  std::string fileName_;
  std::shared_ptr<TTexture> source_;
  std::shared_ptr<TTexture> texture_;
  int width_ = 0;
  int height_ = 0;
  int layer_ = 0;
  int blend_ = 0;
  bool tiled_ = false;
  std::vector<std::shared_ptr<TSprite>> tiles_;
};
