#pragma once
// The font cache: font name → parsed font, loaded once and kept for the
// program's lifetime. Main thread only.
#include <memory>
#include <string>

#include "gfx/text/vector_font.h"

// The font file used when a named one is missing, and by text for
// characters the chosen font lacks.
inline constexpr char kDefaultFontFile[] = "fonts/default.mvec";
// The name that always means the built-in font image.
inline constexpr char kBuiltinFontName[] = "__DEFAULT";

// The font for `name`: the file of that virtual name, else
// "fonts/default.mvec", else the built-in font. A file that cannot be
// parsed is refused with "Font not found: %s" and the built-in font is
// used in its place. Null only if the built-in image itself is unusable.
std::shared_ptr<const TVectorFont> GetFont(const std::string& name);

// The parsed built-in font image (parsed once).
std::shared_ptr<const TVectorFont> BuiltinFont();

// Forgets every cached font (tests, shut-down).
void ResetFontCache();
