/*
 * Turns a layout script's coded position and size along one axis into pixels against the parent's
 * extent. Positions from 40000 to 106667 (exclusive) are offsets from the parent's centre, and
 * those from 106667 up are offsets from its far edge. Negative positions without alignment count
 * back from the far edge. Sizes above 80000 fill the parent up to a margin, and negative sizes
 * extend before the position.
 */
#include "ui/layout_coords.h"

#include <limits>

namespace {

bool IsCentred(int p) { return p > 40000 && p < 106667; }
bool IsFarEdge(int p) { return p >= 106667; }

}  // namespace

TAxisAlign HorizontalAlign(int align) {
  if (align < 0) return TAxisAlign::kNone;
  if (align & 1) return TAxisAlign::kCenter;
  if (align & 2) return TAxisAlign::kEnd;
  return TAxisAlign::kStart;
}

TAxisAlign VerticalAlign(int align) {
  if (align < 0) return TAxisAlign::kNone;
  if (align & 4) return TAxisAlign::kCenter;
  if (align & 8) return TAxisAlign::kEnd;
  return TAxisAlign::kStart;
}

// The arithmetic runs in 64 bits and the results are clamped to int, so any
// int a script gives (huge values are clamped on the way in) stays defined.
namespace {

using Wide = long long;

int Narrow(Wide v) {
  if (v > std::numeric_limits<int>::max()) return std::numeric_limits<int>::max();
  if (v < std::numeric_limits<int>::min()) return std::numeric_limits<int>::min();
  return static_cast<int>(v);
}

}  // namespace

TAxisLayout ResolveAxis(int p, int s, int parent, TAxisLayout current, TAxisAlign align) {
  TAxisLayout out = current;
  // A zero size or position counts as open. Only open fields are written, so values already set in
  // current pass through unchanged.
  const bool sizeOpen = current.size == 0;
  const bool posOpen = current.pos == 0;
  const bool fill = s > 80000;
  const bool before = s < 0;
  const bool hasAlign = align != TAxisAlign::kNone;
  const Wide P = parent;

  if (sizeOpen && !fill) out.size = Narrow(before ? -Wide{s} : Wide{s});

  // A centred (or far-edge) position with a fill size keeps both margins.
  if (fill && (IsCentred(p) || IsFarEdge(p))) {
    if (parent == 0) return out;
    // d is the offset from the centre or the far edge, and both margins are 2·d. With s -
    // kLayoutMax = 0, parent 300 and d = 10, the window gets size 280 at 20; with d = -10, it gets
    // size 280 at 0.
    Wide d = IsCentred(p) ? Wide{p} - kLayoutCenter : Wide{p} + P - kLayoutMax;
    Wide size = d >= 0 ? Wide{s} - kLayoutMax + P - 2 * d : Wide{s} - kLayoutMax + P + 2 * d;
    Wide left = d >= 0 ? 2 * d : 0;
    if (sizeOpen) out.size = Narrow(size);
    if (posOpen) out.pos = Narrow(left);
    return out;
  }

  if (posOpen) {
    bool resolved = true;
    Wide pos = p;
    const Wide size = out.size;
    if (IsCentred(p)) {
      // For a centred p of kLayoutCenter + 5, with parent 300 and size 100, the position is 150 +
      // 5 - 50 = 105. Without a parent or a size, the position stays open.
      resolved = parent != 0 && out.size != 0;
      pos = P / 2 + (Wide{p} - kLayoutCenter) - size / 2;
    } else if (IsFarEdge(p)) {
      // "align" then moves the resolved position like a plain one.
      const bool moves = align == TAxisAlign::kCenter || align == TAxisAlign::kEnd;
      resolved = parent != 0 && (!moves || out.size != 0);
      pos = P + (Wide{p} - kLayoutMax);
      if (align == TAxisAlign::kCenter) pos -= size / 2;
      if (align == TAxisAlign::kEnd) pos -= size;
    } else if (p < 0 && !hasAlign) {
      resolved = parent != 0;
      pos = P + p;
    } else if (align == TAxisAlign::kCenter) {
      resolved = out.size != 0;
      pos = Wide{p} - size / 2;
    } else if (align == TAxisAlign::kEnd) {
      resolved = out.size != 0;
      pos = Wide{p} - size;
    }
    // A negative size puts the window before its point: s = -50 at p = 100 gives size 50 at
    // position 50.
    if (resolved && before && sizeOpen) pos -= size;
    if (resolved) out.pos = Narrow(pos);
  }

  // A fill size runs from pos to the parent's end, less the margin: s - kLayoutMax = -10, parent
  // 300 and pos 20 give 270.
  if (fill && sizeOpen && parent != 0) out.size = Narrow((Wide{s} - kLayoutMax) + P - out.pos);
  return out;
}

int ResolvePosition(int p, int size, int parent) {
  const Wide P = parent;
  if (IsCentred(p)) return Narrow(P / 2 + (Wide{p} - kLayoutCenter) - Wide{size} / 2);
  if (IsFarEdge(p)) return Narrow(P + (Wide{p} - kLayoutMax));
  if (p < 0) return Narrow(P + p);
  return p;
}
