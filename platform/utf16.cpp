/*
 * Decodes UTF-8 by hand. The lead byte gives the sequence length and its payload bits, each
 * continuation byte adds six more bits, and code points from 0x10000 up are split into surrogate
 * pairs. A stray continuation byte is skipped on its own, and a cut-off sequence is dropped.
 */
#include "platform/utf16.h"

namespace platform {

std::vector<uint32_t> Utf8ToUtf16Units(const std::string& text) {
  std::vector<uint32_t> out;
  const unsigned char* p = reinterpret_cast<const unsigned char*>(text.c_str());
  const unsigned char* end = p + text.size();
  while (p < end) {
    uint32_t cp;
    int n;
    if (*p < 0x80) { cp = *p; n = 1; }
    else if (*p >= 0xF0) { cp = *p & 0x07; n = 4; }
    else if (*p >= 0xE0) { cp = *p & 0x0F; n = 3; }
    else if (*p >= 0xC0) { cp = *p & 0x1F; n = 2; }
    else { ++p; continue; }
    int i = 1;
    // For example, "é" is C3 A9: the lead byte gives cp = 0x03, and then (0x03 << 6) | 0x29 =
    // 0xE9.
    for (; i < n && p + i < end && (p[i] & 0xC0) == 0x80; ++i) cp = (cp << 6) | (p[i] & 0x3F);
    p += i;
    // p has already moved past the bytes consumed, so the byte that broke the sequence is read
    // next as a new lead byte.
    if (i < n) continue;
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(0xD800 + (cp >> 10));
      out.push_back(0xDC00 + (cp & 0x3FF));
    } else {
      out.push_back(cp);
    }
  }
  return out;
}

}  // namespace platform
