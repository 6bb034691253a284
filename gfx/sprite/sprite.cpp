/*
 * Keeps a tree of sprites. Parents own their children through shared pointers kept sorted by
 * layer, and each child points back through a raw parent pointer that is cleared when it leaves.
 * Draw combines parameters downward, drawing negative-layer children before the sprite and the
 * rest after it. Bounds unite the transformed quad with the children's bounds. Pixel hit tests
 * render the subtree into the shared small texture and read one texel's alpha. A live count is
 * published as a setting, and the last sprite releases that texture.
 */
#include "gfx/sprite/sprite.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "app/settings.h"
#include "gfx/renderer.h"
#include "gfx/sprite/hit_test_target.h"
#include "gfx/texture.h"

namespace {

int gLiveSprites = 0;

void PublishSpriteCount() { SetSetting("current_sprite_count", std::to_string(gLiveSprites)); }

// Float to int for bounds, saturating so that hostile transforms stay defined.
int32_t FloorToInt(float v) {
  // The negated test also sends NaN to the low limit. For example, 2.5 floors to 2, and 3e9 clamps
  // to 1000000000.
  if (!(v > -1e9f)) return -1000000000;
  if (v > 1e9f) return 1000000000;
  return int32_t(std::floor(v));
}
int32_t CeilToInt(float v) {
  // Here NaN goes to the high limit instead.
  if (!(v < 1e9f)) return 1000000000;
  if (v < -1e9f) return -1000000000;
  return int32_t(std::ceil(v));
}

}  // namespace

TSpriteClassId TSprite::ClassId() {
  static const char id = 0;
  return &id;
}

int TSprite::LiveCount() { return gLiveSprites; }

TSprite::TSprite(int layer) : layer_(layer) {
  ++gLiveSprites;
  PublishSpriteCount();
}

TSprite::~TSprite() {
  // Children may outlive this sprite through other owners, so their back pointers are cleared
  // first.
  for (const auto& child : children_) child->parent_ = nullptr;
  children_.clear();
  drawable_.reset();
  --gLiveSprites;
  PublishSpriteCount();
  if (gLiveSprites == 0) ReleaseSpriteHitTestTarget();
}

// The sprite's matrix is multiplied by its parent's, and alphas multiply (0.5 under 0.5 gives
// 0.25). Mirror bits toggle, so mirroring twice cancels. Other flags stay the sprite's own, and
// blendMode −1 inherits the parent's.
TDrawParams TSprite::Combine(const TDrawParams& parent) const {
  TDrawParams p = params_;
  p.matrix = params_.matrix * parent.matrix;
  p.alpha = params_.alpha * parent.alpha;
  p.flags = params_.flags ^ (parent.flags & (kDrawMirrorX | kDrawMirrorY));
  if (params_.blendMode == -1) p.blendMode = parent.blendMode;
  return p;
}

void TSprite::AddChild(const std::shared_ptr<TSprite>& child) {
  // A copy: `child` may be a reference into the old parent's list.
  std::shared_ptr<TSprite> keep = child;
  // Re-adding to the same parent does nothing, so the child's place among equal layers is kept.
  if (!keep || keep->parent_ == this) return;
  // A sprite cannot hold itself or one of its ancestors: the tree would
  // become a cycle that is drawn forever and never freed.
  for (TSprite* s = this; s; s = s->parent_)
    if (s == keep.get()) return;
  if (keep->parent_) keep->parent_->RemoveChild(keep.get());
  children_.push_back(keep);
  // The stable sort leaves a new child last among its layer, so it draws after its older siblings
  // of that layer.
  SortChildren();
  keep->parent_ = this;
}

bool TSprite::RemoveChild(TSprite* child) {
  auto it = std::find_if(children_.begin(), children_.end(),
                         [child](const std::shared_ptr<TSprite>& c) { return c.get() == child; });
  if (it == children_.end()) return false;
  // Keep the child alive until it is off the list, then let it go.
  std::shared_ptr<TSprite> keep = std::move(*it);
  children_.erase(it);
  keep->parent_ = nullptr;
  return true;
}

bool TSprite::RemoveFromParent() { return parent_ ? parent_->RemoveChild(this) : false; }

void TSprite::SortChildren() {
  // std::list::sort is a stable merge sort.
  children_.sort([](const std::shared_ptr<TSprite>& a, const std::shared_ptr<TSprite>& b) {
    return a->layer_ < b->layer_;
  });
}

// A changed layer re-sorts the parent's list; among equal layers the earlier order is kept.
void TSprite::SetLayer(int layer) {
  if (layer == layer_) return;
  layer_ = layer;
  if (parent_) parent_->SortChildren();
}

void TSprite::SetDrawable(std::shared_ptr<TTexture> texture) { drawable_ = std::move(texture); }

// Translation sits in the third row, which RebuildMatrix never writes, so position survives scale
// and rotation changes.
void TSprite::SetPosition(float x, float y) {
  params_.matrix.m[2][0] = x;
  params_.matrix.m[2][1] = y;
}

void TSprite::SetScale(float sx, float sy) {
  scaleX_ = sx;
  scaleY_ = sy;
  RebuildMatrix();
}

void TSprite::SetRotation(float radians) {
  rotation_ = radians;
  RebuildMatrix();
}

// Only the 2 × 2 part is rebuilt. For example, scale (2, 1) at π/2 gives rows (0, 2) and (−1, 0).
void TSprite::RebuildMatrix() {
  float c = std::cos(rotation_), s = std::sin(rotation_);
  params_.matrix.m[0][0] = scaleX_ * c;
  params_.matrix.m[0][1] = scaleX_ * s;
  params_.matrix.m[1][0] = -scaleY_ * s;
  params_.matrix.m[1][1] = scaleY_ * c;
}

void TSprite::SetCenter(float x, float y) {
  params_.center = {x, y};
  params_.flags |= kDrawCenter;
}

void TSprite::SetSourceRect(const TRect& rect) {
  params_.sourceRect = rect;
  params_.flags |= kDrawSourceRect;
}

// Only the two mirror bits are replaced; other flag bits are kept.
void TSprite::SetMirror(int mirrorFlags) {
  params_.flags = (params_.flags & ~(kDrawMirrorX | kDrawMirrorY)) | (mirrorFlags & (kDrawMirrorX | kDrawMirrorY));
}

// 2D mode is opened only when it is not already on, and only what was opened here is closed, so a
// whole tree shares one bracket. Depth −1 means unlimited and 0 means no children.
void TSprite::Draw(const TDrawParams& parentParams, int depth) {
  if (!visible_) return;
  TRenderer& r = TRenderer::Get();
  bool opened = false;
  if (!r.In2d()) {
    if (!r.Begin2d()) return;
    opened = true;
  }
  TDrawParams p = Combine(parentParams);
  if (depth != 0) DrawChildren(p, depth, true);
  DrawSelf(p);
  if (depth != 0) DrawChildren(p, depth, false);
  if (opened) r.End2d();
}

void TSprite::DrawChildren(const TDrawParams& combined, int depth, bool negativeLayers) {
  // Layer 0 counts as non-negative, so it draws after the parent.
  for (const auto& child : children_)
    if ((child->layer_ < 0) == negativeLayers) child->Draw(combined, depth - 1);
}

void TSprite::DrawSelf(const TDrawParams& combined) {
  if (drawable_) drawable_->Draw(combined);
}

bool TSprite::SelfBounds(const TDrawParams& combined, TRect& rect) {
  if (!drawable_) return false;
  rect = QuadBounds(combined, float(drawable_->GetWidth()), float(drawable_->GetHeight()));
  return true;
}

void TSprite::GetBounds(TRect& rect, const TDrawParams& parentParams, int depth) {
  TDrawParams p = Combine(parentParams);
  rect = kEmptySpriteBounds;
  TRect own;
  if (SelfBounds(p, own)) rect = own;
  if (depth == 0) return;
  for (const auto& child : children_) {
    TRect b;
    child->GetBounds(b, p, depth - 1);
    UniteBounds(rect, b);
  }
}

bool TSprite::HitTest(TVec2 point, const TDrawParams& parentParams, int alphaThreshold, int depth) {
  if (!visible_) return false;
  // A sprite without a drawable is hit only when the "hittestchildren" setting is on.
  if (!drawable_ && !GetSettingFlag("hittestchildren")) return false;
  TRect b;
  GetBounds(b, parentParams, depth);
  if (!(point.x >= float(b.left) && point.x < float(b.right) && point.y >= float(b.top) && point.y < float(b.bottom)))
    return false;
  // A negative threshold skips the pixel test, so the bounds alone decide.
  if (alphaThreshold < 0) return true;

  TRenderer& r = TRenderer::Get();
  alphaThreshold = SpriteHitThreshold(alphaThreshold);
  std::shared_ptr<TTexture> target = SpriteHitTestTarget();
  if (!target) return false;
  // Keeps the sprite alive while its subtree is drawn into the target.
  std::shared_ptr<TSprite> self = weak_from_this().lock();
  // If the target cannot be bound, the answer is false.
  if (!r.BeginRenderTarget(target, 4)) return false;
  if (r.Begin2d()) {
    // Moving the parent's translation moves the whole combined transform:
    // the pixel under the point lands on texel (1, 1).
    TDrawParams moved = parentParams;
    // For example, point (10.7, 5.2) shifts by (−9, −4), so pixel (10, 5) lands on texel (1, 1).
    moved.matrix.m[2][0] += 1.0f - std::floor(point.x);
    moved.matrix.m[2][1] += 1.0f - std::floor(point.y);
    Draw(moved, depth);
    r.End2d();
  }
  r.EndRenderTarget();
  uint32_t* pixels = nullptr;
  int pitch = 0;
  if (!target->Lock(pixels, pitch)) return false;
  // Row 1, column 1, with pitch counted in 32-bit pixels; alpha is the top byte.
  int alpha = int(pixels[pitch + 1] >> 24);
  target->Unlock();
  return alpha >= alphaThreshold;
}

// For example, in 16-bit mode 250 and 255 both become 240; thresholds of 240 or less pass
// unchanged.
int SpriteHitThreshold(int alphaThreshold) {
  if (alphaThreshold > 240 && TRenderer::Get().GetOption("16bitmode") == "1") return alphaThreshold & ~15;
  return alphaThreshold;
}

// A source rect replaces the texture's size. Each corner is transformed and the extremes are
// rounded outward, so x from 1.2 to 3.5 gives left 1 and right 4.
TRect QuadBounds(const TDrawParams& p, float width, float height) {
  float w = width, h = height;
  if (p.flags & kDrawSourceRect) {
    w = float(p.sourceRect.right - p.sourceRect.left);
    h = float(p.sourceRect.bottom - p.sourceRect.top);
  }
  TVec2 corners[4];
  QuadCorners(p, w, h, corners);
  float minX = 0, minY = 0, maxX = 0, maxY = 0;
  for (int i = 0; i < 4; ++i) {
    TVec2 q = p.matrix.Apply(corners[i]);
    if (i == 0 || q.x < minX) minX = q.x;
    if (i == 0 || q.x > maxX) maxX = q.x;
    if (i == 0 || q.y < minY) minY = q.y;
    if (i == 0 || q.y > maxY) maxY = q.y;
  }
  return {FloorToInt(minX), FloorToInt(minY), CeilToInt(maxX), CeilToInt(maxY)};
}

// For example, (0, 0, 4, 4) united with (2, −1, 6, 3) gives (0, −1, 6, 4).
void UniteBounds(TRect& b, const TRect& a) {
  b.left = std::min(b.left, a.left);
  b.top = std::min(b.top, a.top);
  b.right = std::max(b.right, a.right);
  b.bottom = std::max(b.bottom, a.bottom);
}
