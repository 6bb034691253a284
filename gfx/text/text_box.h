#pragma once
// TTextBox: a marked-up text laid out inside a width and drawn from vector
// fonts. Owned by text windows, text sprites and speech bubbles. Layout runs
// only after the text, the font or the geometry changed; drawing reuses the
// lines and the cached glyph images.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gfx/text/text_layout.h"

class TTextTarget;
struct TCoverageImage;

struct TTextDrawParams {
  float x = 0, y = 0;   // where the box's top-left goes on the target
  float rotation = 0;   // degrees, clockwise on screen, about (x, y)
  float scale = 1;      // of the whole text
  float alpha = 1;      // multiplies every colour's alpha
};

class TTextBox {
 public:
  // Slant of italic glyphs: x moves right by this much per pixel above the
  // baseline.
  static constexpr float kItalicSlant = 0.2f;

  TTextBox();

  void SetText(const std::string& text);
  const std::string& Text() const { return text_; }
  // The bottom of the font stack: face (a font file's virtual name), size
  // in pixels of line height, colour 0xAARRGGBB.
  void SetFont(const std::string& face, int size, uint32_t argb);
  // Colours of links without their own colour, and of the hovered link.
  void SetLinkColors(uint32_t normal, uint32_t hover);
  // Box size in pixels; a width of 0 lays out without wrapping.
  void SetSize(float width, float height);
  // kHAlign* | kVAlign* bits.
  void SetAlignment(int flags);
  // The hovered link's id; empty for none.
  void SetHoverLink(const std::string& id);
  const std::string& HoverLink() const { return hoverLink_; }

  // Lays out again when something changed since the last layout.
  void Layout();
  const TTextLayout& Lines();
  // Width and height of the laid-out text in pixels.
  void GetTextExtent(float& width, float& height);
  // The link id at (x, y) in the box's own pixels, or "".
  std::string GetLinkAt(float x, float y);

  // Draws the text. The glyph images and their places are kept from the
  // previous draw while nothing changed but a whole-pixel move.
  void Draw(TTextTarget& target, const TTextDrawParams& params);

  // Set from the setting "textspriterender" when the box is made: the
  // vertical alignment offset is added after scaling instead of before.
  bool OffsetAfterScale() const { return offsetAfterScale_; }

  // How many layouts ran (for tests and benchmarks).
  size_t LayoutCount() const { return layoutCount_; }

 private:
  // One coverage image to blend: where, what and in which colour.
  struct TDrawItem {
    int x, y;
    std::shared_ptr<const TCoverageImage> image;
    uint32_t argb;
  };
  void BuildDrawList(const TTextDrawParams& params);
  // How far down the box the laid-out text starts (vertical alignment in
  // the box height), in whole pixels.
  float VerticalOffset() const;

  const bool offsetAfterScale_;
  std::string text_;
  TTextLayoutParams params_;
  float height_ = 0;
  int valign_ = kVAlignTop;
  std::string hoverLink_;
  bool dirty_ = true;
  size_t layoutCount_ = 0;
  TTextLayout layout_;
  std::vector<TDrawItem> drawList_;
  bool drawListValid_ = false;
  TTextDrawParams drawListParams_;
};
