#pragma once
// The layout coordinate encoding of description tables, per axis.
//   position 0..40000: pixels; 40000 < p < 106667: offset from the parent's
//   centre (kCenter = 80000); p >= 106667: from the far edge (kMax = 160000);
//   p < 0 without an alignment: from the far edge.
//   size 0..80000: pixels; -80000..-1: that size, extending before the
//   position; > 80000: fill to the far edge less (kMax - size).
// A coordinate is only set while it is still 0 on the window, so the first
// Init wins; values that depend on the parent wait for a parent size.
constexpr int kLayoutCenter = 80000;
constexpr int kLayoutMax = 160000;

// How an "align" value moves the position along one axis.
enum class TAxisAlign { kNone, kStart, kCenter, kEnd };

struct TAxisLayout {
  int pos = 0;
  int size = 0;
};

// `current` is the window's position and size on the axis, `parentSize` the
// parent's extent, `align` the axis's part of "align": it moves plain and
// far-edge positions back by half the size or the whole size (centred ones
// keep theirs).
TAxisLayout ResolveAxis(int encodedPos, int encodedSize, int parentSize, TAxisLayout current, TAxisAlign align);

// The horizontal and vertical parts of an "align" value (-1: none).
TAxisAlign HorizontalAlign(int align);
TAxisAlign VerticalAlign(int align);

// A position alone, for moving a window of a known size ("SetPosition").
int ResolvePosition(int encodedPos, int size, int parentSize);
