/*
 * Tests how marked-up text becomes lines, runs and placed glyphs, and how TTextBox draws and
 * caches that layout. The fixture's Lay helper runs LayoutMarkedText with the default face and
 * opaque black at a chosen box width and size. Shown and Lines turn each line's glyphs back into
 * plain strings, so most expectations compare text and not glyph indices. Glyph x positions and
 * run ends are in quarter pixels: a tab at 100 px puts the next glyph at 400. Some tests call
 * SetSetting before laying out, because settings change line breaking, byte decoding and where the
 * alignment offset is applied.
 */
#include "gfx/text/text_layout.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "app/settings.h"
#include "gfx/text/argb_surface.h"
#include "gfx/text/font_cache.h"
#include "gfx/text/glyph_cache.h"
#include "gfx/text/text_box.h"
#include "tests/font/font_fixture.h"

namespace {

// Adds layout and readback helpers to FontFixture, which provides the font assets, settings and
// log capture.
class TextLayoutTest : public FontFixture {
 protected:
  // With the default width of 0 the tests expect no wrapping at all, except at explicit newlines
  // and line tags.
  TTextLayout Lay(const std::string& text, float width = 0, int size = 20) {
    TTextLayoutParams p;
    p.face = "fonts/default.mvec";
    p.size = size;
    // Opaque black is the base colour; the colour and link tests check that text outside tags
    // keeps it.
    p.color = 0xFF000000;
    p.boxWidth = width;
    return LayoutMarkedText(text, p);
  }
  // The characters a line shows (ASCII; others as '?').
  static std::string Shown(const TTextLine& line) {
    std::string s;
    for (const TTextRun& run : line.runs)
      for (const TPlacedGlyph& g : run.glyphs) {
        // Maps the glyph index back to its character code through the glyph record of the font
        // that actually supplied it, so glyphs taken from a fallback font read back correctly.
        uint32_t code = g.font->Glyph(g.glyph).code;
        s.push_back(code < 128 ? static_cast<char>(code) : '?');
      }
    return s;
  }
  static std::vector<std::string> Lines(const TTextLayout& layout) {
    std::vector<std::string> out;
    // One string per laid-out line, in top-to-bottom order.
    for (const TTextLine& line : layout.lines) out.push_back(Shown(line));
    return out;
  }
  // Width in pixels of `text` on one line.
  float WidthOf(const std::string& text) { return Lay(text).width; }
};

TEST_F(TextLayoutTest, BackslashMakesTheNextCharacterLiteral) {
  // As C++ source this is a\<b>c\\: the backslash before '<' keeps "<b>" as text and not a bold
  // tag, and the doubled backslash shows as a single one.
  TTextLayout layout = Lay("a\\<b>c\\\\");
  EXPECT_EQ(Lines(layout), std::vector<std::string>{"a<b>c\\"});
  ASSERT_EQ(layout.lines[0].runs.size(), 1u);
  EXPECT_FALSE(layout.lines[0].runs[0].bold);
  // A '<' with no later '>' is text as well.
  EXPECT_EQ(Lines(Lay("1 < 2")), std::vector<std::string>{"1 < 2"});
}

TEST_F(TextLayoutTest, FontColourAppliesInsideTheTagOnly) {
  // The tag colour is RRGGBBAA and runs store AARRGGBB: FF 00 00 80 becomes 0x80FF0000.
  TTextLayout layout = Lay("<font color='FF000080'>x</font>y");
  ASSERT_EQ(layout.lines[0].runs.size(), 2u);
  EXPECT_EQ(layout.lines[0].runs[0].color, 0x80FF0000u);
  EXPECT_EQ(layout.lines[0].runs[1].color, 0xFF000000u);
}

TEST_F(TextLayoutTest, FontStackHoldsThirtyTwoPushes) {
  std::string text;
  // Sizes 21 through 53 are pushed, one per pass; with room for 32 pushes the last one applied is
  // 20 + 32 = 52.
  for (int i = 1; i <= 33; ++i) text += "<font size='" + std::to_string(20 + i) + "'>";
  text += "X";
  // One more closing tag than there are pushes, to show that popping stops at the base size of 20.
  for (int i = 0; i < 34; ++i) text += "</font>";
  text += "Y";
  TTextLayout layout = Lay(text);
  ASSERT_EQ(layout.lines[0].runs.size(), 2u);
  EXPECT_EQ(layout.lines[0].runs[0].size, 52);  // the 33rd push was ignored
  EXPECT_EQ(layout.lines[0].runs[1].size, 20);  // popped to the bottom, no further
}

TEST_F(TextLayoutTest, WrapsAtSpacesAndKeepsWithinTheBox) {
  // Two pixels of slack let "aaa bbb" fit exactly, while adding " ccc" overflows and must go to
  // the next line.
  const float box = WidthOf("aaa bbb") + 2;
  EXPECT_EQ(Lines(Lay("aaa bbb ccc", box)), (std::vector<std::string>{"aaa bbb", "ccc"}));
  EXPECT_EQ(Lines(Lay("aaa\nbbb ccc")), (std::vector<std::string>{"aaa", "bbb ccc"}));
  // A longer text at the same width checks that no wrapped line is wider than the box.
  for (const TTextLine& line : Lay("one two three four five six seven", box).lines) EXPECT_LE(line.width, box);
}

TEST_F(TextLayoutTest, OverlongWordMovesTheOverflowingCharacterOrKeepsItWithLegacyWrap) {
  const std::string word = "abcdefghijklmnop";
  // The box holds "abcde" but not "abcdef", so the word has to break inside itself.
  const float box = WidthOf("abcde") + 2;
  std::vector<std::string> normal = Lines(Lay(word, box));
  ASSERT_GE(normal.size(), 3u);
  std::string joined;
  for (const auto& l : normal) joined += l;
  EXPECT_EQ(joined, word);
  // 'f' is the character that overflows, and by default it starts the next line, so the first line
  // stays within the box.
  EXPECT_EQ(normal[0], "abcde");
  for (const TTextLine& line : Lay(word, box).lines) EXPECT_LE(line.width, box);
  // One character alone wider than the box still gets its line.
  EXPECT_EQ(Lines(Lay("WW", 5)), (std::vector<std::string>{"W", "W"}));

  // With legacylinewrap on, the overflowing character stays on its line, which makes the first
  // line one character wider than the box.
  SetSetting("legacylinewrap", "1");
  std::vector<std::string> legacy = Lines(Lay(word, box));
  EXPECT_EQ(legacy[0], "abcdef");  // broken after the character that overflowed
}

TEST_F(TextLayoutTest, SoftHyphenBreaksWithAHyphen) {
  // U+00AD, the soft hyphen, is C2 AD in UTF-8. The literal is split after each one because a hex
  // escape goes on through any hex digits, and "\xAD" followed by "be" would read as a single
  // escape.
  const std::string text = "un\xC2\xAD" "be\xC2\xAD" "liev\xC2\xAD" "able";
  // "unbe-" fits this box but "unbeliev-" does not, so each break falls at the last soft hyphen
  // that fits, and a visible '-' is added there.
  const float box = WidthOf("unbeli") + 2;
  EXPECT_EQ(Lines(Lay(text, box)), (std::vector<std::string>{"unbe-", "liev-", "able"}));
  // Unbroken, soft hyphens show nothing.
  EXPECT_EQ(Lines(Lay(text)), std::vector<std::string>{"unbelievable"});
  // A space after the last soft hyphen wins.
  EXPECT_EQ(Lines(Lay("ab\xC2\xAD" "cd efgh", WidthOf("abcd ef") + 2)), (std::vector<std::string>{"abcd", "efgh"}));
}

TEST_F(TextLayoutTest, MissingCharactersComeFromTheDefaultFontOrAreSkipped) {
  // Writes a font that has only 'W' and 'a', then calls Reindex before any layout names the new
  // face.
  Write("assets/fonts/tiny.mvec",
        BuildFontImage({RectGlyph('W', 0, -1280, 1024, 0, 1152), RectGlyph('a', 0, -640, 768, 0, 896)}));
  Reindex();
  TTextLayoutParams p;
  p.face = "fonts/tiny.mvec";
  p.size = 20;
  // 'a' comes from the tiny face, 'b' falls back to the default font, and the spade exists in no
  // font and is dropped. That leaves two glyphs.
  TTextLayout layout = LayoutMarkedText("ab\xE2\x99\xA0", p);  // U+2660 is in neither font
  ASSERT_EQ(layout.lines.size(), 1u);
  const TTextRun& run = layout.lines[0].runs[0];
  ASSERT_EQ(run.glyphs.size(), 2u);
  EXPECT_EQ(run.glyphs[0].font, GetFont("fonts/tiny.mvec").get());
  EXPECT_EQ(run.glyphs[1].font, GetFont("fonts/default.mvec").get());
  EXPECT_EQ(run.glyphs[1].font->Glyph(run.glyphs[1].glyph).code, uint32_t('b'));
  // Dropping a character that no font has writes nothing to the log.
  EXPECT_TRUE(log_.empty());
}

TEST_F(TextLayoutTest, LinesStackAndAlign) {
  // The center and right tags each end up on a line of their own, so the text makes four lines:
  // "mid", "end", "x" and "y". The pad on the br tag is added to the height of the line it ends.
  TTextLayout layout = Lay("<center>mid</center><right>end</right>x<br pad='7'>y", 200);
  ASSERT_EQ(layout.lines.size(), 4u);
  // A centred line starts half the leftover width in: (200 − width) / 2.
  EXPECT_FLOAT_EQ(layout.lines[0].x, (200 - layout.lines[0].width) / 2);
  EXPECT_FLOAT_EQ(layout.lines[1].x, 200 - layout.lines[1].width);
  EXPECT_FLOAT_EQ(layout.lines[2].x, 0);
  // An unpadded line is as tall as the font size, 20 px; the line ended by the padded br is 20 + 7
  // = 27.
  EXPECT_FLOAT_EQ(layout.lines[0].height, 20);
  EXPECT_FLOAT_EQ(layout.lines[2].height, 27);
  // The last line starts below the three lines above it, at 20 + 20 + 27 = 67, and the whole
  // layout adds its own 20 px for 87.
  EXPECT_FLOAT_EQ(layout.lines[3].y, 20 + 20 + 27);
  EXPECT_FLOAT_EQ(layout.height, 20 + 20 + 27 + 20);
  // The first glyph's ink starts one pixel in.
  const TPlacedGlyph& first = layout.lines[2].runs[0].glyphs[0];
  // xMin is in font units and is scaled by scale/128, so this sum is the ink's left edge in
  // quarter pixels; 4.0 is one pixel.
  EXPECT_FLOAT_EQ(first.x + first.font->Glyph(first.glyph).xMin * first.scale / 128, 4.0f);
}

TEST_F(TextLayoutTest, TabMovesThePenAndCursorMarksThePlace) {
  // The tab starts a second run that carries its target position, and the cursor tag records the
  // caret where it appears, after "ab".
  TTextLayout layout = Lay("ab<cursor><tab pos='100'>c");
  ASSERT_EQ(layout.lines[0].runs.size(), 2u);
  EXPECT_EQ(layout.lines[0].runs[1].tabPos, 100);
  // The tab target of 100 px becomes a glyph x of 400 in quarter pixels.
  EXPECT_FLOAT_EQ(layout.lines[0].runs[1].glyphs[0].x, 400);
  EXPECT_EQ(layout.caretLine, 0);
  // The caret x is in pixels and matches the width of "ab" laid out alone.
  EXPECT_NEAR(layout.caretX, WidthOf("ab"), 0.01);
}

TEST_F(TextLayoutTest, SingleByteCharactersWithoutUtf8Mode) {
  // With utf8mode off, each byte is a character of its own, so C3 A9 gives two glyphs and the
  // second one has code 0xA9.
  SetSetting("utf8mode", "0");
  TTextLayout layout = Lay("\xC3\xA9");
  ASSERT_EQ(layout.lines[0].runs[0].glyphs.size(), 2u);
  const TPlacedGlyph& g = layout.lines[0].runs[0].glyphs[1];
  EXPECT_EQ(g.font->Glyph(g.glyph).code, 0xA9u);
}

TEST_F(TextLayoutTest, LinksAreFoundAndColoured) {
  TTextBox box;
  box.SetFont("fonts/default.mvec", 20, 0xFF000000);
  box.SetLinkColors(0xFF0000FF, 0xFFFF0000);
  // The text splits into four runs: "go ", the "north" link, " or " and the "south" link.
  box.SetText("go <a id='3'>north</a> or <a id='4' color='00FF00'>south</a>");
  const TTextLayout& layout = box.Lines();
  const TTextLine& line = layout.lines[0];
  ASSERT_EQ(line.runs.size(), 4u);
  EXPECT_EQ(line.runs[1].linkId, "3");
  EXPECT_EQ(line.runs[1].linkColor, 0xFF0000FFu);
  EXPECT_EQ(line.runs[1].linkHoverColor, 0xFFFF0000u);
  // A run outside any link has an empty id and keeps the box text colour, not a link colour.
  EXPECT_EQ(line.runs[2].linkId, "");
  EXPECT_EQ(line.runs[2].color, 0xFF000000u);
  // A link's own six-digit colour replaces the box link colour and gets full alpha: 00FF00 becomes
  // 0xFF00FF00.
  EXPECT_EQ(line.runs[3].linkColor, 0xFF00FF00u);
  // Both glyph x and endX are in quarter pixels, so their sum / 8 is the run's middle in pixels;
  // adding line.x gives the box x to test.
  auto middle = [&](const TTextRun& run) { return line.x + (run.glyphs.front().x + run.endX) / 8.0f; };
  EXPECT_EQ(box.GetLinkAt(middle(line.runs[1]), 10), "3");
  EXPECT_EQ(box.GetLinkAt(middle(line.runs[3]), 10), "4");
  EXPECT_EQ(box.GetLinkAt(middle(line.runs[2]), 10), "");
  // y 25 is below the 20 px line, so nothing is hit there even at the link's x.
  EXPECT_EQ(box.GetLinkAt(middle(line.runs[1]), 25), "");  // below the line

  // In a 100 px high box the line is drawn 40 (centre) or 80 (bottom)
  // pixels lower, and is hit there.
  box.SetSize(0, 100);
  struct Case {
    int align;
    float drawnAt;  // the middle of the drawn line
  } cases[] = {{kVAlignTop, 10}, {kVAlignCenter, 50}, {kVAlignBottom, 90}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.align);
    box.SetAlignment(c.align);
    EXPECT_EQ(box.GetLinkAt(middle(line.runs[1]), c.drawnAt), "3");
    // With top alignment the line is drawn at y 10 itself, so the miss at 10 is checked only for
    // the other two alignments.
    if (c.align != kVAlignTop) {
      EXPECT_EQ(box.GetLinkAt(middle(line.runs[1]), 10), "");
    }
  }
}

TEST_F(TextLayoutTest, TextBoxLaysOutOnlyAfterChangesAndReusesGlyphs) {
  TTextBox box;
  box.SetFont("fonts/default.mvec", 16, 0xFF000000);
  box.SetSize(100, 50);
  box.SetText("hello <b>world</b>, hello again");
  TArgbSurface surface(120, 60, 0xFFFFFFFF);
  box.Draw(surface, TTextDrawParams{});
  // Counts the rasterizations after the first draw. The repeat draw, the extent query and the
  // no-op changes below must not add any.
  const size_t rasterized = GlyphCache().Rasterizations();
  const std::vector<uint32_t> first = surface.Pixels();
  // Refills with white so the second draw starts from the same pixels as the first, and any
  // difference would come from the draw itself.
  surface.Fill(0xFFFFFFFF);
  box.Draw(surface, TTextDrawParams{});
  float w, h;
  box.GetTextExtent(w, h);
  // Setting the same text again and changing only the height must not trigger a new layout, so the
  // count stays at 1.
  box.SetText("hello <b>world</b>, hello again");
  box.SetSize(100, 80);  // height only moves the text vertically
  EXPECT_EQ(box.LayoutCount(), 1u);
  EXPECT_EQ(GlyphCache().Rasterizations(), rasterized);
  EXPECT_EQ(surface.Pixels(), first);
  // New text is laid out when something next asks for the layout, here the extent query.
  box.SetText("changed");
  box.GetTextExtent(w, h);
  EXPECT_EQ(box.LayoutCount(), 2u);
  // A width change and a font change made together cost just one layout, done when Lines() is
  // called.
  box.SetSize(60, 80);
  box.SetFont("fonts/serif.mvec", 16, 0xFF000000);
  box.Lines();
  EXPECT_EQ(box.LayoutCount(), 3u);
}

TEST_F(TextLayoutTest, VerticalAlignmentPlacesTheTextInTheBoxHeight) {
  // One 20 px line in a 100 px high box, drawn at the top, centre and
  // bottom: the first inked row moves by 40 and then 80 pixels.
  auto firstInkedRow = [&](int flags) {
    TTextBox box;
    box.SetFont("fonts/default.mvec", 20, 0xFF000000);
    box.SetSize(100, 100);
    box.SetAlignment(flags);
    box.SetText("T");
    TArgbSurface s(100, 100, 0xFFFFFFFF);
    box.Draw(s, TTextDrawParams{});
    // Scans row by row from the top and returns the first row that has any non-white pixel, or −1
    // if nothing was drawn.
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 100; ++x)
        if (s.Pixel(x, y) != 0xFFFFFFFFu) return y;
    return -1;
  };
  int top = firstInkedRow(kVAlignTop);
  ASSERT_GE(top, 0);
  EXPECT_EQ(firstInkedRow(kVAlignCenter), top + 40);
  EXPECT_EQ(firstInkedRow(kVAlignBottom), top + 80);
}

}  // namespace

namespace {

TEST_F(TextLayoutTest, RedrawsFollowHoverAndWholePixelMoves) {
  TTextBox box;
  box.SetFont("fonts/default.mvec", 16, 0xFF000000);
  box.SetLinkColors(0xFF0000FF, 0xFFFF0000);
  box.SetText("<a id='3'>link</a>");
  auto draw = [&](float x, float y) {
    TArgbSurface s(60, 40, 0xFFFFFFFF);
    // Draws at the given box position into a new white surface each time, so earlier draws cannot
    // leave ink behind.
    box.Draw(s, TTextDrawParams{x, y});
    return s;
  };
  auto hasColour = [](const TArgbSurface& s, uint32_t argb) {
    for (uint32_t p : s.Pixels())
      if (p == argb) return true;
    return false;
  };
  TArgbSurface plain = draw(2, 2);
  // At least one fully covered pixel shows the exact normal link colour.
  EXPECT_TRUE(hasColour(plain, 0xFF0000FF));
  // Changing the hover link alone, with no new text, switches the link to its hover colour on the
  // next draw.
  box.SetHoverLink("3");
  TArgbSurface hovered = draw(2, 2);
  EXPECT_TRUE(hasColour(hovered, 0xFFFF0000));
  EXPECT_FALSE(hasColour(hovered, 0xFF0000FF));
  // Moved by (3, 4): the same picture, shifted.
  TArgbSurface moved = draw(5, 6);
  // The loop bounds keep the shifted reads inside the 60×40 surface; a move by whole pixels must
  // reproduce the picture exactly.
  for (int y = 0; y + 4 < 40; ++y)
    for (int x = 0; x + 3 < 60; ++x) ASSERT_EQ(moved.Pixel(x + 3, y + 4), hovered.Pixel(x, y)) << x << "," << y;
  // A quarter-pixel move draws differently placed glyphs.
  EXPECT_NE(draw(5.25f, 6).Pixels(), moved.Pixels());
}

}  // namespace

namespace {

TEST_F(TextLayoutTest, TextSpriteRenderAddsTheOffsetAfterScaling) {
  auto firstInkedRow = [&](bool afterScale, float scale) {
    // The setting is read when the box is constructed, which is why each call builds a new box
    // after SetSetting and checks OffsetAfterScale.
    SetSetting("textspriterender", afterScale ? "1" : "0");
    TTextBox box;
    EXPECT_EQ(box.OffsetAfterScale(), afterScale);
    box.SetFont("fonts/default.mvec", 20, 0xFF000000);
    box.SetSize(100, 100);
    box.SetAlignment(kVAlignBottom);  // 80 pixels above the one line
    box.SetText("T");
    TArgbSurface s(100, 300, 0xFFFFFFFF);
    TTextDrawParams params;
    params.scale = scale;
    box.Draw(s, params);
    for (int y = 0; y < 300; ++y)
      for (int x = 0; x < 100; ++x)
        if (s.Pixel(x, y) != 0xFFFFFFFFu) return y;
    return -1;
  };
  // At scale 1 it makes no difference whether the offset is added before or after scaling.
  EXPECT_EQ(firstInkedRow(false, 1), firstInkedRow(true, 1));
  // At scale 2 the 80 px bottom-alignment offset stays 80 when it is added after scaling, and
  // becomes 160 when it is scaled too. The difference is 80, allowing one row for rounding.
  EXPECT_NEAR(firstInkedRow(false, 2) - firstInkedRow(true, 2), 80, 1);
}

}  // namespace

namespace {

TEST_F(TextLayoutTest, AbsurdNumbersAndPositionsAreHarmless) {
  // A huge tab position and a huge font size are clamped, and a negative pad is ignored; the br
  // still ends the line.
  TTextLayout layout = Lay("a<tab pos='99999999999'>b<font size='99999999999'>c</font><br pad='-5'>d");
  ASSERT_EQ(layout.lines.size(), 2u);
  const TTextLine& first = layout.lines[0];
  ASSERT_EQ(first.runs.size(), 3u);
  // The tab position is capped at 100000.
  EXPECT_EQ(first.runs[1].tabPos, 100000);
  // The font size is capped at 400.
  EXPECT_EQ(first.runs[2].size, 400);
  EXPECT_FLOAT_EQ(layout.lines[1].height, 20);  // a negative pad adds nothing

  // Drawn far away, at a position that is not a number, or after a
  // tab far beyond any target: nothing lands on the surface.
  TTextBox box;
  box.SetFont("fonts/default.mvec", 20, 0xFF000000);
  box.SetText("x<tab pos='99999999'>y");
  TArgbSurface s(40, 30, 0xFFFFFFFF);
  // Each bad value is tried as x and then as y: very far right, far left, NaN and infinity. The
  // box also contains a tab far past any target.
  for (float x : {1.0e30f, -1.0e12f, NAN, INFINITY}) {
    box.Draw(s, TTextDrawParams{x, 5});
    box.Draw(s, TTextDrawParams{5, x});
  }
  for (uint32_t p : s.Pixels()) ASSERT_EQ(p, 0xFFFFFFFFu);
  // A normal draw afterwards still puts ink on the surface, so the blank result above comes from
  // the positions and not from a broken box.
  box.Draw(s, TTextDrawParams{2, 2});
  EXPECT_NE(s.Pixels(), std::vector<uint32_t>(40 * 30, 0xFFFFFFFFu));
}

}  // namespace
