#pragma once
// The contents of a ".dcombo" walk-mesh file as plain data, and its writer.
// The engine reads these files with tMesh::Load; the writer serves the mesh
// tool, generated meshes and tests.
//
// Layout (little-endian unless marked BE): "VERT" (BE tag), the format tag
// 56 4F 4B 00, version 1, vertex count, per vertex x and y as i16, vertex
// label count, per label a u32 vertex index and a text; "MESH", the format
// tag, version (1, or 2 with per-triangle depths), triangle count, per
// triangle three u16 vertex indices, an i16 label index (-1 none) and with
// version 2 a u16 depth; triangle label count, per label a u32 triangle
// index and a text. A text is a u16 length and that many bytes.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

struct DcomboTriangle {
  uint16_t v[3] = {0, 0, 0};
  int16_t label = -1;
  uint16_t depth = 0;
};

struct DcomboData {
  std::vector<std::pair<int16_t, int16_t>> vertices;
  std::vector<std::pair<uint32_t, std::string>> vertexLabels;
  uint32_t version = 1;  // of the triangle block: 1, or 2 with depths
  std::vector<DcomboTriangle> triangles;
  // Each label text with a triangle index; triangles refer to the texts by
  // their position in this list.
  std::vector<std::pair<uint32_t, std::string>> triangleLabels;
};

std::string WriteDcombo(const DcomboData& data);
