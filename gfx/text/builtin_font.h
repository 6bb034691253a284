#pragma once
// The font image the program carries (an "MVC4" image of 468 glyphs made by
// lkfont), used for the name "__DEFAULT" and whenever no font file can be
// read or parsed.
#include <cstddef>

const unsigned char* BuiltinFontImage();
size_t BuiltinFontImageSize();
