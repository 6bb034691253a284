/*
 * Shows marked-up text in a window through a TTextBox that exists only after Init succeeds; every
 * method does nothing without it. Init reads font, label and layout keys, runs the base Init for
 * the geometry, and then creates the box at the window's size. TextPlacement combines padding,
 * scroll (firstLine_, set by SetScroll), a subclass's BlockOffset and the rotation about its
 * origin; Draw uses it to position the box, and LinkAt reverses it to find the link under a point.
 * A press on a link remembers it, and a release on the same link presses the TPressable of that
 * name in the window's modal layer.
 */
#include "ui/widgets/text.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "app/log.h"
#include "app/platform.h"
#include "app/settings.h"
#include "gfx/renderer.h"
#include "gfx/text/screen/renderer_text_target.h"
#include "gfx/text/text_box.h"
#include "res/strings/string_table.h"
#include "script/lua_handles.h"
#include "ui/layout_coords.h"
#include "ui/modal_window.h"
#include "ui/pressable.h"
#include "ui/widgets/widget_draw.h"
#include "ui/widgets/widget_numbers.h"
#include "ui/window_manager.h"
#include "ui/window_script.h"
#include "ui/window_style.h"

namespace {

// Links without a colour of their own: light blue, yellow under the mouse.
constexpr uint32_t kLinkColor = 0xFF8CC8FF;
constexpr uint32_t kLinkHoverColor = 0xFFFFD75A;

void InvalidateScreen() {
  if (TWindowManager* m = TWindowManager::Get()) m->Invalidate();
}

uint8_t Channel(float v) {
  if (!(v > 0)) return 0;
  if (v >= 1) return 255;
  return static_cast<uint8_t>(v * 255.0f + 0.5f);
}

}  // namespace

// Example: (0, 1, 0, 1) packs to 0xFF00FF00, the same as argb_'s default.
uint32_t ArgbFromChannels(float r, float g, float b, float a) {
  return uint32_t{Channel(a)} << 24 | uint32_t{Channel(r)} << 16 | uint32_t{Channel(g)} << 8 | Channel(b);
}

TText::TText() : face_("__DEFAULT") {}

TText::~TText() = default;

std::unique_ptr<TWindow> TText::Create() { return std::make_unique<TText>(); }

std::string TText::TranslateLabel(const std::string& label) {
  TWindowManager* m = TWindowManager::Get();
  TWindowScript* script = m ? m->Script() : nullptr;
  // Labels pass through unchanged until the script's strings are loaded.
  if (label.empty() || !script || !script->StringsLoaded()) return label;
  if (label[0] == '#') return label.substr(1);
  // Labels made only of digits and dots, such as "100" or "3.5", are kept; "-1" is looked up.
  if (label.find_first_not_of("0123456789.") == std::string::npos) return label;
  TPlatform* p = TPlatform::Get();
  TStringTable* table = p ? p->GetStringTable() : nullptr;
  if (!table) return label;
  return table->LookupWithParams(label, "", "", "", "", "");
}

void TText::Init(const TWindowStyle& style) {
  std::string face = "__DEFAULT";
  int size = 16;
  std::array<float, 4> colour{0, 1, 0, 1};
  if (std::unique_ptr<TLuaTable> font = style.GetTable("font")) {
    // The font table is read by position: face at 1, size at 2, colour at 3.
    face = font->GetString(1.0, face);
    size = TruncatedInt(font->GetNumber(2.0, size), 0, 400, size);
    colour = font->GetFloat4(3.0, colour);
  }
  // A size of 0 becomes 12.
  if (size == 0) size = 12;
  std::string name = style.GetString("name", "");
  std::string label = TranslateLabel(style.GetString("label", ""));
  int defFlags = TruncatedInt(style.GetNumber("defflags", 0), 0, 0xFFFF, 0);
  // "flags" defaults to "defflags".
  int flags = TruncatedInt(style.GetNumber("flags", defFlags), 0, 0xFFFF, defFlags);
  int padding = TruncatedInt(style.GetNumber("padding", 0), -10000, 10000, 0);
  double rotation = style.GetNumber("rotation", 0);
  int originX = TruncatedInt(style.GetNumber("rotationOriginX", 0), -200000, 200000, 0);
  int originY = TruncatedInt(style.GetNumber("rotationOriginY", 0), -200000, 200000, 0);
  int rotationAlign = TruncatedInt(style.GetNumber("rotationAlign", 0), -1, 0xFFFF, 0);

  // Runs before the size check because the window's size comes from the base Init.
  TWindow::Init(style);

  // A zero side leaves box_ null, so the window draws and does nothing.
  if (Width() == 0 || Height() == 0) {
    Log("ERROR: Attempting to create text window of size(0,0): named '%s', label '%s'", name.c_str(), label.c_str());
    return;
  }
  padding_ = padding;
  face_ = face;
  size_ = size;
  argb_ = ArgbFromChannels(colour[0], colour[1], colour[2], colour[3]);
  box_ = std::make_unique<TTextBox>();
  box_->SetSize(static_cast<float>(Width()), static_cast<float>(Height()));
  alignment_ = flags;
  box_->SetAlignment(flags);
  box_->SetFont(face_, size_, argb_);
  box_->SetLinkColors(kLinkColor, kLinkHoverColor);
  SetText(label);

  // Only a finite, non-zero rotation is applied.
  if (std::isfinite(rotation) && rotation != 0) {
    // The origin is placed like a window of size 0 inside this one.
    int ox = ResolveAxis(originX, 0, Width(), {}, HorizontalAlign(rotationAlign)).pos;
    int oy = ResolveAxis(originY, 0, Height(), {}, VerticalAlign(rotationAlign)).pos;
    SetRotation(static_cast<float>(rotation), static_cast<float>(ox), static_cast<float>(oy));
  }
}

void TText::SetText(const std::string& text) {
  // Unchanged text returns early, so no redraw is requested.
  if (!box_ || text == box_->Text()) return;
  // Every change is drawn, also the first text of an empty window.
  InvalidateScreen();
  box_->SetText(text);
}

std::string TText::GetText() const { return box_ ? box_->Text() : std::string(); }

void TText::SetTextColor(float r, float g, float b, float a) {
  argb_ = ArgbFromChannels(r, g, b, a);
  if (box_) box_->SetFont(face_, size_, argb_);
  InvalidateScreen();
}

void TText::SetRotation(float degrees, float originX, float originY) {
  // A non-finite angle becomes 0.
  rotation_ = std::isfinite(degrees) ? degrees : 0.0f;
  originX_ = originX;
  originY_ = originY;
  InvalidateScreen();
}

void TText::TextPlacement(float& x, float& y) const {
  x = 0;
  y = static_cast<float>(padding_);
  // Scrolled: the lines above the first visible one move out at the top.
  if (box_ && firstLine_ > 0) {
    const TTextLayout& layout = box_->Lines();
    float whole = std::floor(firstLine_), part = firstLine_ - whole;
    size_t n = static_cast<size_t>(whole);
    float offset = 0;
    // Stops at the end of the layout when firstLine_ runs past it.
    for (size_t i = 0; i < n && i < layout.lines.size(); ++i) offset += layout.lines[i].height + padding_;
    if (n < layout.lines.size()) offset += part * (layout.lines[n].height + padding_);
    y -= offset;
  }
  float dx, dy;
  BlockOffset(dx, dy);
  x += dx;
  y += dy;
  if (rotation_ != 0) {
    // The box turns about the origin: its top-left corner goes round it.
    float a = rotation_ * std::numbers::pi_v<float> / 180.0f, c = std::cos(a), s = std::sin(a);
    float dx = x - originX_, dy = y - originY_;
    x = originX_ + dx * c - dy * s;
    y = originY_ + dx * s + dy * c;
  }
}

bool TText::TextBlockBounds(float& left, float& top, float& width, float& height) const {
  if (!box_) return false;
  const TTextLayout& layout = box_->Lines();
  if (layout.lines.empty()) return false;
  // Horizontal extent comes from the lines' own positions; height comes from the box's text
  // extent.
  float minX = layout.lines.front().x, maxX = minX;
  for (const TTextLine& line : layout.lines) {
    minX = std::min(minX, line.x);
    maxX = std::max(maxX, line.x + line.width);
  }
  float w = 0, h = 0;
  box_->GetTextExtent(w, h);
  // The box puts the block down by its vertical alignment, in whole pixels.
  float free = static_cast<float>(Height()) - h;
  // Bottom wins when both alignment bits are set; example: height 100, text 40, centred gives
  // round(30) = 30.
  float down = (alignment_ & kVAlignBottom) ? std::round(free) : (alignment_ & kVAlignCenter) ? std::round(free / 2) : 0;
  left = minX;
  top = static_cast<float>(padding_) + down;
  width = maxX - minX;
  height = h;
  return true;
}

void TText::Draw() {
  if (!box_) return;
  float x, y;
  TextPlacement(x, y);
  TWindowPoint origin = DrawOrigin();
  TTextDrawParams params;
  // The placement is relative to the window, so the draw origin is added.
  params.x = static_cast<float>(origin.x) + x;
  params.y = static_cast<float>(origin.y) + y;
  params.rotation = rotation_;
  TRendererTextTarget target(TRenderer::Get());
  box_->Draw(target, params);
  target.Flush();
}

void TText::SetScroll(float fraction, float) {
  if (!box_) return;
  const TTextLayout& layout = box_->Lines();
  // Leading lines to skip so that the last one is visible.
  float sum = 0;
  size_t fit = 0;
  // Counts from the last line back how many fit in the window; example: ten lines of 20 with
  // padding 4 in height 100 fit four (96), the fifth reaches 120, so six are skipped.
  for (size_t i = layout.lines.size(); i-- > 0;) {
    sum += layout.lines[i].height + padding_;
    if (sum > static_cast<float>(Height())) break;
    ++fit;
  }
  size_t skip = layout.lines.size() - fit;
  float f = std::isfinite(fraction) ? fraction : 0.0f;
  // With nothing to skip the fraction has no effect; otherwise fraction 1 gives skip + 0.5, 6.5 in
  // the example.
  firstLine_ = skip == 0 ? 0.0f : (0.5f + static_cast<float>(skip)) * f;
  InvalidateScreen();
}

std::string TText::LinkAt(TWindowPoint p) {
  if (!box_) return std::string();
  float x, y;
  TextPlacement(x, y);
  // The point is taken relative to the placed top-left, then turned by the negative angle, undoing
  // TextPlacement's rotation.
  float px = static_cast<float>(p.x) - x, py = static_cast<float>(p.y) - y;
  if (rotation_ != 0) {
    // Back into the box's own axes.
    float a = -rotation_ * std::numbers::pi_v<float> / 180.0f, c = std::cos(a), s = std::sin(a);
    float rx = px * c - py * s, ry = px * s + py * c;
    px = rx;
    py = ry;
  }
  return box_->GetLinkAt(px, py);
}

bool TText::OnMouseDown(TWindowPoint p) {
  // A press on a link is consumed; elsewhere it is not handled.
  pressedLink_ = LinkAt(p);
  return !pressedLink_.empty();
}

bool TText::OnMouseMove(TWindowPoint p) {
  if (!box_) return false;
  std::string link = LinkAt(p);
  // The same link as before returns early, so hovering within one link does not redraw.
  if (link == box_->HoverLink()) return false;
  box_->SetHoverLink(link);
  InvalidateScreen();
  if (TWindowManager* m = TWindowManager::Get()) m->Track(this);
  return true;
}

bool TText::OnMouseUp(TWindowPoint p) {
  if (pressedLink_.empty()) return false;
  // Releasing elsewhere drops the press but still reports it handled.
  if (LinkAt(p) == pressedLink_) {
    TModalWindow* layer = GetModal();
    TWindow* target = layer ? layer->FindChild(pressedLink_, -1) : nullptr;
    if (!target) {
      Log("ERROR: Command window %s not found", pressedLink_.c_str());
    } else if (auto* button = dynamic_cast<TPressable*>(target)) {
      // Cleared before pressing, so pressedLink_ is already empty whatever the press does.
      pressedLink_.clear();
      if (GetSettingFlag("verbosedebug")) Log("Link followed: '%s'", target->GetName().c_str());
      button->DoPress();
      return true;
    } else {
      Log("ERROR: Command window %s not a derived class of TButton", pressedLink_.c_str());
    }
  }
  pressedLink_.clear();
  return true;
}

bool TText::OnMouseLeave() {
  // Removes the hover highlight; the redraw and untrack happen even without a box.
  if (box_) box_->SetHoverLink(std::string());
  InvalidateScreen();
  if (TWindowManager* m = TWindowManager::Get()) m->Untrack(this);
  return true;
}
