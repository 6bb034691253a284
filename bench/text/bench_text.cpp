// Lays out and draws a 2,000-character marked-up page with the built-in
// font: layout from scratch, the first draw (every glyph rasterised), the
// cached draw of the unchanged page (layout and glyphs reused), and glyph
// look-ups by binary search.
#include <benchmark/benchmark.h>

#include <string>

#include "gfx/text/argb_surface.h"
#include "gfx/text/font_cache.h"
#include "gfx/text/glyph_cache.h"
#include "gfx/text/text_box.h"
#include "gfx/text/text_layout.h"

namespace {

// Repeats the twelve words until the text reaches 2,000 bytes, so the result can run a word past
// that. Some words carry markup and some carry multi-byte UTF-8 sequences.
std::string Page() {
  const std::string words[] = {"lantern", "the", "<b>bramble</b>", "of", "<i>old</i>", "Caf\xC3\xA9", "and",
                               "<a id='2'>door</a>", "a", "<font size='22' color='803000'>key</font>",
                               "ex\xC2\xAD" "tra\xC2\xAD" "ordinary", "<u>map</u>"};
  std::string text;
  size_t i = 0;
  while (text.size() < 2000) {
    text += words[i % 12];
    // i is incremented before the test, so the 17th, 34th and every later multiple-of-17 word is
    // followed by a <br>.
    text += (++i % 17 == 0) ? "<br>" : " ";
  }
  return text;
}

// Sets up a 560-pixel-wide box with the built-in 16-point font and the page text. Both draw cases
// use it.
TTextBox MakeBox() {
  TTextBox box;
  box.SetFont(kBuiltinFontName, 16, 0xFF000000);
  box.SetSize(560, 0);
  box.SetText(Page());
  return box;
}

// Calls the layout function directly with the same face, size and width as MakeBox. Drawing is not
// included.
void BM_Layout(benchmark::State& state) {
  const std::string text = Page();
  TTextLayoutParams params;
  params.face = kBuiltinFontName;
  params.size = 16;
  params.boxWidth = 560;
  for (auto _ : state) benchmark::DoNotOptimize(LayoutMarkedText(text, params));
  state.SetLabel(std::to_string(text.size()) + " bytes");
}
BENCHMARK(BM_Layout)->Unit(benchmark::kMicrosecond);

void BM_FirstDraw(benchmark::State& state) {
  TArgbSurface surface(600, 800, 0xFFFFFFFF);
  for (auto _ : state) {
    // The box is rebuilt and the glyph cache cleared on every iteration. Each draw therefore
    // rasterises every glyph again, and the box setup is timed too.
    TTextBox box = MakeBox();
    GlyphCache().Clear();
    box.Draw(surface, TTextDrawParams{20, 20});
  }
}
BENCHMARK(BM_FirstDraw)->Unit(benchmark::kMicrosecond);

void BM_CachedDraw(benchmark::State& state) {
  TArgbSurface surface(600, 800, 0xFFFFFFFF);
  TTextBox box = MakeBox();
  // This untimed draw fills the glyph cache and the box's layout before timing starts.
  box.Draw(surface, TTextDrawParams{20, 20});
  for (auto _ : state) box.Draw(surface, TTextDrawParams{20, 20});
  // The layout count after all iterations shows whether the timed draws reused the layout or redid
  // it.
  state.counters["layouts"] = static_cast<double>(box.LayoutCount());
}
BENCHMARK(BM_CachedDraw)->Unit(benchmark::kMicrosecond);

void BM_GlyphLookup(benchmark::State& state) {
  auto font = GetFont(kBuiltinFontName);
  uint32_t code = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(font->FindGlyph(code));
    // Steps by 37 modulo 1024. Because 37 is odd, the codes 0 to 1023 are each visited once every
    // 1,024 iterations, hits and misses alike.
    code = (code + 37) & 0x3FF;
  }
}
BENCHMARK(BM_GlyphLookup);

}  // namespace

BENCHMARK_MAIN();
