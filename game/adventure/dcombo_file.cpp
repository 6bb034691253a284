/*
 * Serializes a DcomboData into the walk-mesh byte layout and returns it as a string. Small helpers
 * append little-endian integers, length-prefixed texts and 12-byte block headers, and WriteDcombo
 * emits the vertex block and then the triangle block, each followed by its label list.
 */
#include "game/adventure/dcombo_file.h"

namespace {
// Low byte first: 0x1234 appends 0x34, then 0x12.
void U16(std::string& out, uint16_t v) {
  out.push_back(static_cast<char>(v & 0xFF));
  out.push_back(static_cast<char>(v >> 8));
}
void U32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
void Text(std::string& out, const std::string& text) {
  U16(out, static_cast<uint16_t>(text.size()));
  out.append(text, 0, 0xFFFF);
}
// Four tag characters, the four format-tag bytes and a u32 version make every block header exactly
// 12 bytes.
void Header(std::string& out, const char* tag, uint32_t version) {
  out.append(tag, 4);
  out.append("VOK\0", 4);
  U32(out, version);
}
}  // namespace

std::string WriteDcombo(const DcomboData& data) {
  std::string out;
  Header(out, "VERT", 1);
  U32(out, static_cast<uint32_t>(data.vertices.size()));
  for (const auto& [x, y] : data.vertices) {
    // Signed coordinates keep their bit pattern: -1 is written as 0xFFFF.
    U16(out, static_cast<uint16_t>(x));
    U16(out, static_cast<uint16_t>(y));
  }
  U32(out, static_cast<uint32_t>(data.vertexLabels.size()));
  for (const auto& [index, text] : data.vertexLabels) {
    U32(out, index);
    Text(out, text);
  }
  Header(out, "MESH", data.version);
  U32(out, static_cast<uint32_t>(data.triangles.size()));
  for (const DcomboTriangle& t : data.triangles) {
    for (uint16_t v : t.v) U16(out, v);
    U16(out, static_cast<uint16_t>(t.label));
    // Only version 2 adds the depth, so each triangle takes 10 bytes instead of 8.
    if (data.version == 2) U16(out, t.depth);
  }
  U32(out, static_cast<uint32_t>(data.triangleLabels.size()));
  for (const auto& [index, text] : data.triangleLabels) {
    U32(out, index);
    Text(out, text);
  }
  return out;
}
