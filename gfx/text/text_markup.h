#pragma once
// Pieces of the text markup: reading characters (UTF-8 or one byte each),
// normalising the contents of a tag, finding attributes and reading colours.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The character at `pos`, advancing `pos` past it. With `utf8`, a lead byte
// of 0xF0 and above starts 4 bytes, 0xE0 3, 0xC0 2; a sequence cut short by
// the end of the text ends there.
uint32_t ReadTextChar(std::string_view text, size_t& pos, bool utf8);

// At most this many characters of a tag are kept.
inline constexpr size_t kMaxTagLength = 128;

// The tag text between '<' and '>' as tags are matched: spaces outside
// quotes dropped, letters lower-cased except from an '=' to the next space.
std::string NormalizeTag(std::string_view raw);

// The quoted value of attribute `name` (searched anywhere in the tag, then
// '=' and a single or double quote). False when absent or not quoted.
bool FindTagAttribute(const std::string& tag, std::string_view name, std::string& value);

// "RRGGBB" (opaque) or "RRGGBBAA", with an optional leading '#', as
// 0xAARRGGBB. False for anything else.
bool ParseFontColor(const std::string& text, uint32_t& argb);
// "RRGGBB" with an optional '#', opaque.
bool ParseRgbColor(const std::string& text, uint32_t& argb);
