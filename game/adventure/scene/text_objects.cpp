/*
 * Implements the three layout text windows on top of the plain text window. zvText reads its clip
 * and block-placement settings before the base Init runs. At draw time it shifts the laid-out
 * block and can widen its clip to the whole layer. OutlineText builds an outline markup prefix and
 * a rotation angle from the style. It keeps that prefix on every text it sets, hides it from
 * reads, and applies the rotation again after each change. RegisterTextObjectCreators makes all
 * three available to layout scripts by class name.
 */
#include "game/adventure/scene/text_objects.h"

#include <algorithm>
#include <cmath>

#include "game/adventure/debug_trace.h"
#include "game/adventure/scene/actor_speech.h"
#include "gfx/text/text_layout.h"
#include "script/lua_handles.h"
#include "ui/modal_window.h"
#include "ui/window_renderer.h"
#include "ui/window_script.h"
#include "ui/window_style.h"

namespace {

constexpr float kPiF = 3.14159265358979f;

}  // namespace

// ---- zvText ----

void zvText::Init(const TWindowStyle& style) {
  clipped_ = style.GetBool("clipped", false);
  double flags = style.GetNumber("box_flags", 0);
  // A non-finite value reads 0. Otherwise the magnitude wraps into 0..65535 and any fraction is
  // dropped, so -5 reads 5, 65537 reads 1 and 3.7 reads 3.
  boxFlags_ = std::isfinite(flags) ? static_cast<int>(std::fmod(std::fabs(flags), 65536.0)) : 0;
  TText::Init(style);
}

void zvText::BlockOffset(float& dx, float& dy) const {
  dx = dy = 0;
  float left, top, w, h;
  // With no flags, or no laid-out block, the offset stays zero and the text stays where the base
  // layout put it.
  if (boxFlags_ == 0 || !TextBlockBounds(left, top, w, h)) return;
  float freeW = static_cast<float>(Width()) - w, freeH = static_cast<float>(Height()) - h;
  // The bits are tested in order, so right (2) overrides centre (1) and bottom (8) overrides
  // middle (4). Example: a 100-wide window with a 40-wide block at left 5 centres with dx =
  // round(60 / 2) - 5 = 25.
  if (boxFlags_ & 1) dx = std::round(freeW / 2) - left;
  if (boxFlags_ & 2) dx = std::round(freeW) - left;
  if (boxFlags_ & 4) dy = std::round(freeH / 2) - top;
  if (boxFlags_ & 8) dy = std::round(freeH) - top;
}

void zvText::Draw() {
  // The window tree clips every window to its rectangle; an unclipped text
  // may draw anywhere on its layer.
  TWindowRenderer* r = GetWindowRenderer();
  TModalWindow* layer = GetModal();
  if (clipped_ || !r || !layer) {
    TText::Draw();
    return;
  }
  // The previous clip rectangle is put back after drawing, so whatever draws next keeps the clip
  // it had.
  TWindowRect saved = r->GetClipRect();
  r->SetClipRect(layer->GetScreenRect());
  TText::Draw();
  r->SetClipRect(saved);
}

// ---- OutlineText ----

void OutlineText::Init(const TWindowStyle& style) {
  if (std::unique_ptr<TLuaTable> font = style.GetTable("font")) {
    double size = font->GetNumber("outline_size", 0);
    // The outline size is clamped to 0..100 and truncated. NaN, infinity or any size below 1 gives
    // no outline and no prefix.
    int s = std::isfinite(size) ? static_cast<int>(std::clamp(size, 0.0, 100.0)) : 0;
    if (s > 0) {
      // The outline is opaque black unless the font has outline_color. That colour is read by
      // r/g/b/a keys when it has "r", otherwise as a four-element array. Missing channels read 0
      // and a missing alpha reads 1.
      TColor c{0, 0, 0, 1};
      if (std::unique_ptr<TLuaTable> colour = font->GetTable("outline_color")) {
        if (colour->Has("r")) {
          c = {float(colour->GetNumber("r", 0)), float(colour->GetNumber("g", 0)), float(colour->GetNumber("b", 0)),
               float(colour->GetNumber("a", 1))};
        } else {
          c = {float(colour->GetNumber(1.0, 0)), float(colour->GetNumber(2.0, 0)), float(colour->GetNumber(3.0, 0)),
               float(colour->GetNumber(4.0, 1))};
        }
      }
      prefix_ = OutlinePrefix(c, s);
    }
  }
  double angle = style.GetNumber("textangle", 0);
  // The angle is wrapped into [-pi, pi] by remainder, so 7 radians becomes about 0.717. A
  // non-finite value reads 0.
  angle_ = std::isfinite(angle) ? static_cast<float>(std::remainder(angle, 2.0 * M_PI)) : 0.0f;
  TText::Init(style);
  // The rotation needs the laid-out block, so it is applied only after the base Init has laid out
  // the text.
  ApplyAngle();
}

void OutlineText::SetText(const std::string& text) {
  // Text that already starts with the prefix is not prefixed a second time. With no outline the
  // text passes through unchanged.
  if (prefix_.empty() || text.rfind(prefix_, 0) == 0)
    TText::SetText(text);
  else
    TText::SetText(prefix_ + text);
  ApplyAngle();
}

std::string OutlineText::GetText() const {
  std::string text = TText::GetText();
  // Only a leading prefix is removed, so callers read back the text as they gave it.
  if (!prefix_.empty() && text.rfind(prefix_, 0) == 0) text.erase(0, prefix_.size());
  return text;
}

void OutlineText::ApplyAngle() {
  // A zero angle, or no text box yet, leaves the rotation as it is.
  if (angle_ == 0 || !Box()) return;
  float left, top, w, h;
  if (!TextBlockBounds(left, top, w, h)) return;
  // Radians become degrees, and the pivot is the block's centre. For example, a block at left 10
  // that is 40 wide turns about x = 30.
  SetRotation(angle_ * 180.0f / kPiF, left + w / 2, top + h / 2);
}

// ---- zvTextX ----

void zvTextX::SetScroll(float x, float y) { DebugTrace("zvTextX::SetScroll(%f, %f)\n", x, y); }

void RegisterTextObjectCreators(TWindowScript& script) {
  script.RegisterCreator("zvText", &zvText::Create);
  script.RegisterCreator("OutlineText", &OutlineText::Create);
  script.RegisterCreator("zvTextX", &zvTextX::Create);
}
