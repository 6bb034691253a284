/*
 * Encodes glyphs into an ".mvec" image. Each TMvecGlyphWriter turns font-pixel floats into 1/128
 * fixed-point int16 values through Unit and appends them little-endian to its command bytes.
 * TMvecWriter::Build sorts the glyphs by code point, drops duplicate codes, then lays out a
 * 12-byte header, one 18-byte record per glyph and every glyph's commands, each closed by a byte
 * 8. A glyph's ink box and outline calls must come before it is added, since Build only reads the
 * stored fields.
 */
#include "tools/lkfont/mvec_writer.h"

#include <algorithm>
#include <cmath>

namespace {

void PutU16(std::string& out, uint16_t v) {
  out.push_back(static_cast<char>(v & 255));
  out.push_back(static_cast<char>(v >> 8));
}
void PutU32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>(v >> (8 * i) & 255));
}

}  // namespace

// Three prefix bytes (1, the side code, 1) come before any drawing command. The advance also goes
// through Unit, so an oversized advance clears inRange_ too.
TMvecGlyphWriter::TMvecGlyphWriter(uint32_t code, float advance, FillSide side) : code_(code) {
  advance_ = Unit(advance);
  // One shape with the ink on one side of every edge.
  commands_.push_back(1);
  commands_.push_back(side == FillSide::kRight ? 3 : 2);
  commands_.push_back(1);
}

// Scales by 128 and rounds: 2.5 px gives 320. 300 px gives 38400, which is clamped to 32767 and
// marks the glyph out of range. NaN fails both comparisons and becomes 0.
int16_t TMvecGlyphWriter::Unit(float v) {
  float u = std::round(v * 128.0f);
  if (!(u >= -32768.0f && u <= 32767.0f)) {
    inRange_ = false;
    u = std::isnan(u) ? 0.0f : std::clamp(u, -32768.0f, 32767.0f);
  }
  return static_cast<int16_t>(u);
}

// Stored as left, right, top, bottom, which is not the argument order; Build writes box_ in this
// stored order.
void TMvecGlyphWriter::SetInkBox(float left, float top, float right, float bottom) {
  box_[0] = Unit(left);
  box_[1] = Unit(right);
  box_[2] = Unit(top);
  box_[3] = Unit(bottom);
}

// Each coordinate takes two bytes of int16 two's complement, so a point takes 4 bytes.
void TMvecGlyphWriter::Point(float x, float y) {
  PutU16(commands_, static_cast<uint16_t>(Unit(x)));
  PutU16(commands_, static_cast<uint16_t>(Unit(y)));
}

void TMvecGlyphWriter::MoveTo(float x, float y) {
  commands_.push_back(4);
  Point(x, y);
}

void TMvecGlyphWriter::LineTo(float x, float y) {
  commands_.push_back(5);
  Point(x, y);
}

void TMvecGlyphWriter::QuadTo(float cx, float cy, float x, float y) {
  commands_.push_back(6);
  Point(cx, cy);
  Point(x, y);
}

std::string TMvecWriter::Build(uint16_t emPixels) const {
  std::vector<const TMvecGlyphWriter*> sorted;
  for (const auto& g : glyphs_) sorted.push_back(&g);
  // stable_sort keeps insertion order among equal codes, so unique keeps the first glyph added for
  // each code.
  std::stable_sort(sorted.begin(), sorted.end(), [](auto* a, auto* b) { return a->code_ < b->code_; });
  sorted.erase(std::unique(sorted.begin(), sorted.end(), [](auto* a, auto* b) { return a->code_ == b->code_; }),
               sorted.end());
  // The count field is 16 bits, so past 65535 glyphs only the lowest codes are kept.
  if (sorted.size() > 0xFFFF) sorted.resize(0xFFFF);

  std::string out = "MVC4";
  PutU16(out, static_cast<uint16_t>(sorted.size()));
  PutU16(out, emPixels);
  PutU32(out, 0);
  // The first outline starts after the 12-byte header and all records: 3 glyphs give 12 + 54 = 66.
  // Each offset then grows by the command bytes plus the terminator, as the second loop writes
  // them.
  uint32_t offset = static_cast<uint32_t>(out.size() + 18 * sorted.size());
  for (const auto* g : sorted) {
    PutU32(out, g->code_);
    PutU16(out, static_cast<uint16_t>(g->box_[0]));
    PutU16(out, static_cast<uint16_t>(g->box_[1]));
    PutU16(out, static_cast<uint16_t>(g->box_[2]));
    PutU16(out, static_cast<uint16_t>(g->box_[3]));
    PutU16(out, static_cast<uint16_t>(g->advance_));
    PutU32(out, offset);
    offset += static_cast<uint32_t>(g->commands_.size() + 1);
  }
  for (const auto* g : sorted) {
    out += g->commands_;
    out.push_back(8);
  }
  return out;
}
