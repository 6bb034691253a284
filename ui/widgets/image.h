#pragma once
// TImage ("Bitmap"): a window showing one picture, scaled, faded, mirrored
// or turned a quarter turn. Its size follows the picture. Buttons use one
// TImage per visual state; sliders use one as their thumb.
#include <memory>
#include <string>

#include "ui/widget_interfaces.h"
#include "ui/window.h"

class TTexture;

// Bits of TImage::SetFlip.
enum : int { kImageMirrorX = 1, kImageMirrorY = 2 };

class TImage : public TWindow, public TImageHolder {
 public:
  TImage();
  ~TImage() override;
  static std::unique_ptr<TWindow> Create();
  const char* GetClassName() const override { return "TImage"; }
  bool IsKindOf(TWindowClassId id) const override { return id == &TImage::Create || TWindow::IsKindOf(id); }

  // Reads "image", "mask", "scale", "alpha", "mipmap", "hflip", "vflip",
  // "rotate" and "autoscale", then the name and geometry.
  void Init(const TWindowStyle& style) override;
  // The picture at the window's origin; nothing without a picture.
  void Draw() override;

  // Stores the picture and scale; with a picture the window takes its
  // scaled size (sides swapped when turned).
  void SetImage(std::shared_ptr<TTexture> texture, float scale);
  const std::shared_ptr<TTexture>& GetImage() const { return image_; }
  float GetScale() const { return scale_; }
  // Opacity; the window counts as opaque only at 1 with a picture without
  // alpha.
  void SetAlpha(float alpha);
  float GetAlpha() const { return alpha_; }
  void SetFlip(int bits);
  int GetFlip() const { return flip_; }
  void SetRotate(bool rotated);
  bool IsRotated() const { return rotated_; }

  // The scale that makes a w × h picture fill the screen: the height's
  // factor when it enlarges, else the width's.
  static float AutoScale(int pictureWidth, int pictureHeight, int screenWidth, int screenHeight);

  // TImageHolder ("_SetBitmap", "ImageLoaded").
  void SetImageByName(const std::string& name, float scale) override;
  bool HasImage() const override { return image_ != nullptr; }

 private:
  void FitToImage();

  std::shared_ptr<TTexture> image_;
  float scale_ = 1.0f;
  float alpha_ = 1.0f;
  int flip_ = 0;
  bool rotated_ = false;
};
