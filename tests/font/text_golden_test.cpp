// Golden images of laid-out and drawn text. Each case draws black-on-white
// (or as its markup says) into an ARGB surface and compares with
// tests/data/font/NAME.png; run with LK_UPDATE_GOLDEN=1 to rewrite them.
#include <string>

#include "gfx/text/argb_surface.h"
#include "gfx/text/text_box.h"
#include "tests/font/font_fixture.h"

namespace {

// A case draws its markup in a box boxWidth wide onto a surface of width × height, placed at (x,
// y) with the given rotation and scale.
struct GoldenCase {
  const char* name;
  const char* markup;
  int boxWidth;
  int alignment;
  int width, height;    // surface
  float x, y;           // box position
  float rotation, scale;
  const char* hoverLink;  // link id, "" for none
};

// Each soft-hyphen byte pair ends its literal, because a following hex letter, such as the b in
// "be", would otherwise be read as part of the \xAD escape.
const GoldenCase kCases[] = {
    {"wrap",
     "The quick brown fox jumps over the lazy dog. Extra\xC2\xAD"
     "ordinarily long words break at soft hyphens: un\xC2\xAD"
     "be\xC2\xAD"
     "liev\xC2\xAD"
     "ably.",
     200, kHAlignLeft, 220, 150, 10, 5, 0, 1, ""},
    {"align", "<left>Left side</left><center>Centred line</center><right>Right side</right>", 220, kHAlignLeft, 240,
     80, 10, 5, 0, 1, ""},
    {"fonts",
     "Sans <font face='fonts/serif.mvec'>Serif</font> <font size='28'>Big</font> "
     "<font color='FF000080'>half red</font> <font color='#0000FF'>blue</font> back",
     0, kHAlignLeft, 420, 44, 4, 4, 0, 1, ""},
    {"styles", "plain <b>bold</b> <i>italic</i> <u>underlined</u> <b><i>both</i></b>", 0, kHAlignLeft, 380, 34, 4,
     4, 0, 1, ""},
    {"links", "Go <a id='1'>north</a> or <a id='2' color='00A000'>south</a>.", 0, kHAlignLeft, 220, 34, 4, 4, 0, 1,
     "1"},
    {"outline", "<outline color='FF8000' size='2'><font color='FFFFFF' size='24'>Outlined</font></outline> text", 0,
     kHAlignLeft, 260, 44, 6, 6, 0, 1, ""},
    {"rotated", "Rotated <u>text</u>", 0, kHAlignLeft, 200, 140, 30, 20, 30, 1.5f, ""},
};

class TextGoldenTest : public FontFixture, public ::testing::WithParamInterface<GoldenCase> {};

TEST_P(TextGoldenTest, MatchesReferenceImage) {
  const GoldenCase& c = GetParam();
  TTextBox box;
  // Every case starts from the default font at size 18 in opaque black, with two fixed link
  // colours.
  box.SetFont("fonts/default.mvec", 18, 0xFF000000);
  box.SetLinkColors(0xFF2040C0, 0xFFE02020);
  box.SetSize(static_cast<float>(c.boxWidth), 0);
  box.SetAlignment(c.alignment);
  box.SetHoverLink(c.hoverLink);
  box.SetText(c.markup);
  TArgbSurface surface(c.width, c.height, 0xFFFFFFFF);
  // The outline case gets a coloured background, so its white glyphs and their outline both stand
  // apart from the surface.
  if (std::string(c.name) == "outline") surface.Fill(0xFF3060A0);
  TTextDrawParams params;
  params.x = c.x;
  params.y = c.y;
  params.rotation = c.rotation;
  params.scale = c.scale;
  box.Draw(surface, params);
  // The comparison uses the default tolerance of 24 per channel.
  ExpectMatchesGolden(surface, c.name);
}

// Each instance is named after its case's name field, so a failing test and its golden file share
// the same word, such as wrap.
INSTANTIATE_TEST_SUITE_P(Text, TextGoldenTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
