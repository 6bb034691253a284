/*
 * Loads, caches and draws textures. Get, GetMerged and GetSimple each build a key from the name
 * and options, return a texture already registered with the asset manager under it, or else create
 * one, set its data options, load it and register it; CreateBlank registers under a key made from
 * the object's address, which the destructor removes. Drawing happens only in the renderer's 2D
 * mode: DrawQuad sends one transformed quad, DrawOnto a warped 8 × 8 grid, both setting the
 * texture and restoring any blend mode they change. The TTextureData in data_ holds the surface
 * and does the loading, copying and locking.
 */
#include "gfx/texture.h"

#include <algorithm>
#include <cstdio>

#include "app/settings.h"
#include "gfx/renderer.h"
#include "platform/raster_surface.h"
#include "res/asset_loader.h"
#include "res/asset_manager.h"

namespace {

// Backslashes become slashes so "ui\btn.png" and "ui/btn.png" share one cache entry.
std::string KeyName(const std::string& name) {
  std::string s = name;
  std::replace(s.begin(), s.end(), '\\', '/');
  return s;
}

// Null when there is no asset manager or the entry is not a T.
template <class T>
std::shared_ptr<T> Cached(const std::string& key) {
  TAssetManager* m = GetAssetManager();
  return m ? AssetCast<T>(m->Find(key)) : nullptr;
}

// Without an asset manager nothing is cached, though the texture is still returned to its caller.
void Register(const std::string& key, const std::shared_ptr<TAsset>& a) {
  if (TAssetManager* m = GetAssetManager()) m->Register(key, a);
}

}  // namespace

// The address of a function-local static is unique to this class and stable for the program's
// life.
TAssetClassId TTexture::ClassId() {
  static const char id = 0;
  return &id;
}

TTexture::TTexture() : data_(std::make_unique<TDxTextureData>()) {}

TTexture::~TTexture() {
  // Only blank textures set this key; their cache entry goes with them.
  if (!blankKey_.empty())
    if (TAssetManager* m = GetAssetManager()) m->Remove(blankKey_);
  data_.reset();
}

void TTexture::ReleaseResources() {
  if (data_) data_->Release();
}

void TTexture::Restore() {
  if (data_) data_->Restore();
}

unsigned TTexture::GetWidth() const { return data_ ? data_->width : 0; }
unsigned TTexture::GetHeight() const { return data_ ? data_->height : 0; }

void TTexture::GetTextureSize(unsigned& w, unsigned& h) const {
  w = data_ ? data_->surfaceWidth : 0;
  h = data_ ? data_->surfaceHeight : 0;
}

bool TTexture::Lock(uint32_t*& pixels, int& pitch) { return data_ && data_->Lock(pixels, pitch); }
void TTexture::Unlock() {
  if (data_) data_->Unlock();
}

std::shared_ptr<platform::Surface> TTexture::DeviceSurface() const {
  auto* dx = dynamic_cast<TDxTextureData*>(data_.get());
  return dx ? dx->Surface() : nullptr;
}

void TTexture::DrawAt(float x, float y, float alpha, float scale, float rotation, int flags) {
  if (!data_ || !TRenderer::Get().In2d()) return;
  Draw(TDrawParams(x, y, alpha, scale, rotation, flags));
}

void TTexture::Draw(const TDrawParams& params) { DrawQuad(params); }

void TTexture::DrawQuad(const TDrawParams& p) {
  TRenderer& r = TRenderer::Get();
  // Simple textures are never drawn here.
  if (!data_ || !r.In2d() || IsSimple()) return;
  // Without a source rectangle the whole image is used, in image pixels rather than the possibly
  // larger surface size.
  TRect src = (p.flags & kDrawSourceRect) ? p.sourceRect : TRect{0, 0, int(data_->width), int(data_->height)};
  float w = float(src.right - src.left), h = float(src.bottom - src.top);
  TVec2 c[4];
  QuadCorners(p, w, h, c);
  // Corners run top-left, top-right, bottom-right, bottom-left, as the UVs below show; mirroring
  // swaps y between opposite corners and x within the top and bottom pairs.
  if (p.flags & kDrawMirrorY) {
    std::swap(c[0].y, c[2].y);
    std::swap(c[1].y, c[3].y);
  }
  if (p.flags & kDrawMirrorX) {
    std::swap(c[0].x, c[1].x);
    std::swap(c[2].x, c[3].x);
  }
  // UVs are relative to the surface, which may be padded: a 100-pixel-wide image on a 128-wide
  // surface ends at u = 100 / 128 = 0.78125. The max with 1 keeps a zero size from dividing by
  // zero.
  float sw = float(std::max(1u, data_->surfaceWidth)), sh = float(std::max(1u, data_->surfaceHeight));
  float u0 = src.left / sw, v0 = src.top / sh, u1 = src.right / sw, v1 = src.bottom / sh;
  float uv[4][2] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
  TColor tint = p.color;
  // The draw's alpha replaces the colour's own alpha.
  tint.a = p.alpha;
  uint32_t diffuse = tint.ToDevice();
  TVertex v[4];
  // The bounds of the transformed quad, used only by the culling below.
  float minX = 1e30f, minY = 1e30f, maxX = -1e30f, maxY = -1e30f;
  for (int i = 0; i < 4; ++i) {
    TVec2 q = p.matrix.Apply(c[i]);
    v[i].x = q.x;
    v[i].y = q.y;
    v[i].z = 0.1f;
    v[i].rhw = 0.5f;
    v[i].diffuse = diffuse;
    v[i].specular = 0xFF000000u;
    v[i].u = uv[i][0];
    v[i].v = uv[i][1];
    minX = std::min(minX, q.x), maxX = std::max(maxX, q.x);
    minY = std::min(minY, q.y), maxY = std::max(maxY, q.y);
  }
  // With the setting on, a quad whose bounds lie wholly outside a non-empty clip rectangle is
  // skipped before any renderer state changes.
  if (GetSettingFlag("softwaretextureculling")) {
    TRect clip = r.GetClipRect();
    if (!clip.IsEmpty() &&
        (maxX < clip.left || minX > clip.right || maxY < clip.top || minY > clip.bottom))
      return;
  }
  // The renderer is handed a shared pointer; when no shared pointer owns this texture the lock is
  // empty and nothing is drawn.
  auto self = std::static_pointer_cast<TTexture>(weak_from_this().lock());
  if (!self) return;
  r.SetTexture(self);
  // −1 means drawing with whatever blend mode the renderer already has.
  if (p.blendMode == -1) {
    r.DrawVertices(kPrimTriangleFan, TVertexSet{1, v, 4});
    return;
  }
  // A mode given with the draw applies to this quad only; later draws that
  // keep the current mode get the one that was set before.
  int previous = r.GetBlendMode();
  r.SetBlendMode(p.blendMode);
  r.DrawVertices(kPrimTriangleFan, TVertexSet{1, v, 4});
  r.SetBlendMode(previous);
}

void TTexture::DrawOnto(const TDrawParams& p, const TVec2 corners[4]) {
  TRenderer& r = TRenderer::Get();
  if (!data_ || !r.In2d() || IsSimple()) return;
  TRect src = (p.flags & kDrawSourceRect) ? p.sourceRect : TRect{0, 0, int(data_->width), int(data_->height)};
  float sw = float(std::max(1u, data_->surfaceWidth)), sh = float(std::max(1u, data_->surfaceHeight));
  float u0 = src.left / sw, v0 = src.top / sh, u1 = src.right / sw, v1 = src.bottom / sh;
  TColor tint = p.color;
  tint.a = p.alpha;
  uint32_t diffuse = tint.ToDevice();
  // 8 × 8 cells need 9 × 9 grid points and 8 · 8 · 6 = 384 vertices.
  constexpr int kCells = 8;
  constexpr int kSide = kCells + 1;
  // The grid points: bilinear between the corners, then transformed.
  TVertex grid[kSide * kSide];
  for (int j = 0; j < kSide; ++j)
    for (int i = 0; i < kSide; ++i) {
      // s runs across and t down; each point lies between the matching points of the top edge
      // (corners 0 to 1) and the bottom edge (corners 3 to 2), while the UVs stay linear in s and
      // t.
      float s = float(i) / kCells, t = float(j) / kCells;
      TVec2 top{corners[0].x + (corners[1].x - corners[0].x) * s, corners[0].y + (corners[1].y - corners[0].y) * s};
      TVec2 bottom{corners[3].x + (corners[2].x - corners[3].x) * s, corners[3].y + (corners[2].y - corners[3].y) * s};
      TVec2 q = p.matrix.Apply({top.x + (bottom.x - top.x) * t, top.y + (bottom.y - top.y) * t});
      TVertex& v = grid[j * kSide + i];
      v.x = q.x;
      v.y = q.y;
      v.z = 0.1f;
      v.rhw = 0.5f;
      v.diffuse = diffuse;
      v.specular = 0xFF000000u;
      v.u = u0 + (u1 - u0) * s;
      v.v = v0 + (v1 - v0) * t;
    }
  TVertex tris[kCells * kCells * 6];
  int n = 0;
  for (int j = 0; j < kCells; ++j)
    for (int i = 0; i < kCells; ++i) {
      const TVertex& a = grid[j * kSide + i];
      const TVertex& b = grid[j * kSide + i + 1];
      const TVertex& c = grid[(j + 1) * kSide + i + 1];
      const TVertex& d = grid[(j + 1) * kSide + i];
      // Each cell becomes the triangles a-b-c and a-c-d.
      for (const TVertex* v : {&a, &b, &c, &a, &c, &d}) tris[n++] = *v;
    }
  auto self = std::static_pointer_cast<TTexture>(weak_from_this().lock());
  if (!self) return;
  r.SetTexture(self);
  // The previous mode is always read but restored only when this draw changed it.
  int previous = r.GetBlendMode();
  if (p.blendMode != -1) r.SetBlendMode(p.blendMode);
  r.DrawVertices(kPrimTriangleList, TVertexSet{1, tris, n});
  if (p.blendMode != -1) r.SetBlendMode(previous);
}

void TTexture::CopyPixels(int x, int y, const TRect* sourceRect, TTexture* destination) {
  TRenderer& r = TRenderer::Get();
  if (!data_ || r.InDraw() || r.InRenderTarget()) return;
  TRect s = sourceRect ? *sourceRect : TRect{0, 0, int(data_->width), int(data_->height)};
  // The rectangle is clamped to the image, not the surface, so surface padding is never copied.
  s.left = std::clamp(s.left, 0, int(data_->width));
  s.right = std::clamp(s.right, 0, int(data_->width));
  s.top = std::clamp(s.top, 0, int(data_->height));
  s.bottom = std::clamp(s.bottom, 0, int(data_->height));
  // A null destination makes the data copy to the back buffer.
  data_->Copy(x, y, s, destination ? destination->data_.get() : nullptr);
}

std::shared_ptr<TTexture> TTexture::Get(const std::string& name, int flags) {
  std::string key = KeyName(name);
  // Options that change how the pixels are prepared get their own key suffix: "ui\btn.png" with
  // flags 3 becomes "ui/btn.png:a:m:tex".
  if (flags & 2) key += ":a";
  if (flags & 1) key += ":m";
  key += ":tex";
  if (auto t = Cached<TTexture>(key)) return t;
  std::shared_ptr<TTexture> t(new TTexture());
  uint8_t& o = t->data_->options;
  if (flags & 1) o |= kTextureMipmap;
  // Forcing alpha also clears automatic alpha, so the image's own alpha channel no longer decides;
  // forcing no alpha clears both.
  if (flags & 2) o = uint8_t((o | kTextureAlpha) & ~kTextureAutoAlpha);
  if (flags & 4) o = uint8_t(o & ~(kTextureAlpha | kTextureAutoAlpha));
  // On failure nothing is registered and the caller gets null.
  if (!t->data_->Load(name, "")) return nullptr;
  Register(key, t);
  return t;
}

std::shared_ptr<TTexture> TTexture::GetMerged(const std::string& name, const std::string& maskName, int flags) {
  // Both names are part of the key, so one image with different masks gives separate textures.
  std::string key = KeyName(name) + ":" + KeyName(maskName);
  if (flags & 1) key += ":m";
  key += ":tex";
  if (auto t = Cached<TTexture>(key)) return t;
  std::shared_ptr<TTexture> t(new TTexture());
  uint8_t& o = t->data_->options;
  // A merged texture always has alpha, taken from the mask rather than detected.
  o = uint8_t((o | kTextureAlpha) & ~kTextureAutoAlpha);
  if (flags & 1) o |= kTextureMipmap;
  if (!t->data_->Load(name, maskName)) return nullptr;
  Register(key, t);
  return t;
}

std::shared_ptr<TTexture> TTexture::GetSimple(const std::string& name) {
  std::string key = KeyName(name) + ":s:tex";
  if (auto t = Cached<TTexture>(key)) return t;
  std::shared_ptr<TTexture> t(new TTexture());
  t->data_->options |= kTextureSimple;
  if (!t->data_->Load(name, "")) return nullptr;
  Register(key, t);
  return t;
}

std::shared_ptr<TTexture> TTexture::CreateBlank(unsigned width, unsigned height, bool alpha) {
  std::shared_ptr<TTexture> t(new TTexture());
  // Options are set before the size check; a zero or oversized side returns null without creating
  // a surface.
  t->data_->options = uint8_t(kTextureBlank | (alpha ? kTextureAlpha : 0));
  if (width == 0 || height == 0 || width > kMaxTextureSide || height > kMaxTextureSide) return nullptr;
  if (!t->data_->Create(width, height, true)) return nullptr;
  char key[64];
  // The key comes from the object's address, unique while it lives; the destructor removes it
  // again.
  std::snprintf(key, sizeof key, "%lx:tex:r", static_cast<unsigned long>(reinterpret_cast<uintptr_t>(t.get())));
  t->blankKey_ = key;
  Register(key, t);
  return t;
}

void TTexture::RegisterLoaders() {
  TAssetLoader loader;
  loader.classId = TTexture::ClassId();
  // The key is the one TTexture::Get gives the name with its query, so the
  // options in the query ("?simple", "?alpha") keep their own entries.
  loader.cacheKey = [](const std::string& file, const std::string& query) { return KeyName(file + query) + ":tex"; };
  // The query stays in the name; TTextureData::Load reads the options from it.
  loader.load = [](const std::string& fileWithQuery) -> std::shared_ptr<TAsset> {
    return TTexture::Get(fileWithQuery, 0);
  };
  RegisterAssetLoader("png jpg jp2", loader);
}
