#pragma once
// The choice window: what the conversation actor says while the scene is in
// conversation mode, laid out in a text box the size of the scene's say box
// at that box's left and top. The choices are the text's links: the link
// under the pointer is highlighted, and a click chooses the link under it.
#include <memory>
#include <string>

#include "gfx/geometry.h"

class TTextSprite;
struct TSaySpec;

class tChoiceWindow {
 public:
  tChoiceWindow(const TSaySpec& spec, const std::string& text);
  ~tChoiceWindow();

  // Highlights the link under the screen point (none when off every link).
  void Hover(TVec2 screen);
  // The id of the link under the screen point, "" when none.
  std::string LinkAt(TVec2 screen) const;
  const std::string& HoverLink() const;
  const std::string& Text() const;
  TRect Box() const { return box_; }
  void Draw(TVec2 origin);

 private:
  TVec2 Local(TVec2 screen) const { return {screen.x - float(box_.left), screen.y - float(box_.top)}; }

  std::shared_ptr<TTextSprite> text_;
  TRect box_;
};
