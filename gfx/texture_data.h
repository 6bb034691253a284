#pragma once
// TTextureData: a texture's device side (TDxTextureData on the software
// device): the file and mask it came from, its option bits, the image and
// surface sizes, the padding and the surface itself.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gfx/geometry.h"

namespace platform {
class Surface;
}

enum TTextureOptions : uint8_t {
  kTextureRenderTarget = 0x01,
  kTextureAlpha = 0x02,
  kTextureAutoAlpha = 0x04,
  kTextureMipmap = 0x08,
  kTextureSimple = 0x10,
  kTextureSlow = 0x20,
  kTextureBlank = 0x80,
};

// The largest canvas side a drawable texture may have.
constexpr unsigned kMaxTextureSide = 1024;

class TTextureData {
 public:
  virtual ~TTextureData() = default;
  virtual void Release() = 0;
  virtual bool Restore() = 0;
  // Writes `rows` rows of 32-bit pixels (`pitchPixels` apart) into the
  // surface from its top-left corner.
  virtual bool Upload(int pitchPixels, int rows, const uint32_t* pixels) = 0;
  virtual bool Create(unsigned width, unsigned height, bool clear) = 0;
  // Copies unblended to (x, y) of `destination`'s surface, or of the back
  // buffer when null.
  virtual bool Copy(int x, int y, const TRect& sourceRect, TTextureData* destination) = 0;
  virtual void Clear() = 0;
  virtual bool Lock(uint32_t*& pixels, int& pitchPixels) = 0;
  virtual void Unlock() = 0;

  // Decodes the file (and mask) into a new surface; see texture_data.cpp.
  bool Load(const std::string& fileName, const std::string& maskFileName);

  std::string fileName;
  std::string maskFileName;
  unsigned width = 0, height = 0;
  unsigned surfaceWidth = 0, surfaceHeight = 0;
  int padX = 0, padY = 0;
  uint8_t options = kTextureAutoAlpha;
  int mipLevels = 0;
  bool createdByUtility = false;
};

class TDxTextureData : public TTextureData {
 public:
  ~TDxTextureData() override;
  void Release() override;
  bool Restore() override;
  bool Upload(int pitchPixels, int rows, const uint32_t* pixels) override;
  bool Create(unsigned width, unsigned height, bool clear) override;
  bool Copy(int x, int y, const TRect& sourceRect, TTextureData* destination) override;
  void Clear() override;
  bool Lock(uint32_t*& pixels, int& pitchPixels) override;
  void Unlock() override;

  const std::shared_ptr<platform::Surface>& Surface() const { return surface_; }

 private:
  std::shared_ptr<platform::Surface> surface_;
  std::vector<uint32_t> shadow_;
  bool shadowLocked_ = false;
};

// Publishes the device's surface byte counts as the settings
// "texture_ram_allocated" and "max_texture_ram_allocated".
void PublishTextureMemory();
