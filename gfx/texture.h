#pragma once
// TTexture: an image file decoded into a device surface and drawn as a
// textured, transformed quad. Textures are shared through TAssetManager
// under keys that keep differently prepared variants of a file apart.
#include <cstdint>
#include <memory>
#include <string>

#include "gfx/draw_params.h"
#include "gfx/texture_data.h"
#include "res/asset.h"

namespace platform {
class Surface;
}

class TTexture : public TAsset {
 public:
  static TAssetClassId ClassId();
  const char* GetClassName() const override { return "TTexture"; }
  bool IsKindOf(TAssetClassId id) const override { return id == ClassId() || TAsset::IsKindOf(id); }
  ~TTexture() override;
  void ReleaseResources() override;
  void Restore() override;

  virtual void Draw(const TDrawParams& params);
  void DrawAt(float x, float y, float alpha = 1.0f, float scale = 1.0f, float rotation = 0.0f, int flags = 0);
  // Copies pixels unblended to (x, y) of `destination`, or of the back
  // buffer when null; refused inside a draw or render-target block.
  void CopyPixels(int x, int y, const TRect* sourceRect, TTexture* destination);
  virtual unsigned GetWidth() const;
  virtual unsigned GetHeight() const;

  void GetTextureSize(unsigned& width, unsigned& height) const;
  bool HasAlpha() const { return data_ && (data_->options & kTextureAlpha); }
  bool IsSimple() const { return data_ && (data_->options & kTextureSimple); }
  bool Lock(uint32_t*& pixels, int& pitchPixels);
  void Unlock();

  TTextureData* Data() const { return data_.get(); }
  // The device surface, null when there is none.
  std::shared_ptr<platform::Surface> DeviceSurface() const;

  // `flags`: bit 0 mipmap, bit 1 force alpha, bit 2 force no alpha.
  static std::shared_ptr<TTexture> Get(const std::string& name, int flags = 0);
  // Alpha from the mask file; `flags` bit 0 mipmap.
  static std::shared_ptr<TTexture> GetMerged(const std::string& name, const std::string& maskName, int flags = 0);
  static std::shared_ptr<TTexture> GetSimple(const std::string& name);
  static std::shared_ptr<TTexture> CreateBlank(unsigned width, unsigned height, bool alpha);
  // Registers the loaders for "png", "jpg" and "jp2" with the asset map.
  static void RegisterLoaders();

  // Draws the quad of `params` from the sheet pixels of `source` (no frame
  // logic); shared by textures and animated textures.
  void DrawQuad(const TDrawParams& params);
  // Draws the image (or the source rectangle of `params`) stretched onto
  // the quadrilateral `corners` — where its top-left, top-right,
  // bottom-right and bottom-left corners go, before `params.matrix` — with
  // the colour, alpha and blend mode of `params`. The picture is spread
  // bilinearly over an 8 × 8 grid of cells, so a trapezoid shows no fold
  // along a diagonal. Mirror and center flags do not apply.
  void DrawOnto(const TDrawParams& params, const TVec2 corners[4]);

 protected:
  TTexture();
  std::unique_ptr<TTextureData> data_;
  std::string blankKey_;
};
