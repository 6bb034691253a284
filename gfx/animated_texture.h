#pragma once
// TAnimatedTexture: a sprite sheet cut into named frames, each drawn at its
// registration point with its own alpha and optional transform. The frame
// drawn is `currentFrame` (−1 draws nothing). The animation script text is
// kept for the sprite layer's script host, which plays it.
#include <memory>
#include <string>

#include "gfx/animation_data.h"
#include "gfx/texture.h"

class TAnimatedTexture : public TTexture {
 public:
  static TAssetClassId ClassId();
  const char* GetClassName() const override { return "TAnimatedTexture"; }
  bool IsKindOf(TAssetClassId id) const override { return id == ClassId() || TTexture::IsKindOf(id); }

  // Loads the description `name` (as given, or with ".xml" or ".anm"
  // appended) and then its sheet; the overrides replace the description's
  // image and mask names when not empty. Empty on failure.
  static std::shared_ptr<TAnimatedTexture> Get(const std::string& name, const std::string& imageOverride = "",
                                               const std::string& maskOverride = "");
  // Registers the loaders for "xml" and "anm" with the asset map.
  static void RegisterLoaders();

  void Draw(const TDrawParams& params) override;
  // The current frame's size (0 when the current frame is out of range).
  unsigned GetWidth() const override;
  unsigned GetHeight() const override;

  int FrameCount() const { return anim_.frameCount; }
  int CurrentFrame() const { return anim_.currentFrame; }
  // Accepted for −1 ≤ n < FrameCount(), otherwise ignored.
  void SetCurrentFrame(int n);
  // Index of the first frame with that name, −1 when none.
  int FindFrame(const std::string& name) const;
  TVec2 FrameRegistration(int n) const;
  TVec2 ImageRegistration() const { return {float(anim_.imageRegX), float(anim_.imageRegY)}; }
  // (−regX, −regY, w − regX, h − regY).
  TRect FrameBounds(int n) const;
  // (x, y, x + w, y + h) in the sheet.
  TRect FrameRect(int n) const;
  const std::string& Script() const { return anim_.script; }
  const std::string& Folder() const { return anim_.folder; }
  const TAnimationData& Animation() const { return anim_; }

 private:
  TAnimatedTexture() = default;
  bool Valid(int n) const { return n >= 0 && n < anim_.frameCount && size_t(n) < anim_.frames.size(); }
  TAnimationData anim_;
};
