/*
 * Renders a walk mesh and an optional walk to SVG text or to a PNG file. Both outputs first
 * compute a Frame, the bounding box of the mesh's world-space vertices and the walk points padded
 * by kMargin. They then draw in the same order: filled triangles, outer edges, corners, one label
 * per area, vertex labels, and the walk with a square at its last point. SVG keeps world
 * coordinates and uses the frame as its viewBox. PNG shifts points by the frame origin into a
 * Canvas, which blends pixels and also serves as the text target for the built-in font, and libpng
 * then writes it row by row as 8-bit RGB.
 */
#include "tools/lkmesh/mesh_drawing.h"

#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include "gfx/text/font_cache.h"
#include "gfx/text/glyph_rasterizer.h"
#include "gfx/text/text_box.h"
#include "gfx/text/text_target.h"

namespace {

// Padding on each side, in world units; in the PNG one world unit is one pixel, so it is also 24
// pixels.
constexpr float kMargin = 24;

struct Frame {
  float minX = 0, minY = 0, width = 1, height = 1;
};

// With no vertices and no walk, x0 stays above x1 and the box falls back to (0,0)-(1,1). For
// example, points spanning (10,20) to (110,70) give minX -14, minY -4, width 148 and height 98.
Frame FrameOf(const tMesh& mesh, const std::vector<TVec2>& walk) {
  float x0 = 1e30f, y0 = 1e30f, x1 = -1e30f, y1 = -1e30f;
  auto take = [&](TVec2 p) {
    x0 = std::min(x0, p.x);
    y0 = std::min(y0, p.y);
    x1 = std::max(x1, p.x);
    y1 = std::max(y1, p.y);
  };
  for (TVec2 v : mesh.Vertices()) take(mesh.ToWorld(v));
  for (TVec2 p : walk) take(p);
  if (x0 > x1) x0 = y0 = 0, x1 = y1 = 1;
  return Frame{x0 - kMargin, y0 - kMargin, x1 - x0 + 2 * kMargin, y1 - y0 + 2 * kMargin};
}

// Replaces the four XML special characters so labels can sit inside SVG text content.
std::string Escape(const std::string& text) {
  std::string out;
  for (char c : text) {
    if (c == '<') out += "&lt;";
    else if (c == '>') out += "&gt;";
    else if (c == '&') out += "&amp;";
    else if (c == '"') out += "&quot;";
    else out += c;
  }
  return out;
}

// Where each vertex's labels go (one line per vertex, joined).
std::map<int, std::string> VertexLabelText(const tMesh& mesh) {
  std::map<int, std::string> text;
  // The map is keyed by vertex index, so labels are drawn in vertex order; several labels on one
  // vertex are joined with ", " in the order VertexLabels yields them.
  for (const auto& [label, vertex] : mesh.VertexLabels()) {
    std::string& t = text[vertex];
    t += (t.empty() ? "" : ", ") + label;
  }
  return text;
}

}  // namespace

std::string DrawMeshSvg(const tMesh& mesh, const std::vector<TVec2>& walk) {
  Frame f = FrameOf(mesh, walk);
  std::string out;
  char buf[512];
  // The width and height equal the viewBox size, so one world unit is one SVG unit; the white rect
  // fills the whole padded frame.
  snprintf(buf, sizeof buf,
           "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"%g %g %g %g\" width=\"%g\" height=\"%g\">\n"
           "<rect x=\"%g\" y=\"%g\" width=\"%g\" height=\"%g\" fill=\"#ffffff\"/>\n",
           f.minX, f.minY, f.width, f.height, f.width, f.height, f.minX, f.minY, f.width, f.height);
  out += buf;
  const auto& verts = mesh.Vertices();
  for (size_t i = 0; i < mesh.Triangles().size(); ++i) {
    const tMeshTri& t = mesh.Triangles()[i];
    TVec2 a = mesh.ToWorld(verts[t.v[0]]), b = mesh.ToWorld(verts[t.v[1]]), c = mesh.ToWorld(verts[t.v[2]]);
    snprintf(buf, sizeof buf,
             "<polygon points=\"%g,%g %g,%g %g,%g\" fill=\"%s\" stroke=\"#7a9a7a\" stroke-width=\"0.6\"/>\n", a.x, a.y,
             b.x, b.y, c.x, c.y, t.enabled ? "#cdeccd" : "#dddddd");
    out += buf;
  }
  for (const auto& [i, j] : mesh.OuterEdges()) {
    TVec2 a = mesh.ToWorld(verts[i]), b = mesh.ToWorld(verts[j]);
    snprintf(buf, sizeof buf, "<line x1=\"%g\" y1=\"%g\" x2=\"%g\" y2=\"%g\" stroke=\"#204020\" stroke-width=\"2\"/>\n",
             a.x, a.y, b.x, b.y);
    out += buf;
  }
  for (const auto& [vertex, corner] : mesh.Corners()) {
    TVec2 p = mesh.ToWorld(verts[vertex]);
    snprintf(buf, sizeof buf, "<circle cx=\"%g\" cy=\"%g\" r=\"2.5\" fill=\"#2050c0\"/>\n", p.x, p.y);
    out += buf;
  }
  // Each label is drawn once, at the centroid of the lowest-index triangle that carries it;
  // triangles without a label (null) are skipped.
  std::map<std::string, bool> areaNamed;
  for (size_t i = 0; i < mesh.Triangles().size(); ++i) {
    const std::string* label = mesh.TriangleLabel(static_cast<int>(i));
    if (!label || areaNamed[*label]) continue;
    areaNamed[*label] = true;
    TVec2 c = mesh.ToWorld(mesh.Triangles()[i].centroid);
    snprintf(buf, sizeof buf, "<text x=\"%g\" y=\"%g\" font-family=\"sans-serif\" font-size=\"11\" fill=\"#406040\">",
             c.x, c.y);
    out += buf + Escape(*label) + "</text>\n";
  }
  for (const auto& [vertex, text] : VertexLabelText(mesh)) {
    TVec2 p = mesh.ToWorld(verts[vertex]);
    snprintf(buf, sizeof buf,
             "<circle cx=\"%g\" cy=\"%g\" r=\"3\" fill=\"#e08000\"/><text x=\"%g\" y=\"%g\" font-family=\"sans-serif\" "
             "font-size=\"12\" fill=\"#000000\">",
             p.x, p.y, p.x + 5, p.y - 5);
    out += buf + Escape(text) + "</text>\n";
  }
  // A walk of a single point draws nothing here, while the PNG still draws its target square.
  if (walk.size() >= 2) {
    out += "<polyline fill=\"none\" stroke=\"#e00000\" stroke-width=\"2\" points=\"";
    for (TVec2 p : walk) {
      snprintf(buf, sizeof buf, "%g,%g ", p.x, p.y);
      out += buf;
    }
    out += "\"/>\n";
    TVec2 g = walk.back();
    snprintf(buf, sizeof buf, "<rect x=\"%g\" y=\"%g\" width=\"6\" height=\"6\" fill=\"#e00000\"/>\n", g.x - 3, g.y - 3);
    out += buf;
  }
  out += "</svg>\n";
  return out;
}

namespace {

// A 32-bit canvas with straight-alpha blending, and the text target.
class Canvas : public TTextTarget {
 public:
  // Pixels are stored as ARGB and start opaque white.
  Canvas(int w, int h) : w_(w), h_(h), px_(size_t(w) * h, 0xFFFFFFFFu) {}
  int Width() const { return w_; }
  int Height() const { return h_; }
  const std::vector<uint32_t>& Pixels() const { return px_; }

  // Effective alpha is the source alpha scaled by coverage, and each channel is mixed in integers;
  // the result is always opaque. For example, alpha 255 with coverage 128 gives a=128, and source
  // 0 over destination 255 gives (0 + 255*127)/255 = 127.
  void Blend(int x, int y, uint32_t argb, int coverage = 255) {
    if (x < 0 || y < 0 || x >= w_ || y >= h_) return;
    uint32_t& d = px_[size_t(y) * w_ + x];
    int a = int(argb >> 24) * coverage / 255;
    auto mix = [a](uint32_t s, uint32_t t) { return (s * a + t * (255 - a)) / 255; };
    uint32_t r = mix(argb >> 16 & 255, d >> 16 & 255), g = mix(argb >> 8 & 255, d >> 8 & 255),
             b = mix(argb & 255, d & 255);
    d = 0xFF000000u | r << 16 | g << 8 | b;
  }
  // The glyph mask is placed at the pen position plus its own left/top offset; cells with zero
  // coverage are skipped.
  void BlendCoverage(int x, int y, const TCoverageImage& mask, uint32_t argb) override {
    for (int j = 0; j < mask.height; ++j)
      for (int i = 0; i < mask.width; ++i)
        if (uint8_t c = mask.At(i, j)) Blend(x + mask.left + i, y + mask.top + j, argb, c);
  }
  // Tests pixel centres within the canvas-clipped bounding box against barycentric weights divided
  // by the signed area, so either winding fills; a zero-area triangle draws nothing.
  void FillTriangle(TVec2 a, TVec2 b, TVec2 c, uint32_t argb) {
    int x0 = std::max(0, int(std::floor(std::min({a.x, b.x, c.x})))), x1 = std::min(w_ - 1, int(std::ceil(std::max({a.x, b.x, c.x}))));
    int y0 = std::max(0, int(std::floor(std::min({a.y, b.y, c.y})))), y1 = std::min(h_ - 1, int(std::ceil(std::max({a.y, b.y, c.y}))));
    auto edge = [](TVec2 p, TVec2 q, float x, float y) { return (q.x - p.x) * (y - p.y) - (q.y - p.y) * (x - p.x); };
    float area = edge(a, b, c.x, c.y);
    if (area == 0) return;
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x) {
        float px = x + 0.5f, py = y + 0.5f;
        float w0 = edge(b, c, px, py) / area, w1 = edge(c, a, px, py) / area, w2 = edge(a, b, px, py) / area;
        if (w0 >= 0 && w1 >= 0 && w2 >= 0) Blend(x, y, argb);
      }
  }
  // Stamps discs every half pixel along the segment (steps = twice the length, at least 1) so
  // thick lines have no gaps; the discs overwrite pixels rather than blend.
  void Line(TVec2 a, TVec2 b, float width, uint32_t argb) {
    float len = std::hypot(b.x - a.x, b.y - a.y);
    int steps = std::max(1, int(len * 2));
    for (int s = 0; s <= steps; ++s) {
      float t = float(s) / steps;
      Disc({a.x + t * (b.x - a.x), a.y + t * (b.y - a.y)}, width / 2, argb);
    }
  }
  // Covers every pixel whose centre lies within r, with a small tolerance; pixels off the canvas
  // are dropped by Set.
  void Disc(TVec2 c, float r, uint32_t argb) {
    for (int y = int(std::floor(c.y - r)); y <= int(std::ceil(c.y + r)); ++y)
      for (int x = int(std::floor(c.x - r)); x <= int(std::ceil(c.x + r)); ++x)
        if (std::hypot(x + 0.5f - c.x, y + 0.5f - c.y) <= r + 0.01f) Set(x, y, argb);
  }
  void Set(int x, int y, uint32_t argb) {
    if (x >= 0 && y >= 0 && x < w_ && y < h_) px_[size_t(y) * w_ + x] = argb;
  }

 private:
  int w_, h_;
  std::vector<uint32_t> px_;
};

// Lays out one label through a text box in the built-in font and draws it onto the canvas as its
// text target.
void Text(Canvas& canvas, const std::string& text, float x, float y, int size, uint32_t argb) {
  TTextBox box;
  box.SetFont(kBuiltinFontName, size, argb);
  box.SetSize(0, 0);
  box.SetText(text);
  TTextDrawParams params;
  params.x = x;
  params.y = y;
  box.Draw(canvas, params);
}

}  // namespace

bool DrawMeshPng(const tMesh& mesh, const std::vector<TVec2>& walk, const std::string& path, std::string& error) {
  Frame f = FrameOf(mesh, walk);
  // The image is the frame rounded up, clamped to 1..8192 pixels per side; anything beyond that is
  // cut off at the right and bottom.
  int w = std::clamp(int(std::ceil(f.width)), 1, 8192), h = std::clamp(int(std::ceil(f.height)), 1, 8192);
  Canvas canvas(w, h);
  // Moves world points into canvas pixels, one unit per pixel.
  auto at = [&](TVec2 p) { return TVec2{p.x - f.minX, p.y - f.minY}; };
  const auto& verts = mesh.Vertices();
  for (const tMeshTri& t : mesh.Triangles())
    canvas.FillTriangle(at(mesh.ToWorld(verts[t.v[0]])), at(mesh.ToWorld(verts[t.v[1]])), at(mesh.ToWorld(verts[t.v[2]])),
                        t.enabled ? 0xFFCDECCDu : 0xFFDDDDDDu);
  // The wireframe is drawn only after all fills, so no later fill covers a shared edge.
  for (const tMeshTri& t : mesh.Triangles())
    for (int k = 0; k < 3; ++k)
      canvas.Line(at(mesh.ToWorld(verts[t.v[k]])), at(mesh.ToWorld(verts[t.v[(k + 1) % 3]])), 1, 0xFF7A9A7Au);
  for (const auto& [i, j] : mesh.OuterEdges())
    canvas.Line(at(mesh.ToWorld(verts[i])), at(mesh.ToWorld(verts[j])), 2.5f, 0xFF204020u);
  for (const auto& [vertex, corner] : mesh.Corners()) canvas.Disc(at(mesh.ToWorld(verts[vertex])), 2.5f, 0xFF2050C0u);
  std::map<std::string, bool> areaNamed;
  for (size_t i = 0; i < mesh.Triangles().size(); ++i) {
    const std::string* label = mesh.TriangleLabel(static_cast<int>(i));
    if (!label || areaNamed[*label]) continue;
    areaNamed[*label] = true;
    TVec2 c = at(mesh.ToWorld(mesh.Triangles()[i].centroid));
    Text(canvas, *label, c.x, c.y - 6, 12, 0xFF406040u);
  }
  for (const auto& [vertex, text] : VertexLabelText(mesh)) {
    TVec2 p = at(mesh.ToWorld(verts[vertex]));
    canvas.Disc(p, 3, 0xFFE08000u);
    Text(canvas, text, p.x + 5, p.y - 16, 13, 0xFF000000u);
  }
  for (size_t i = 1; i < walk.size(); ++i) canvas.Line(at(walk[i - 1]), at(walk[i]), 2.5f, 0xFFE00000u);
  if (!walk.empty()) {
    TVec2 g = at(walk.back());
    // A 7×7 square centred on the truncated target point, written without blending.
    for (int y = -3; y <= 3; ++y)
      for (int x = -3; x <= 3; ++x) canvas.Set(int(g.x) + x, int(g.y) + y, 0xFFE00000u);
  }

  // The file is opened before libpng is set up, so every failure below must close it.
  FILE* file = fopen(path.c_str(), "wb");
  if (!file) {
    error = "cannot write " + path;
    return false;
  }
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  // After setjmp, any later libpng error longjmps back here and takes the same cleanup as a failed
  // create.
  if (!png || !info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    fclose(file);
    error = "cannot write " + path;
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, w, h, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // Three bytes per pixel: the alpha byte is dropped, because every colour drawn here is fully
  // opaque.
  std::vector<uint8_t> row(size_t(w) * 3);
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      uint32_t p = canvas.Pixels()[size_t(y) * w + x];
      row[size_t(x) * 3] = p >> 16 & 255;
      row[size_t(x) * 3 + 1] = p >> 8 & 255;
      row[size_t(x) * 3 + 2] = p & 255;
    }
    png_write_row(png, row.data());
  }
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  // The return value reflects fclose, so a failed final flush is reported as false.
  return fclose(file) == 0;
}
