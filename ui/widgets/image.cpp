/*
 * Shows one texture in a window whose size follows the picture: its scaled width and height,
 * swapped when the picture is turned a quarter turn. Init reads the style, loads the texture
 * (merged with a mask when both names are given), may pick a screen-filling scale, and hands both
 * to SetImage, which stores them and refits the size through FitToImage. The base Init runs after
 * SetImage, so any geometry it applies from the style comes after the picture's size. The setters
 * for alpha, flip and rotation store their value and invalidate the whole screen. Draw passes all
 * stored state to DrawWindowTexture.
 */
#include "ui/widgets/image.h"

#include "gfx/texture.h"
#include "ui/modal_window.h"
#include "ui/widgets/widget_draw.h"
#include "ui/window_manager.h"
#include "ui/window_style.h"

namespace {

// Rounds a non-negative picture side by adding 0.5 and truncating.
int ScaledSide(unsigned side, float scale) { return static_cast<int>(static_cast<float>(side) * scale + 0.5f); }

// Does nothing when no window manager exists.
void InvalidateScreen() {
  if (TWindowManager* m = TWindowManager::Get()) m->Invalidate();
}

}  // namespace

// Starts opaque; Init clears that for "alpha" pictures and SetAlpha recomputes it.
TImage::TImage() { SetLowFlags(kWindowOverlay); AddFlags(kWindowOpaque); }

TImage::~TImage() = default;

std::unique_ptr<TWindow> TImage::Create() { return std::make_unique<TImage>(); }

// A zero picture side gives factor 1 on that axis. Example, screen 800 × 600: a 400 × 300 picture
// gives sy = 2 and returns 2; a 1600 × 1200 picture gives sy = 0.5, so sx = 0.5 is returned.
float TImage::AutoScale(int pictureWidth, int pictureHeight, int screenWidth, int screenHeight) {
  float sx = pictureWidth != 0 ? static_cast<float>(screenWidth) / static_cast<float>(pictureWidth) : 1.0f;
  float sy = pictureHeight != 0 ? static_cast<float>(screenHeight) / static_cast<float>(pictureHeight) : 1.0f;
  return sy > 1.0f ? sy : sx;
}

void TImage::Init(const TWindowStyle& style) {
  std::string image = style.GetString("image", "");
  std::string mask = style.GetString("mask", "");
  float scale = static_cast<float>(style.GetNumber("scale", 1));
  bool alpha = style.GetBool("alpha", false);
  bool mipmap = style.GetBool("mipmap", false);
  int flip = (style.GetBool("hflip", false) ? kImageMirrorX : 0) | (style.GetBool("vflip", false) ? kImageMirrorY : 0);
  rotated_ = style.GetBool("rotate", false);
  flip_ = flip;

  // Values 1 and 2 are combined and passed to the texture loader as they are.
  int textureFlags = mipmap ? 1 : 0;
  if (alpha) {
    ClearFlags(kWindowOpaque);
    textureFlags |= 2;
  }
  std::shared_ptr<TTexture> picture;
  // A mask without an image gives no picture.
  if (!image.empty() && !mask.empty()) picture = TTexture::GetMerged(image, mask, textureFlags);
  else if (!image.empty()) picture = TTexture::Get(image, textureFlags);

  // Autoscale applies only when the scale is exactly 1, so any other "scale" wins over it.
  if (picture && scale == 1.0f && style.GetBool("autoscale", false)) {
    TWindowManager* m = TWindowManager::Get();
    TModalWindow* screen = m ? m->GetScreen() : nullptr;
    // 800 × 600 is used when there is no manager or screen.
    int sw = screen ? screen->Width() : 800, sh = screen ? screen->Height() : 600;
    scale = AutoScale(static_cast<int>(picture->GetWidth()), static_cast<int>(picture->GetHeight()), sw, sh);
  }
  SetImage(std::move(picture), scale);
  TWindow::Init(style);
}

void TImage::FitToImage() {
  if (!image_) return;
  // Rounds to nearest; example: side 101 at scale 0.5 is 50.5 + 0.5, truncated to 51.
  int w = ScaledSide(image_->GetWidth(), scale_), h = ScaledSide(image_->GetHeight(), scale_);
  if (rotated_) std::swap(w, h);
  SetSize(w, h);
}

void TImage::SetImage(std::shared_ptr<TTexture> texture, float scale) {
  image_ = std::move(texture);
  scale_ = scale;
  // A null texture leaves the window's size unchanged.
  FitToImage();
  InvalidateScreen();
}

void TImage::SetImageByName(const std::string& name, float scale) { SetImage(TTexture::Get(name, 0), scale); }

void TImage::SetAlpha(float alpha) {
  alpha_ = alpha;
  // Opaque only at alpha exactly 1 with no picture or a picture without alpha.
  if (alpha != 1.0f || (image_ && image_->HasAlpha())) ClearFlags(kWindowOpaque);
  else AddFlags(kWindowOpaque);
  InvalidateScreen();
}

void TImage::SetFlip(int bits) {
  // The bits are stored unmasked.
  flip_ = bits;
  InvalidateScreen();
}

void TImage::SetRotate(bool rotated) {
  // An unchanged value returns early, so no refit or redraw happens.
  if (rotated == rotated_) return;
  rotated_ = rotated;
  FitToImage();
  InvalidateScreen();
}

void TImage::Draw() {
  if (!image_) return;
  DrawWindowTexture(*image_, 0, 0, scale_, alpha_, flip_, rotated_);
}
