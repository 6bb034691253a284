/*
 * Turns an "MVC4" font image into glyph records sorted by code point, measures the font's ascent
 * and descent, precomputes a shrink factor per glyph, and later decodes a glyph's outline bytes
 * into straight edges tagged with a winding. Parse does all checking and measuring once; the font
 * it returns keeps the image bytes, which DecodeOutline reads from each record's outline offset.
 * Multi-byte fields are little-endian and coordinates are in 1/128 font pixels.
 */
#include "gfx/text/vector_font.h"

#include <algorithm>
#include <cstring>

namespace {

// Of the header, only the four magic bytes and the 16-bit glyph count at offset 4 are read.
constexpr size_t kHeaderSize = 12;
// Each record is a 32-bit code, five 16-bit values (ink box and advance) and a 32-bit outline
// offset.
constexpr size_t kRecordSize = 18;

uint16_t ReadU16(const unsigned char* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
int16_t ReadI16(const unsigned char* p) { return static_cast<int16_t>(ReadU16(p)); }
uint32_t ReadU32(const unsigned char* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace

std::shared_ptr<const TVectorFont> TVectorFont::Parse(std::string image, std::string* why) {
  auto fail = [why](const char* text) -> std::shared_ptr<const TVectorFont> {
    if (why) *why = text;
    return nullptr;
  };
  if (image.size() < kHeaderSize || std::memcmp(image.data(), "MVC4", 4) != 0) return fail("not an MVC4 image");
  const auto* bytes = reinterpret_cast<const unsigned char*>(image.data());
  size_t count = ReadU16(bytes + 4);
  if (count == 0) return fail("no glyphs");
  // The count is at most 65535, so count * 18 cannot overflow.
  if (kHeaderSize + count * kRecordSize > image.size()) return fail("glyph records run past the end");

  std::shared_ptr<TVectorFont> font(new TVectorFont());
  font->codes_.reserve(count);
  font->glyphs_.reserve(count);
  for (size_t i = 0; i < count; ++i) {
    const unsigned char* r = bytes + kHeaderSize + i * kRecordSize;
    TGlyphRecord g;
    g.code = ReadU32(r);
    g.xMin = ReadI16(r + 4);
    g.xMax = ReadI16(r + 6);
    g.yMin = ReadI16(r + 8);
    g.yMax = ReadI16(r + 10);
    g.advance = ReadI16(r + 12);
    g.outlineOffset = ReadU32(r + 14);
    // The look-up is a binary search, so the order must hold.
    if (!font->codes_.empty() && g.code <= font->codes_.back()) return fail("glyph records not sorted");
    font->codes_.push_back(g.code);
    font->glyphs_.push_back(g);
  }

  // Ascent from 'W'; descent from the deepest ASCII glyph other than '_'.
  int w = font->FindGlyph('W');
  // A 'W' whose ink starts below the baseline gives no ascent (a negative
  // one would leave no room above the line and break the shrink factors).
  float ascent = w >= 0 ? std::max(0.0f, -font->glyphs_[w].yMin / 128.0f) : 0.0f;
  float descent = 0;
  for (const TGlyphRecord& g : font->glyphs_) {
    // Codes are sorted, so the first code above 127 ends the ASCII part.
    if (g.code > 127) break;
    if (g.code != '_') descent = std::max(descent, g.yMax / 128.0f);
  }
  if (ascent + descent <= 0) {
    // A font without 'W' or ASCII glyphs: measure every glyph instead.
    ascent = 0;
    descent = 0;
    for (const TGlyphRecord& g : font->glyphs_) {
      ascent = std::max(ascent, -g.yMin / 128.0f);
      descent = std::max(descent, g.yMax / 128.0f);
    }
  }
  if (ascent + descent <= 0) return fail("glyphs have no height");
  font->ascent_ = ascent;
  font->descent_ = descent;

  // A glyph reaching above the ascent plus the top padding, or below the
  // descent plus the bottom padding, is shrunk to fit the line.
  float above = ascent + font->TopPadding();
  float below = descent + font->BottomPadding();
  font->shrink_.reserve(count);
  for (const TGlyphRecord& g : font->glyphs_) {
    float up = -g.yMin / 128.0f, down = g.yMax / 128.0f;
    float factor = 1.0f;
    // Example: ascent 8 and descent 2 give a line height of 12.5, so above = 9.875 and below =
    // 2.625; a glyph reaching 19.75 up gets 1 / (19.75 / 9.875) = 0.5.
    if (up > above || down > below) factor = 1.0f / std::max(up / above, down / below);
    font->shrink_.push_back(factor);
  }
  // The bytes are kept because DecodeOutline reads outlines from them through the stored offsets.
  font->image_ = std::move(image);
  return font;
}

int TVectorFont::FindGlyph(uint32_t code) const {
  auto it = std::lower_bound(codes_.begin(), codes_.end(), code);
  if (it == codes_.end() || *it != code) return -1;
  return static_cast<int>(it - codes_.begin());
}

bool TVectorFont::DecodeOutline(int index, std::vector<TGlyphEdge>& edges) const {
  if (index < 0 || static_cast<size_t>(index) >= glyphs_.size()) return false;
  const auto* data = reinterpret_cast<const unsigned char*>(image_.data());
  const size_t size = image_.size();
  size_t p = glyphs_[static_cast<size_t>(index)].outlineOffset;
  // The limit counts from the edges already in the vector, so each call may append up to kMaxEdges
  // whatever earlier calls left there.
  const size_t limit = edges.size() + kMaxEdges;

  int shapes = 0, leftFill = 0, rightFill = 0;
  float penX = 0, penY = 0;
  // Written as size - p after checking p <= size, so p + n cannot wrap around.
  auto has = [&](size_t n) { return p <= size && size - p >= n; };
  auto coord = [&](size_t at) { return ReadI16(data + at) / 128.0f; };
  auto addEdge = [&](float x, float y) {
    // Fill on the right only gives +1, on the left only −1; both or neither give 0, and then no
    // edge is stored.
    int winding = (rightFill != 0 ? 1 : 0) - (leftFill != 0 ? 1 : 0);
    // A zero-length edge is dropped, but the pen still moves to the new point.
    if (winding != 0 && (x != penX || y != penY)) edges.push_back({penX, penY, x, y, winding});
    penX = x;
    penY = y;
  };

  while (p < size) {
    if (edges.size() > limit) return false;
    switch (data[p++]) {
      case 1:
        // A new shape clears both fill styles; fill values set later are offset by the shape
        // count, which keeps any nonzero value nonzero, the only thing addEdge tests.
        ++shapes;
        leftFill = rightFill = 0;
        break;
      case 2:
      case 3: {
        if (!has(1)) return false;
        int fill = data[p - 1] == 2 ? 0 : 1;
        int value = data[p++];
        (fill == 0 ? leftFill : rightFill) = value == 0 ? 0 : value + shapes;
        break;
      }
      case 4:
        if (!has(4)) return false;
        penX = coord(p);
        penY = coord(p + 2);
        p += 4;
        break;
      case 5:
        if (!has(4)) return false;
        addEdge(coord(p), coord(p + 2));
        p += 4;
        break;
      case 6: {
        if (!has(8)) return false;
        float x0 = penX, y0 = penY;
        float cx = coord(p), cy = coord(p + 2), x1 = coord(p + 4), y1 = coord(p + 6);
        p += 8;
        // The curve is sampled at t = 1/3 and 2/3 and ends exactly on its end point, so the next
        // segment starts where the curve stops.
        for (int k = 1; k <= 3; ++k) {
          float t = k / 3.0f, u = 1.0f - t;
          if (k == 3)
            addEdge(x1, y1);
          else
            addEdge(u * u * x0 + 2 * u * t * cx + t * t * x1, u * u * y0 + 2 * u * t * cy + t * t * y1);
        }
        break;
      }
      case 7:
        // A fill colour: text is drawn in the run's colour, so only skipped.
        if (!has(3)) return false;
        p += 3;
        break;
      case 8:
        return true;
      // An unknown command byte is skipped on its own, with no operands consumed.
      default:
        break;
    }
  }
  // Reaching the end of the image without command 8 counts as damaged.
  return false;
}
