/*
 * Builds the conversation choice window's text sprite from the say settings. Pointer positions are
 * turned into coordinates local to the box and handed to the sprite's text box for link lookup and
 * hover highlighting. Draw puts the sprite at the box's left and top, plus the sprite's own text
 * origin, relative to the given window origin.
 */
#include "game/adventure/scene/choice_window.h"

#include <algorithm>

#include "game/adventure/scene/actor_speech.h"
#include "game/adventure/scene/scene_fade.h"
#include "gfx/sprite/text_sprite.h"

namespace {

constexpr uint32_t kHoverColor = 0xFFFFD24Au;

}  // namespace

tChoiceWindow::tChoiceWindow(const TSaySpec& spec, const std::string& text) : box_(spec.box) {
  // The width is taken in 64 bits and clamped to 0..4096, so a box whose right lies left of its
  // left edge gives an empty sprite.
  float w = float(std::clamp<int64_t>(int64_t(box_.right) - box_.left, 0, 4096));
  float h = float(std::clamp<int64_t>(int64_t(box_.bottom) - box_.top, 0, 4096));
  text_ = std::make_shared<TTextSprite>(w, h);
  int size = spec.lineHeight > 0 ? std::min(spec.lineHeight, 400) : 20;
  text_->SetFont(spec.font, size, SafeColor(spec.color).ToDevice());
  text_->SetAlignment(spec.flags);
  // Choices show in the text's colour and light up warm under the pointer.
  text_->SetLinkColors(SafeColor(spec.color).ToDevice(), kHoverColor);
  text_->SetText(text);
}

tChoiceWindow::~tChoiceWindow() = default;

std::string tChoiceWindow::LinkAt(TVec2 screen) const {
  TVec2 p = Local(screen);
  return text_->TextBox().GetLinkAt(p.x, p.y);
}

void tChoiceWindow::Hover(TVec2 screen) { text_->TextBox().SetHoverLink(LinkAt(screen)); }

const std::string& tChoiceWindow::HoverLink() const { return text_->TextBox().HoverLink(); }

const std::string& tChoiceWindow::Text() const { return text_->GetText(); }

void tChoiceWindow::Draw(TVec2 origin) {
  TVec2 o = text_->TextOrigin();
  text_->Draw(TDrawParams(origin.x + float(box_.left) + o.x, origin.y + float(box_.top) + o.y, 1.0f));
}
