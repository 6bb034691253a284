#pragma once
// UTF-8 helpers for text edits: character boundaries, validation and
// counting. Byte mode treats every byte as one character.
#include <cstddef>
#include <cstdint>
#include <string>

// The byte length of the well-formed UTF-8 character at `pos` (no
// overlongs, surrogates or values above U+10FFFF), or 0 when there is none.
size_t Utf8CharLength(const std::string& s, size_t pos);
// True when the whole string is well-formed UTF-8.
bool IsValidUtf8(const std::string& s);
// The code point of the well-formed character at `pos` (the byte itself
// when it is not one).
uint32_t Utf8CodePoint(const std::string& s, size_t pos);
// Number of characters (well-formed sequences; a stray byte counts one).
size_t Utf8CharCount(const std::string& s);
// Start of the character before `pos` (pos − 1 for a stray byte).
size_t Utf8PreviousStart(const std::string& s, size_t pos);
// The string with every ill-formed byte removed.
std::string Utf8Sanitized(const std::string& s);
