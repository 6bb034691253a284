#pragma once
// TTextSprite: a text box of a fixed size in the sprite tree. The text is
// drawn after the sprite's own image and before its children of layer ≥ 0,
// at the sprite's combined transform: its rotation and scale turn and scale
// the text. The alignment word (kHAlignCenter 1, kHAlignRight 2,
// kVAlignCenter 4, kVAlignBottom 8) aligns the text inside its box and
// picks the box point placed at the sprite's position: (w/2 or w, h/2 or h;
// 0 otherwise).
#include <cstdint>
#include <memory>
#include <string>

#include "gfx/sprite/sprite.h"
#include "gfx/text/text_box.h"

class TTextSprite : public TSprite {
 public:
  TTextSprite(float width, float height, int layer = 0);

  static TSpriteClassId ClassId();
  const char* GetClassName() const override { return "TTextSprite"; }
  bool IsKindOf(TSpriteClassId id) const override { return id == ClassId() || TSprite::IsKindOf(id); }

  void SetText(const std::string& text) { box_.SetText(text); }
  const std::string& GetText() const { return box_.Text(); }
  // Face (a font file's virtual name), line height in pixels, 0xAARRGGBB.
  void SetFont(const std::string& face, int size, uint32_t argb) { box_.SetFont(face, size, argb); }
  void SetLinkColors(uint32_t normal, uint32_t hover) { box_.SetLinkColors(normal, hover); }
  // The box size; the text origin follows the alignment.
  void SetSize(float width, float height);
  void SetAlignment(int flags);
  int GetAlignment() const { return alignment_; }
  // The box point placed at the sprite's position.
  TVec2 TextOrigin() const { return origin_; }
  float Width() const { return width_; }
  float Height() const { return height_; }
  TTextBox& TextBox() { return box_; }

 protected:
  void DrawSelf(const TDrawParams& combined) override;

 private:
  void UpdateOrigin();

  TTextBox box_;
  float width_, height_;
  int alignment_ = 0;
  TVec2 origin_;
};
