/*
 * Finds UTF-8 character boundaries by strict decoding: Utf8CharLength accepts a sequence only when
 * its lead byte, continuation bytes and decoded value are all in range, and the other helpers step
 * through strings by it, either failing on a rejected byte or treating it as a one-byte stray.
 */
#include "ui/widgets/utf8_text.h"

size_t Utf8CharLength(const std::string& s, size_t pos) {
  if (pos >= s.size()) return 0;
  auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  unsigned char c = byte(pos);
  if (c < 0x80) return 1;
  size_t n;
  uint32_t cp;
  // Leads 0xC0 and 0xC1 could only start overlong two-byte forms and are rejected here, as are
  // 0x80–0xBF and everything from 0xF5.
  if (c >= 0xC2 && c <= 0xDF) {
    n = 2;
    cp = c & 0x1F;
  } else if (c >= 0xE0 && c <= 0xEF) {
    n = 3;
    cp = c & 0x0F;
  } else if (c >= 0xF0 && c <= 0xF4) {
    n = 4;
    cp = c & 0x07;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the string is rejected.
  if (pos + n > s.size()) return 0;
  for (size_t i = 1; i < n; ++i) {
    if ((byte(pos + i) & 0xC0) != 0x80) return 0;
    cp = cp << 6 | (byte(pos + i) & 0x3F);
  }
  // Overlong three- and four-byte forms, surrogates and values past 0x10FFFF give 0. Example: C3
  // A9 decodes to 0xE9 with length 2.
  if ((n == 3 && cp < 0x800) || (n == 4 && (cp < 0x10000 || cp > 0x10FFFF)) || (cp >= 0xD800 && cp <= 0xDFFF))
    return 0;
  return n;
}

bool IsValidUtf8(const std::string& s) {
  for (size_t pos = 0; pos < s.size();) {
    size_t n = Utf8CharLength(s, pos);
    if (n == 0) return false;
    pos += n;
  }
  return true;
}

uint32_t Utf8CodePoint(const std::string& s, size_t pos) {
  size_t n = Utf8CharLength(s, pos);
  // Not well-formed: the byte itself, or 0 past the end.
  if (n == 0) return pos < s.size() ? static_cast<unsigned char>(s[pos]) : 0;
  auto byte = [&](size_t i) { return static_cast<unsigned char>(s[i]); };
  if (n == 1) return byte(pos);
  uint32_t cp = byte(pos) & (n == 2 ? 0x1F : n == 3 ? 0x0F : 0x07);
  for (size_t i = 1; i < n; ++i) cp = cp << 6 | (byte(pos + i) & 0x3F);
  return cp;
}

size_t Utf8CharCount(const std::string& s) {
  size_t count = 0;
  for (size_t pos = 0; pos < s.size(); ++count) {
    size_t n = Utf8CharLength(s, pos);
    pos += n ? n : 1;
  }
  return count;
}

size_t Utf8PreviousStart(const std::string& s, size_t pos) {
  if (pos == 0) return 0;
  // A character is at most four bytes: try the longest that ends at pos.
  for (size_t back = 4; back >= 2; --back)
    if (pos >= back && Utf8CharLength(s, pos - back) == back) return pos - back;
  // No 2- to 4-byte sequence ends exactly at pos, so the previous byte counts alone.
  return pos - 1;
}

std::string Utf8Sanitized(const std::string& s) {
  std::string out;
  out.reserve(s.size());
  for (size_t pos = 0; pos < s.size();) {
    size_t n = Utf8CharLength(s, pos);
    if (n) out.append(s, pos, n);
    pos += n ? n : 1;
  }
  return out;
}
