#pragma once
// Layout of marked-up text into lines and runs. Positions inside a line are
// quarter pixels from the line's start; line geometry is in pixels.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gfx/text/vector_font.h"

// Alignment bits shared by windows and text.
enum : int {
  kHAlignLeft = 0,
  kHAlignCenter = 1,
  kHAlignRight = 2,
  kVAlignTop = 0,
  kVAlignCenter = 4,
  kVAlignBottom = 8,
};

// Depth of the font and alignment stacks.
inline constexpr size_t kTextStackDepth = 32;

struct TPlacedGlyph {
  const TVectorFont* font = nullptr;  // the run's font or its fallback
  int glyph = 0;                      // index in that font
  float x = 0;                        // glyph origin, quarter pixels
  float scale = 0;                    // quarter pixels per font pixel (shrink included)
};

struct TTextRun {
  std::shared_ptr<const TVectorFont> font, fallback;
  float scale = 0;  // quarter pixels per font pixel of `font`
  int size = 0;
  uint32_t color = 0xFFFFFFFF;
  uint32_t outlineColor = 0xFF000000;
  int outlineWidth = 0;  // pixels; 0 = no outline
  bool bold = false, italic = false, underline = false;
  std::string linkId;  // the link's "id" text; empty = not in a link
  uint32_t linkColor = 0, linkHoverColor = 0;
  size_t start = 0, end = 0;  // byte positions in the text
  float penX = 0;             // pen at the run's start
  float endX = 0;             // pen after the run's last glyph (ink included)
  int tabPos = -1;            // pixels, when a "tab" tag started the run
  std::vector<TPlacedGlyph> glyphs;
};

struct TTextLine {
  float x = 0, y = 0;    // top-left within the box, pixels
  float width = 0;       // pixels
  float height = 0;      // pixels
  float baseline = 0;    // pixels below the line's top
  int alignment = kHAlignLeft;
  std::vector<TTextRun> runs;
};

struct TTextLayout {
  std::vector<TTextLine> lines;
  float width = 0, height = 0;  // extent, pixels
  // Where a "cursor" tag stood: line index and pen (pixels from the line's
  // start), or line −1.
  int caretLine = -1;
  float caretX = 0;
};

// What a text box lays out with: the bottom of the font stack, link
// colours, the bottom of the alignment stack and the box width (0 = no
// wrapping).
struct TTextLayoutParams {
  std::string face;
  int size = 16;
  uint32_t color = 0xFFFFFFFF;
  uint32_t linkColor = 0xFFFFFFFF;
  uint32_t linkHoverColor = 0xFFFFFFFF;
  int alignment = kHAlignLeft;
  float boxWidth = 0;
};

// Lays out `text`. Reads the settings "utf8mode" and (through the legacy
// flag) "legacylinewrap".
TTextLayout LayoutMarkedText(const std::string& text, const TTextLayoutParams& params);
