/*
 * Draws each live particle of a pool as a textured quad made of two triangles. Draw reads the
 * pool's member columns, turns position, up direction and scale into four corners, and packs
 * colour times alpha into one ARGB word. It writes the vertices into arrays shared by every
 * renderer; the constructor and destructor reference-count them, and GrowSharedArrays sizes them.
 * The quads go to the renderer singleton either as indexed quads (4 vertices plus 6 shared
 * indices) or, when brokenIndexed_ is set, as a plain list of 6 vertices each. SetTexture fixes
 * the frame size and optional frame sheet that Draw reads.
 */
#include "gfx/particles/particle_renderer.h"

#include <algorithm>
#include <cmath>

#include "app/settings.h"
#include "gfx/animated_texture.h"
#include "gfx/particles/particle_collection.h"
#include "gfx/renderer.h"
#include "gfx/texture.h"
#include "gfx/texture_data.h"

namespace {

// Shared by every renderer; freed when the last renderer goes.
int gRendererCount = 0;
// Sized for the largest capacity drawn so far and never shrunk. Draw writes into them in place, so
// they exist only while a renderer does.
std::vector<TVertex>* gVertices = nullptr;
std::vector<uint16_t>* gIndices = nullptr;

// Corner offsets and texture corners of a quad, in the order of the
// indexed vertices and of the plain 6-vertex list.
const float kQuadCorners[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
// Triangles (0,1,2) and (1,3,2), the same pattern the index array uses, so both drawing modes give
// the same winding.
const int kListOrder[6] = {0, 1, 2, 1, 3, 2};

// 0..1 to 0..255, NaN as 0.
inline uint32_t Channel(float v) {
  // Written as !(v > 0) so that NaN, which fails every comparison, maps to 0 along with negatives.
  // Example: 0.5 gives 127.5 + 0.5, truncated to 128.
  if (!(v > 0)) return 0;
  if (v >= 1) return 255;
  return uint32_t(v * 255.0f + 0.5f);
}

// Grows, and never shrinks, the vertex array to quads × 4 or quads × 6, and in indexed mode the
// index array to one 6-index block per quad.
void GrowSharedArrays(int quads, bool list) {
  int perQuad = list ? 6 : 4;
  size_t want = size_t(quads) * size_t(perQuad);
  if (gVertices->size() < want) {
    size_t old = gVertices->size();
    gVertices->resize(want);
    for (size_t i = old; i < want; ++i) {
      TVertex& v = (*gVertices)[i];
      // Only new vertices get these constants. Draw later sets position, colour and texture
      // coordinates but leaves z, rhw and specular as set here.
      v.z = 0.1f;
      v.rhw = 0.5f;
      v.diffuse = 0xFFFFFFFFu;
      v.specular = 0xFF000000u;
    }
  }
  if (!list) {
    // Indices are capped at kQuadsPerCall quads, 65,536 vertices, so the highest index, 65,535,
    // still fits 16 bits. Each draw call of a larger pool reuses this one block.
    size_t indexQuads = size_t(std::min(quads, T2dParticleRenderer::kQuadsPerCall));
    size_t old = gIndices->size() / 6;
    if (old < indexQuads) {
      gIndices->resize(indexQuads * 6);
      for (size_t q = old; q < indexQuads; ++q) {
        // Quad q uses vertices 4q..4q+3. Example: q = 2 gives 8,9,10, 9,11,10.
        uint16_t b = uint16_t(q * 4);
        uint16_t* i = gIndices->data() + q * 6;
        i[0] = b, i[1] = uint16_t(b + 1), i[2] = uint16_t(b + 2);
        i[3] = uint16_t(b + 1), i[4] = uint16_t(b + 3), i[5] = uint16_t(b + 2);
      }
    }
  }
}

}  // namespace

T2dParticleRenderer::T2dParticleRenderer() {
  // The first renderer allocates the shared arrays, and the destructor frees them when the count
  // returns to zero.
  if (gRendererCount++ == 0) {
    gVertices = new std::vector<TVertex>();
    gIndices = new std::vector<uint16_t>();
  }
  brokenIndexed_ = GetSettingFlag("brokenindexedverts");
}

T2dParticleRenderer::~T2dParticleRenderer() {
  if (--gRendererCount == 0) {
    delete gVertices;
    delete gIndices;
    gVertices = nullptr;
    gIndices = nullptr;
  }
}

// Dereferences the shared pointers, so at least one renderer must be alive.
const std::vector<TVertex>& T2dParticleRenderer::SharedVertices() { return *gVertices; }
const std::vector<uint16_t>& T2dParticleRenderer::SharedIndices() { return *gIndices; }

const char* T2dParticleRenderer::GetInitText() const {
  // The allocation order gives the record offsets in the enum: position 0–1, up 2–3, scale 4,
  // colour 5–8, frame 9, 10 floats in all.
  return "pPosition = Allocate(2);\npUp = Allocate(2);\npScale = Allocate(1);\npColor = Allocate(4);\npFrame = "
         "Allocate(1);\n";
}

void T2dParticleRenderer::SetOption(const std::string& name, const float* values, int count) {
  if (name == "blendmode" && count >= 1) {
    float v = values[0];
    // The range test keeps the float-to-int conversion defined; NaN fails both comparisons and
    // becomes 0.
    blendMode_ = v > -1e9f && v < 1e9f ? int(v) : 0;
  }
}

void T2dParticleRenderer::SetTexture(std::shared_ptr<TTexture> texture) {
  texture_ = std::move(texture);
  animated_ = nullptr;
  frameSize_ = {1, 1};
  if (!texture_) return;
  // Prefers the decoded image size over the texture's own width and height.
  if (TTextureData* data = texture_->Data()) frameSize_ = {float(data->width), float(data->height)};
  else frameSize_ = {float(texture_->GetWidth()), float(texture_->GetHeight())};
  if (texture_->IsKindOf(TAnimatedTexture::ClassId()) && GetSettingFlag("animatedparticles")) {
    auto* sheet = static_cast<TAnimatedTexture*>(texture_.get());
    // animated_ borrows texture_'s object and stays valid because texture_ holds it.
    if (sheet->FrameCount() > 0) animated_ = sheet;
  }
}

void T2dParticleRenderer::Draw(TVec2 origin, float alpha, const TParticleCollection& pool, int capacity) {
  lastQuads_ = 0;
  // Also rejects pools whose records are too short for the 10 member floats.
  if (pool.LiveCount() <= 0 || capacity <= 0 || pool.Stride() < kMemberFloats) return;
  bool list = brokenIndexed_;
  int perQuad = list ? 6 : 4;
  // Growing to capacity makes room for every quad the loop can write, since it stops at capacity.
  GrowSharedArrays(capacity, list);

  TRenderer& r = TRenderer::Get();
  r.SetTexture(texture_);
  r.SetBlendMode(blendMode_);

  // Texture corners of the whole image (the surface may be larger).
  float u1 = 1, v1 = 1, sheetW = 1, sheetH = 1;
  if (texture_) {
    unsigned sw = 0, sh = 0;
    texture_->GetTextureSize(sw, sh);
    if (sw && sh) {
      sheetW = float(sw), sheetH = float(sh);
      // Texture coordinates cover only the image inside a larger surface. Example: 100×50 in
      // 128×64 gives u1 = v1 = 0.78125.
      u1 = frameSize_.x / sheetW;
      v1 = frameSize_.y / sheetH;
    }
  }
  int frames = animated_ ? animated_->FrameCount() : 0;

  TVertex* out = gVertices->data();
  int quads = 0;
  float cx0 = origin.x - 0.5f, cy0 = origin.y - 0.5f;
  // The pool's columns of the renderer's members.
  const float *px = pool.Column(kPosition), *py = pool.Column(kPosition + 1);
  const float *upx = pool.Column(kUp), *upy = pool.Column(kUp + 1);
  const float* scale = pool.Column(kScale);
  const float *red = pool.Column(kColor), *green = pool.Column(kColor + 1), *blue = pool.Column(kColor + 2);
  const float* opacity = pool.Column(kColor + 3);
  const float* frame = pool.Column(kFrame);
  // Particles with non-finite corners are skipped without using a slot, so quads can end below the
  // live count.
  for (int i = pool.FirstLive(); i != TParticleCollection::kEnd && quads < capacity; i = pool.NextLive(i)) {
    float cx = cx0 + px[i], cy = cy0 + py[i];
    float ux = upx[i], uy = upy[i];
    float fw = frameSize_.x, fh = frameSize_.y;
    float tu0 = 0, tv0 = 0, tu1 = u1, tv1 = v1;
    if (frames) {
      float fv = frame[i];
      // Out-of-range or NaN frame values fall back to frame 0.
      int f = fv >= 0 && fv < float(frames) ? int(fv) : 0;
      TRect rect = animated_->FrameRect(f);
      fw = float(rect.Width()), fh = float(rect.Height());
      tu0 = float(rect.left) / sheetW, tv0 = float(rect.top) / sheetH;
      tu1 = float(rect.right) / sheetW, tv1 = float(rect.bottom) / sheetH;
    }
    float w = fw * scale[i], h = fh * scale[i];
    float xs[4], ys[4];
    bool finite = true;
    for (int c = 0; c < 4; ++c) {
      float ox = kQuadCorners[c][0] - 0.5f, oy = kQuadCorners[c][1] - 0.5f;
      // The offsets ox and oy are ±0.5, and the quad turns with the up vector. For upright (0,
      // −1), x = cx + w·ox and y = cy + h·oy, so corner 0 is top-left.
      xs[c] = cx - uy * w * ox - ux * h * oy;
      ys[c] = cy - uy * h * oy + ux * w * ox;
      finite = finite && std::isfinite(xs[c]) && std::isfinite(ys[c]);
    }
    if (!finite) continue;
    uint32_t diffuse =
        Channel(opacity[i] * alpha) << 24 | Channel(red[i]) << 16 | Channel(green[i]) << 8 | Channel(blue[i]);
    float us[2] = {tu0, tu1}, vs[2] = {tv0, tv1};
    TVertex* v = out + size_t(quads) * size_t(perQuad);
    for (int k = 0; k < perQuad; ++k) {
      int c = list ? kListOrder[k] : k;
      v[k].x = xs[c];
      v[k].y = ys[c];
      v[k].diffuse = diffuse;
      // The corner's 0/1 offsets pick the low or high texture coordinate.
      v[k].u = us[int(kQuadCorners[c][0])];
      v[k].v = vs[int(kQuadCorners[c][1])];
    }
    ++quads;
  }
  lastQuads_ = quads;
  if (!quads) return;
  if (list) {
    r.DrawVertices(kPrimTriangleList, TVertexSet{1, out, quads * 6});
    return;
  }
  // Each call draws at most kQuadsPerCall quads. Its vertices start at quad first, and it reuses
  // the same 0-based index block.
  for (int first = 0; first < quads; first += kQuadsPerCall) {
    int n = std::min(kQuadsPerCall, quads - first);
    r.DrawIndexedVertices(kPrimTriangleList, TVertexSet{1, out + size_t(first) * 4, n * 4}, gIndices->data(), n * 6);
  }
}
