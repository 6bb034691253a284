#include "ui/layout_coords.h"

#include <cstdlib>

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

TAxisLayout ResolveAxis(int p, int s, int parent, TAxisLayout current, TAxisAlign align) {
  TAxisLayout out = current;
  const bool sizeOpen = current.size == 0;
  const bool posOpen = current.pos == 0;
  const bool fill = s > 80000;
  const bool before = s < 0;
  const bool hasAlign = align != TAxisAlign::kNone;

  if (sizeOpen && !fill) out.size = before ? std::abs(s) : s;

  // A centred (or far-edge) position with a fill size keeps both margins.
  if (fill && (IsCentred(p) || IsFarEdge(p))) {
    if (parent == 0) return out;
    int d = IsCentred(p) ? p - kLayoutCenter : p + parent - kLayoutMax;
    int size = d >= 0 ? s - kLayoutMax + parent - 2 * d : s - kLayoutMax + parent + 2 * d;
    int left = d >= 0 ? 2 * d : 0;
    if (sizeOpen) out.size = size;
    if (posOpen) out.pos = left;
    return out;
  }

  if (posOpen) {
    bool resolved = true;
    int pos = p;
    if (IsCentred(p)) {
      resolved = parent != 0 && out.size != 0;
      pos = parent / 2 + (p - kLayoutCenter) - out.size / 2;
    } else if (IsFarEdge(p)) {
      resolved = parent != 0;
      pos = parent + (p - kLayoutMax);
    } else if (p < 0 && !hasAlign) {
      resolved = parent != 0;
      pos = parent + p;
    } else if (align == TAxisAlign::kCenter) {
      resolved = out.size != 0;
      pos = p - out.size / 2;
    } else if (align == TAxisAlign::kEnd) {
      resolved = out.size != 0;
      pos = p - out.size;
    }
    if (resolved && before && sizeOpen) pos -= out.size;
    if (resolved) out.pos = pos;
  }

  if (fill && sizeOpen && parent != 0) out.size = (s - kLayoutMax) + parent - out.pos;
  return out;
}

int ResolvePosition(int p, int size, int parent) {
  if (IsCentred(p)) return parent / 2 + (p - kLayoutCenter) - size / 2;
  if (IsFarEdge(p)) return parent + (p - kLayoutMax);
  if (p < 0) return parent + p;
  return p;
}
