#pragma once
// TRendererTextTarget: draws text through the renderer. Each glyph's
// coverage becomes horizontal spans drawn as a line list (primitive 2) in
// the text colour: fully covered runs of a row as one span, partly covered
// pixels with the colour's alpha scaled by their covered quarters (1 to 3
// of 4). Vertices are batched 256 at a time; call Flush at the end of each
// text draw (the destructor flushes too). Use inside Begin2d/End2d.
#include <cstdint>
#include <vector>

#include "gfx/text/text_target.h"
#include "gfx/vertex.h"

class TRenderer;

class TRendererTextTarget : public TTextTarget {
 public:
  static constexpr int kBatchVertices = 256;

  explicit TRendererTextTarget(TRenderer& renderer);
  ~TRendererTextTarget() override;
  TRendererTextTarget(const TRendererTextTarget&) = delete;
  TRendererTextTarget& operator=(const TRendererTextTarget&) = delete;

  void BlendCoverage(int x, int y, const TCoverageImage& mask, uint32_t argb) override;
  void Flush();

 private:
  void Span(int x0, int x1, int y, uint32_t argb);

  TRenderer& renderer_;
  std::vector<TVertex> batch_;
  bool prepared_ = false;
};
