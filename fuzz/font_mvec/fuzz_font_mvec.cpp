// Run: mkdir -p /tmp/mvec-corpus && build-fuzz-font/bin/fuzz_font_mvec -max_total_time=600 /tmp/mvec-corpus fuzz/font_mvec/seeds
//
// Feeds arbitrary bytes to the ".mvec" font parser; a font that parses has
// its glyphs looked up, decoded and rasterised (plain, grown, sheared), and
// is then loaded by name through the font cache from a memory file and
// used to lay out and draw marked-up text. The input buffer is exactly the
// font image, so any read past it is caught by AddressSanitizer.
//
// Inputs that do not start with "MVC4" are also laid out and drawn as
// marked-up text with the built-in font in a narrow box (the first byte
// picks UTF-8 mode and the box width), so the markup reader and the line
// breaker see arbitrary text; a layout that never ends shows as a timeout.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "gfx/text/argb_surface.h"
#include "gfx/text/font_cache.h"
#include "gfx/text/glyph_cache.h"
#include "gfx/text/glyph_rasterizer.h"
#include "gfx/text/text_box.h"
#include "gfx/text/vector_font.h"
#include "app/settings.h"
#include "res/file_system.h"

namespace {

void LayOutMarkup(const std::string& text) {
  const unsigned char first = text.empty() ? 0 : static_cast<unsigned char>(text[0]);
  SetSetting("utf8mode", (first & 1) ? "1" : "0");
  TTextBox box;
  box.SetFont(kBuiltinFontName, 8 + (first >> 4), 0xFF000000);
  box.SetSize(static_cast<float>((first >> 1) & 7) * 12.0f, 30);
  box.SetAlignment(first >> 5);
  box.SetText(text);
  float w, h;
  box.GetTextExtent(w, h);
  box.GetLinkAt(5, 5);
  TArgbSurface surface(40, 30, 0xFFFFFFFF);
  box.Draw(surface, TTextDrawParams{1.25f, -3, 15, 0.75f, 0.5f});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string image(reinterpret_cast<const char*>(data), size);
  if (image.compare(0, 4, "MVC4") != 0) LayOutMarkup(image);
  auto font = TVectorFont::Parse(image);
  if (font) {
    for (uint32_t code : {0u, 32u, 65u, 87u, 0xFFFFFFFFu}) font->FindGlyph(code);
    const size_t count = font->GlyphCount() < 12 ? font->GlyphCount() : 12;
    for (size_t i = 0; i < count; ++i) {
      std::vector<TGlyphEdge> edges;
      font->DecodeOutline(static_cast<int>(i), edges);
      RasterizeEdges(edges, TGlyphTransform{0.2f, 0, -0.04f, 0.2f}, 0.25f, 0.75f);
      if (i < 3) RasterizeEdges(GrowEdges(edges, 1.5f), TGlyphTransform{}, 0.5f, 0);
    }
  }

  // The same bytes as a font file used by text.
  ResetFontCache();
  AddMemoryFile("fonts/fuzz.mvec", data, size);
  {
    TTextBox box;
    box.SetFont("fonts/fuzz.mvec", 12, 0xFF000000);
    box.SetSize(60, 40);
    box.SetText("W\xC2\xAD" "a b<b>c</b><i>d</i> <outline size='1'>e</outline><u>fg</u>\nhij");
    TArgbSurface surface(48, 32, 0xFFFFFFFF);
    box.Draw(surface, TTextDrawParams{});
    float w, h;
    box.GetTextExtent(w, h);
  }
  AddMemoryFile("fonts/fuzz.mvec", nullptr, 0);
  ResetFontCache();
  GlyphCache().Clear();
  return 0;
}
