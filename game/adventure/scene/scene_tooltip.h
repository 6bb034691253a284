#pragma once
// The pointing tooltip: the name of the actor under the mouse, laid out in a
// 200 × 30 box centred on the cursor's x with its bottom 10 pixels above the
// cursor. The box drawn round it is the laid-out text's bounds widened by
// the tooltip margins, shifted into the scene's text bounds (the text moves
// with it), filled and edged with the tooltip colours.
#include <memory>
#include <string>

#include "gfx/geometry.h"

class TTextSprite;

class tSceneTooltip {
 public:
  static constexpr float kWidth = 200, kHeight = 30;
  static constexpr int kAlignment = 9;  // centred, bottom

  // `text` already carries any outline markup.
  tSceneTooltip(const std::string& text, const std::string& font, int lineHeight, TColor color);
  ~tSceneTooltip();

  // Places the box for the cursor at `cursor` (screen pixels) inside
  // `bounds`, widened by the margins.
  void Place(TVec2 cursor, const TRect& bounds, int marginX, int marginY);
  // The drawn box and the text box's top-left, in screen pixels.
  TRect Box() const { return box_; }
  TVec2 TextPos() const { return textPos_; }
  const std::string& Text() const;
  void Draw(TVec2 origin, TColor fill, TColor edge);

 private:
  std::shared_ptr<TTextSprite> text_;
  TRect box_{};
  TVec2 textPos_;
};
