#pragma once
// TSprite: a node of the drawing tree. A sprite draws an optional drawable
// (a texture or an animated texture) with its own draw parameters, and its
// children sorted by layer: children with a negative layer below its own
// image, the others above it. Parameters combine down the tree: the child's
// matrix is applied first, then the parent's; alphas multiply; mirror flags
// XOR; a blend mode of −1 takes the parent's.
//
// Sprites are shared objects (create them with std::make_shared); a parent
// holds its children, a child knows its parent by a raw pointer that the
// parent clears when it lets go.
//
// Each sprite class has one class identifier, the address of a per-class
// static; IsKindOf answers for the class and its bases.
#include <list>
#include <memory>

#include "gfx/draw_params.h"

class TTexture;

using TSpriteClassId = const void*;

class TSprite : public std::enable_shared_from_this<TSprite> {
 public:
  explicit TSprite(int layer = 0);
  TSprite(const TSprite&) = delete;
  TSprite& operator=(const TSprite&) = delete;

  static TSpriteClassId ClassId();
  virtual const char* GetClassName() const { return "TSprite"; }
  virtual bool IsKindOf(TSpriteClassId id) const { return id == ClassId(); }
  virtual ~TSprite();

  // Draws the sprite and, while depth ≠ 0, its children with depth − 1 (−1:
  // the whole subtree; 0: the sprite's own image only). Opens a 2D block of
  // its own when none is open.
  virtual void Draw(const TDrawParams& parentParams, int depth = -1);
  // Erases the first entry holding `child` and clears its parent; false when
  // it is not a child.
  virtual bool RemoveChild(TSprite* child);
  // Integer bounding box of the drawn image (and of the children while
  // depth ≠ 0). Empty bounds are (10000000, 10000000, −10000000, −10000000).
  virtual void GetBounds(TRect& rect, const TDrawParams& parentParams, int depth = -1);
  // True when `point` hits the sprite: inside its bounds (right and bottom
  // exclusive) and, for a threshold ≥ 0, on a texel of its subtree whose
  // drawn alpha reaches the threshold.
  virtual bool HitTest(TVec2 point, const TDrawParams& parentParams, int alphaThreshold, int depth = -1);
  virtual void SetDrawable(std::shared_ptr<TTexture> texture);
  // Stable sort of the children by layer (equal layers keep their order).
  virtual void SortChildren();

  // Moves `child` here from any other parent; adding a child twice keeps
  // one entry.
  void AddChild(const std::shared_ptr<TSprite>& child);
  // The parent's RemoveChild(this); false without a parent.
  bool RemoveFromParent();
  TSprite* GetParent() const { return parent_; }
  const std::list<std::shared_ptr<TSprite>>& Children() const { return children_; }

  int GetLayer() const { return layer_; }
  // Stores a changed layer and asks the parent to sort again.
  void SetLayer(int layer);
  bool IsVisible() const { return visible_; }
  void SetVisible(bool visible) { visible_ = visible; }
  const std::shared_ptr<TTexture>& GetDrawable() const { return drawable_; }

  // The sprite's own parameters.
  TDrawParams& Params() { return params_; }
  const TDrawParams& Params() const { return params_; }
  void SetPosition(float x, float y);
  TVec2 GetPosition() const { return {params_.matrix.m[2][0], params_.matrix.m[2][1]}; }
  // Scale and rotation (radians) make the 2×2 part of the matrix, scale first.
  void SetScale(float sx, float sy);
  void SetRotation(float radians);
  float GetRotation() const { return rotation_; }
  void SetAlpha(float alpha) { params_.alpha = alpha; }
  float GetAlpha() const { return params_.alpha; }
  void SetColor(const TColor& color) { params_.color = color; }
  // Places the source point (x, y) at the position (sets the center flag).
  void SetCenter(float x, float y);
  void ClearCenter() { params_.flags &= ~kDrawCenter; }
  void SetSourceRect(const TRect& rect);
  void ClearSourceRect() { params_.flags &= ~kDrawSourceRect; }
  // kDrawMirrorX | kDrawMirrorY.
  void SetMirror(int mirrorFlags);
  void SetBlendMode(int mode) { params_.blendMode = mode; }

  // This sprite's parameters combined with its parent's.
  TDrawParams Combine(const TDrawParams& parentParams) const;

  // Live sprites in the process (also the setting "current_sprite_count").
  static int LiveCount();

 protected:
  // Draws the drawable with the combined parameters.
  virtual void DrawSelf(const TDrawParams& combined);
  // The drawable's own bounds under the combined parameters; false when
  // there is nothing drawn.
  virtual bool SelfBounds(const TDrawParams& combined, TRect& rect);
  // Draws the children of one side of the sprite's own image.
  void DrawChildren(const TDrawParams& combined, int depth, bool negativeLayers);

  TDrawParams params_;
  std::shared_ptr<TTexture> drawable_;

 private:
  void RebuildMatrix();

  TSprite* parent_ = nullptr;
  bool visible_ = true;
  int layer_;
  float scaleX_ = 1, scaleY_ = 1, rotation_ = 0;
  std::list<std::shared_ptr<TSprite>> children_;
};

// The alpha a pixel hit test compares against: in 16-bit mode (renderer
// option "16bitmode" is "1") a threshold above 240 loses its low 4 bits,
// as 16-bit surfaces keep only four bits of alpha.
int SpriteHitThreshold(int alphaThreshold);
// The bounds of an image of width × height under `params` (source rectangle
// and center flag as the texture draws them), as an integer box.
TRect QuadBounds(const TDrawParams& params, float width, float height);
// Makes `b` the smallest box holding `a` and `b`.
void UniteBounds(TRect& b, const TRect& a);
// (10000000, 10000000, −10000000, −10000000): contains nothing.
constexpr TRect kEmptySpriteBounds{10000000, 10000000, -10000000, -10000000};
