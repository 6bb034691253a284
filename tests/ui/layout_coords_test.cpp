// The layout coordinate encoding, one axis at a time.
#include <gtest/gtest.h>

#include <climits>

#include "ui/layout_coords.h"

namespace {

// Worked cases: centred gives (400 − 100) / 2 = 150, and an offset adds to that (160). kM − 50
// means 300 − 50 = 250, and a plain negative −20 means 300 − 20 = 280. A negative size counts back
// from the position, so 100 − 30 = 70. Fill less a margin gives 300 − 20 − 10 = 270. Alignment
// shifts by the size: 200 − 50 = 150 for centre and 200 − 100 = 100 for the far end. Centred and
// far-edge cases return zeros until the sizes they need are known.
TEST(LayoutCoords, ResolvesEachEncoding) {
  const int kC = kLayoutCenter, kM = kLayoutMax;
  struct Case {
    const char* what;
    int pos, size, parent;
    TAxisLayout current;
    TAxisAlign align;
    int wantPos, wantSize;
  } cases[] = {
      {"pixels", 10, 20, 300, {}, TAxisAlign::kNone, 10, 20},
      {"centred", kC, 100, 400, {}, TAxisAlign::kNone, 150, 100},
      {"centred with offset", kC + 10, 100, 400, {}, TAxisAlign::kNone, 160, 100},
      {"far edge", kM - 50, 30, 300, {}, TAxisAlign::kNone, 250, 30},
      {"negative from far edge", -20, 10, 300, {}, TAxisAlign::kNone, 280, 10},
      {"negative with align is plain", -20, 10, 300, {}, TAxisAlign::kStart, -20, 10},
      {"size before the position", 100, -30, 300, {}, TAxisAlign::kNone, 70, 30},
      {"fill less a margin", 10, kM - 20, 300, {}, TAxisAlign::kNone, 10, 270},
      {"fill to the edge", 0, kM, 300, {}, TAxisAlign::kNone, 0, 300},
      {"centred fill, positive offset", kC + 10, kM, 300, {}, TAxisAlign::kNone, 20, 280},
      {"centred fill, negative offset", kC - 10, kM, 300, {}, TAxisAlign::kNone, 0, 280},
      {"align centre", 200, 100, 400, {}, TAxisAlign::kCenter, 150, 100},
      {"align far", 200, 100, 400, {}, TAxisAlign::kEnd, 100, 100},
      {"far edge, align centre", kM - 50, 30, 300, {}, TAxisAlign::kCenter, 235, 30},
      {"far edge, align far", kM - 50, 30, 300, {}, TAxisAlign::kEnd, 220, 30},
      {"far edge, align start", kM - 50, 30, 300, {}, TAxisAlign::kStart, 250, 30},
      {"far edge, align waits for a size", kM - 50, 0, 300, {}, TAxisAlign::kEnd, 0, 0},
      {"centred ignores align", kC, 100, 400, {}, TAxisAlign::kEnd, 150, 100},
      {"centred waits for a parent size", kC, 100, 0, {}, TAxisAlign::kNone, 0, 100},
      {"centred waits for a size", kC, 0, 400, {}, TAxisAlign::kNone, 0, 0},
      {"fill waits for a parent size", 10, kM, 0, {}, TAxisAlign::kNone, 10, 0},
      {"a placed window keeps its place", kC, 100, 400, {7, 50}, TAxisAlign::kNone, 7, 50},
      // The extremes a clamped script number can give stay defined.
      {"fill from the lowest position", INT_MIN, INT_MAX, 300, {}, TAxisAlign::kStart, INT_MIN, INT_MAX},
      {"lowest size before the position", 0, INT_MIN, 300, {}, TAxisAlign::kNone, -INT_MAX, INT_MAX},
      {"highest far-edge position", INT_MAX, 10, INT_MAX, {}, TAxisAlign::kNone, INT_MAX, 10},
  };
  for (const Case& c : cases) {
    // current is passed with each case; a non-empty one (7, 50) is returned as it is, ahead of any
    // other rule.
    TAxisLayout r = ResolveAxis(c.pos, c.size, c.parent, c.current, c.align);
    EXPECT_EQ(r.pos, c.wantPos) << c.what;
    EXPECT_EQ(r.size, c.wantSize) << c.what;
  }
}

// Horizontally, bit 1 gives centre and bit 2 the far end; vertically, bits 4 and 8 do the same.
// VerticalAlign(1) has neither vertical bit and gives start, and −1 gives none.
TEST(LayoutCoords, AlignBits) {
  EXPECT_EQ(HorizontalAlign(-1), TAxisAlign::kNone);
  EXPECT_EQ(HorizontalAlign(1 + 8), TAxisAlign::kCenter);
  EXPECT_EQ(HorizontalAlign(2), TAxisAlign::kEnd);
  EXPECT_EQ(VerticalAlign(1), TAxisAlign::kStart);
  EXPECT_EQ(VerticalAlign(4), TAxisAlign::kCenter);
  EXPECT_EQ(VerticalAlign(8 + 2), TAxisAlign::kEnd);
}

}  // namespace
