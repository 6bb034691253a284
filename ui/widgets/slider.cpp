/*
 * Draws a slider: a rail built from up to three textures along its length and a thumb, a child
 * TImage, positioned at the value's share of the free length. The thumb is owned by detachedThumb_
 * until AttachThumb hands it to AddChild; thumb_ keeps pointing at the same object throughout.
 * Init applies the slider's own keys only once: it sets the value silently, loads pictures, places
 * the thumb, attaches it and sets the thickness across the rail. A press on the thumb starts a
 * drag tracked by the window manager, a press elsewhere pages, moves during a drag set the value
 * from the pointer, and release ends the drag and notifies the parent.
 */
#include "ui/widgets/slider.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "app/log.h"
#include "app/settings.h"
#include "gfx/renderer.h"
#include "gfx/texture.h"
#include "gfx/vertex.h"
#include "ui/message.h"
#include "ui/widgets/image.h"
#include "ui/widgets/widget_draw.h"
#include "ui/widgets/widget_numbers.h"
#include "ui/window_manager.h"
#include "ui/window_style.h"

namespace {

// An empty name gives null, which Draw and UpdateThickness skip.
std::shared_ptr<TTexture> Picture(const std::string& name) {
  return name.empty() ? nullptr : TTexture::Get(name, 0);
}

// Draws one rail piece: `across` pixels wide across the rail, `length`
// along it from `offset`. Horizontal rails show the picture transposed, so
// its rows run along the rail.
void DrawRailPiece(TTexture& picture, int across, float offset, float length, int sliderWidth, int sliderHeight,
                   bool horizontal) {
  // No texture data or a non-positive length draws nothing.
  TTextureData* data = picture.Data();
  if (!data || length <= 0) return;
  TWindowPoint o = DrawOrigin();
  // At least 1 so the division below cannot be by zero.
  float sw = static_cast<float>(std::max(1u, data->surfaceWidth));
  float sh = static_cast<float>(std::max(1u, data->surfaceHeight));
  // u1 and v1 are the share of the surface the picture covers, so padding beyond it is not
  // sampled; example: a 100-wide picture on a 128-wide surface gives u1 = 0.78125.
  float u1 = static_cast<float>(data->width) / sw, v1 = static_cast<float>(data->height) / sh;
  // Corners clockwise from the picture's top-left, as (x, y, u, v).
  float x0, y0, x1, y1;
  TVertex v[4];
  float corners[4][4];
  if (horizontal) {
    x0 = static_cast<float>(o.x) + offset;
    x1 = x0 + length;
    // Centred across the slider with integer division; example: height 30, piece 10 wide gives 10.
    y0 = static_cast<float>(o.y + (sliderHeight - across) / 2);
    y1 = y0 + static_cast<float>(across);
    // Picture column u runs down, row v runs right.
    float c[4][4] = {{x0, y0, 0, 0}, {x0, y1, u1, 0}, {x1, y1, u1, v1}, {x1, y0, 0, v1}};
    std::copy(&c[0][0], &c[0][0] + 16, &corners[0][0]);
  } else {
    x0 = static_cast<float>(o.x + (sliderWidth - across) / 2);
    x1 = x0 + static_cast<float>(across);
    y0 = static_cast<float>(o.y) + offset;
    y1 = y0 + length;
    float c[4][4] = {{x0, y0, 0, 0}, {x1, y0, u1, 0}, {x1, y1, u1, v1}, {x0, y1, 0, v1}};
    std::copy(&c[0][0], &c[0][0] + 16, &corners[0][0]);
  }
  for (int i = 0; i < 4; ++i) {
    v[i].x = corners[i][0];
    v[i].y = corners[i][1];
    v[i].z = 0.1f;
    v[i].rhw = 0.5f;
    v[i].diffuse = 0xFFFFFFFFu;
    v[i].specular = 0xFF000000u;
    v[i].u = corners[i][2];
    v[i].v = corners[i][3];
  }
  // The renderer takes a shared pointer; if no shared_ptr owns the picture the lock gives null and
  // nothing is drawn.
  auto self = std::static_pointer_cast<TTexture>(picture.weak_from_this().lock());
  if (!self) return;
  TRenderer& r = TRenderer::Get();
  r.SetTexture(self);
  r.SetBlendMode(kBlendNormal);
  // Four vertices as a fan form the quad.
  r.DrawVertices(kPrimTriangleFan, TVertexSet{1, v, 4});
}

}  // namespace

// thumb_ is set from the owning pointer before ownership moves, so it stays usable after
// AttachThumb.
TSlider::TSlider() : detachedThumb_(std::make_unique<TImage>()), thumb_(detachedThumb_.get()) {
  thumb_->SetName("thumb");
}

TSlider::~TSlider() {
  // Untracks this slider so the manager does not keep it after destruction.
  if (TWindowManager* m = TWindowManager::Get()) m->Untrack(this);
}

std::unique_ptr<TWindow> TSlider::Create() { return std::make_unique<TSlider>(); }

void TSlider::Init(const TWindowStyle& style) {
  TWindow::Init(style);
  // Later Init calls apply only the base geometry above.
  if (initialised_) return;
  initialised_ = true;
  double w = style.GetNumber("w", 0), h = style.GetNumber("h", 0);
  // A numeric "hslider" of 0 or more decides; otherwise the shape does: w 200, h 20 is horizontal,
  // a square is vertical.
  if (style.GetNumber("hslider", -1) >= 0) horizontal_ = style.GetBool("hslider", false);
  else horizontal_ = h < w;
  std::string top = style.GetString("railtop", ""), middle = style.GetString("railmid", "");
  std::string bottom = style.GetString("railbot", ""), normal = style.GetString("sliderimage", "");
  std::string rollover = style.GetString("sliderrollimage", "");
  SetName(style.GetString("name", ""));
  double scale = style.GetNumber("scale", 1);
  // A non-finite scale falls back to 1.
  scale_ = std::isfinite(scale) ? static_cast<float>(scale) : 1.0f;
  crossOffset_ = TruncatedInt(style.GetNumber("yoffset", 0), -100000, 100000, 0);
  // Silent, so the parent gets no message during setup.
  SetValue(static_cast<float>(style.GetNumber("value", 0)), true);
  SetRailImages(Picture(top), Picture(middle), Picture(bottom));
  SetThumbImages(Picture(normal), Picture(rollover));
  // Placed again once the thumb's picture has given it its size.
  PlaceThumb();
  AttachThumb();
  UpdateThickness();
}

void TSlider::AttachThumb() {
  // Only the first call moves the thumb in; afterwards detachedThumb_ is empty and this does
  // nothing.
  if (detachedThumb_) AddChild(std::move(detachedThumb_), true);
}

void TSlider::Notify(int kind) {
  TWindowManager* m = TWindowManager::Get();
  // Without a manager or a parent no message is sent.
  if (m && GetParent()) m->RouteMessage(GetParent(), std::make_unique<TMessage>(kind, GetName()));
}

void TSlider::SetValue(float value, bool silent) {
  if (std::isnan(value)) value = 0;
  value_ = std::clamp(value, 0.0f, 1.0f);
  PlaceThumb();
  if (GetSettingFlag("verbosedebug") && !silent) Log("Slider '%s' value %.3f", GetName().c_str(), value_);
  if (!silent) Notify(kSliderValChanged);
}

void TSlider::PlaceThumb() {
  // Example: width 200, thumb 20 wide, value 0.5 puts the thumb at 90 along the rail and
  // crossOffset_ across it.
  if (horizontal_)
    thumb_->MoveTo(static_cast<int>(value_ * static_cast<float>(Width() - thumb_->Width())), crossOffset_);
  else
    thumb_->MoveTo(crossOffset_, static_cast<int>(value_ * static_cast<float>(Height() - thumb_->Height())));
}

// The thickness is the widest scaled rail piece or the thumb's extent plus |crossOffset_|,
// whichever is larger; example: a 10-wide rail at scale 2 gives 20, a thumb 24 high with offset -3
// gives 27, so 27.
void TSlider::UpdateThickness() {
  int thickness = 0;
  for (const auto& piece : {railTop_, railMid_, railBottom_}) {
    if (!piece) continue;
    float across = scale_ * static_cast<float>(piece->GetWidth());
    if (static_cast<float>(thickness) < across) thickness = TruncatedInt(across, 0, 1 << 20, 0);
  }
  if (thumb_->HasImage())
    thickness = std::max(thickness, std::abs(crossOffset_) + (horizontal_ ? thumb_->Height() : thumb_->Width()));
  thickness_ = thickness;
  // Only the side across the rail changes.
  if (horizontal_) SetSize(Width(), thickness);
  else SetSize(thickness, Height());
}

void TSlider::SetRailImages(std::shared_ptr<TTexture> top, std::shared_ptr<TTexture> middle,
                            std::shared_ptr<TTexture> bottom) {
  railTop_ = std::move(top);
  railMid_ = std::move(middle);
  railBottom_ = std::move(bottom);
  UpdateThickness();
}

void TSlider::SetThumbImages(std::shared_ptr<TTexture> normal, std::shared_ptr<TTexture> rollover) {
  thumbImage_ = std::move(normal);
  thumbRolloverImage_ = std::move(rollover);
  // The thumb starts with the normal picture; ShowRollover swaps in the other.
  thumb_->SetImage(thumbImage_, scale_);
  AttachThumb();
  UpdateThickness();
}

void TSlider::Draw() {
  int length = horizontal_ ? Width() : Height();
  // Piece lengths along the rail use each picture's unscaled height.
  auto along = [](const std::shared_ptr<TTexture>& t) { return t ? static_cast<int>(t->GetHeight()) : 0; };
  float offset = 0;
  const std::shared_ptr<TTexture>* pieces[3] = {&railTop_, &railMid_, &railBottom_};
  for (int i = 0; i < 3; ++i) {
    const std::shared_ptr<TTexture>& piece = *pieces[i];
    float pieceLength =
        static_cast<float>(i == 1 ? length - along(railTop_) - along(railBottom_) : along(piece));
    // A missing piece draws nothing and does not advance the offset.
    if (!piece) continue;
    DrawRailPiece(*piece, static_cast<int>(piece->GetWidth()), offset, pieceLength, Width(), Height(), horizontal_);
    offset += pieceLength;
  }
}

TWindowRect TSlider::ThumbRect() const { return thumb_->GetRect(); }

void TSlider::ShowRollover(bool on) {
  // Without a rollover picture the normal one is kept.
  const std::shared_ptr<TTexture>& want = on && thumbRolloverImage_ ? thumbRolloverImage_ : thumbImage_;
  // Only a different picture is set, so repeated moves do not refit or redraw the thumb.
  if (thumb_->GetImage() != want) thumb_->SetImage(want, scale_);
}

bool TSlider::OnMouseDown(TWindowPoint p) {
  // With no thumb picture the press is not handled.
  if (!thumb_->HasImage()) return false;
  TWindowRect thumb = ThumbRect();
  if (thumb.Contains(p)) {
    dragging_ = true;
    // Held even outside the rail, so a drag past either end and its
    // release still arrive.
    if (TWindowManager* m = TWindowManager::Get()) m->Track(this, true);
    return true;
  }
  // A click left of or above the thumb pages up, otherwise down.
  bool before = horizontal_ ? p.x < thumb.left : p.y < thumb.top;
  if (GetSettingFlag("verbosedebug")) Log("Slider '%s' page %s", GetName().c_str(), before ? "up" : "down");
  Notify(before ? kSliderPageUp : kSliderPageDown);
  return true;
}

bool TSlider::OnMouseMove(TWindowPoint p) {
  TWindowManager* m = TWindowManager::Get();
  // The rollover stays on during a drag even when the pointer is off the thumb.
  ShowRollover(dragging_ || ThumbRect().Contains(p));
  if (GetLocalRect().Contains(p) || dragging_) {
    if (m) m->Track(this, dragging_);
  } else {
    if (m) m->Untrack(this);
    ShowRollover(false);
  }
  if (!dragging_) return false;
  int extent = horizontal_ ? Width() : Height();
  int at = horizontal_ ? p.x : p.y;
  // Not silent, so each move notifies the parent; example: pointer at 100 of 200 gives 0.5.
  SetValue(extent > 0 ? static_cast<float>(at) / static_cast<float>(extent) : 0.0f);
  return true;
}

bool TSlider::OnMouseUp(TWindowPoint p) {
  if (!dragging_) return false;
  dragging_ = false;
  TWindowManager* m = TWindowManager::Get();
  ShowRollover(ThumbRect().Contains(p));
  if (!GetLocalRect().Contains(p)) {
    if (m) m->Untrack(this);
    ShowRollover(false);
  } else if (m) {
    m->Track(this);  // hovering again: no longer held outside the rail
  }
  // Sent on every drag end, wherever the pointer is released.
  Notify(kSliderMouseUp);
  return true;
}

bool TSlider::OnMouseLeave() {
  // During a drag the leave is swallowed so tracking and rollover stay.
  if (dragging_) return true;
  ShowRollover(false);
  if (TWindowManager* m = TWindowManager::Get()) m->Untrack(this);
  return true;
}
