#pragma once
// Pictures of a walk mesh for authors: enabled triangles green, disabled
// grey, outer edges dark, corners as dots, vertex and area labels as text,
// and a walk (a list of points) in red with a square at its target.
// SVG as text, PNG through our own small rasterizer and the built-in font.
#include <string>
#include <vector>

#include "game/adventure/mesh.h"

std::string DrawMeshSvg(const tMesh& mesh, const std::vector<TVec2>& walk);
// False (with `error` set) when the file cannot be written.
bool DrawMeshPng(const tMesh& mesh, const std::vector<TVec2>& walk, const std::string& path, std::string& error);
