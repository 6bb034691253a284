/*
 * Turns glyph coverage images into line-list vertices drawn by a TRenderer. BlendCoverage walks
 * each mask row and emits spans through Span. Span appends two vertices per span and calls Flush
 * whenever the batch reaches kBatchVertices. Flush hands the batch to DrawVertices, and the
 * destructor flushes whatever is left. Texture and blend state are set once, on the first
 * BlendCoverage call.
 */
#include "gfx/text/screen/renderer_text_target.h"

#include "gfx/renderer.h"
#include "gfx/text/glyph_rasterizer.h"

TRendererTextTarget::TRendererTextTarget(TRenderer& renderer) : renderer_(renderer) {
  // Span flushes as soon as the size reaches kBatchVertices, so this capacity is never exceeded
  // and push_back never reallocates.
  batch_.reserve(kBatchVertices);
}

TRendererTextTarget::~TRendererTextTarget() { Flush(); }

void TRendererTextTarget::Span(int x0, int x1, int y, uint32_t argb) {
  TVertex a, b;
  a.x = static_cast<float>(x0);
  b.x = static_cast<float>(x1);  // the device leaves a line's last pixel out
  a.y = b.y = static_cast<float>(y);
  a.diffuse = b.diffuse = argb;
  batch_.push_back(a);
  batch_.push_back(b);
  // Two vertices are added per span and the limit is even, so a flush never splits a span's pair.
  if (batch_.size() >= static_cast<size_t>(kBatchVertices)) Flush();
}

void TRendererTextTarget::BlendCoverage(int x, int y, const TCoverageImage& mask, uint32_t argb) {
  if (!prepared_) {
    // Untextured spans blended over what is drawn.
    renderer_.SetTexture(nullptr);
    renderer_.SetBlendMode(kBlendNormal);
    prepared_ = true;
  }
  const uint32_t alpha = argb >> 24, rgb = argb & 0xFFFFFF;
  for (int row = 0; row < mask.height; ++row) {
    const int py = y + mask.top + row;
    int col = 0;
    while (col < mask.width) {
      // Coverage in quarters, rounded.
      int quarters = (mask.At(col, row) * 4 + 127) / 255;
      if (quarters == 0) {
        ++col;
        continue;
      }
      int end = col + 1;
      if (quarters == 4) {
        while (end < mask.width && (mask.At(end, row) * 4 + 127) / 255 == 4) ++end;
        Span(x + mask.left + col, x + mask.left + end, py, argb);
      } else {
        // A partial pixel becomes a one-pixel span; for example, alpha 255 with 2 quarters gives
        // 127.
        Span(x + mask.left + col, x + mask.left + end, py, (alpha * quarters / 4) << 24 | rgb);
      }
      col = end;
    }
  }
}

void TRendererTextTarget::Flush() {
  // Skips the draw call when nothing was batched since the last flush.
  if (batch_.empty()) return;
  TVertexSet set;
  set.kind = 1;
  set.vertices = batch_.data();
  set.count = static_cast<int>(batch_.size());
  renderer_.DrawVertices(kPrimLineList, set);
  batch_.clear();
}
