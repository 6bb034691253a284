/*
 * Converts between raw bytes and entity text. The writer calls XmlEscape and the tokenizer runs
 * XmlUnescape on every token. A byte escaped as "&#N;" unescapes to the same byte, so non-ASCII
 * text round-trips one byte at a time.
 */
#include "res/xml/xml_escape.h"

#include <cctype>
#include <cstring>

namespace {

struct NamedEntity {
  const char* name;  // the bytes after '&'
  size_t length;
  char value;
};

// Each name includes its ';', and length counts it, so a match by memcmp over length bytes
// requires the ';'.
const NamedEntity kNamedEntities[] = {
    {"amp;", 4, '&'}, {"lt;", 3, '<'}, {"gt;", 3, '>'}, {"quot;", 5, '"'}, {"apos;", 5, '\''},
};

// The low eight bits of the number at `p` (up to `end`), read like atoi: white
// space, an optional sign, then decimal digits. A leading 'x' or 'X' reads
// hexadecimal digits instead. Working modulo 256 keeps huge numbers defined.
unsigned char CharacterReferenceValue(const char* p, const char* end) {
  while (p < end && isspace(static_cast<unsigned char>(*p))) ++p;
  // Example: "x41" gives 0x41 = 65. A text with no digits, such as "abc", gives 0.
  if (p < end && (*p == 'x' || *p == 'X')) {
    ++p;
    unsigned value = 0;
    while (p < end && isxdigit(static_cast<unsigned char>(*p))) {
      int c = static_cast<unsigned char>(*p++);
      int digit = isdigit(c) ? c - '0' : (tolower(c) - 'a' + 10);
      value = (value * 16 + static_cast<unsigned>(digit)) & 0xFF;
    }
    return static_cast<unsigned char>(value);
  }
  bool negative = false;
  if (p < end && (*p == '+' || *p == '-')) negative = *p++ == '-';
  unsigned value = 0;
  while (p < end && isdigit(static_cast<unsigned char>(*p))) value = (value * 10 + (*p++ - '0')) & 0xFF;
  // Example: "-1" reads 1, then (256 - 1) & 0xFF = 255. "321" gives 65 because each step is
  // reduced modulo 256.
  if (negative) value = (0x100 - value) & 0xFF;
  return static_cast<unsigned char>(value);
}

}  // namespace

std::string XmlEscape(const std::string& text) {
  std::string out;
  // One byte can grow to six ("&quot;", "&#255;"), so this is only a first guess and the string
  // may still reallocate.
  out.reserve(text.size() * 2);
  for (unsigned char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default:
        // Example: the UTF-8 bytes 0xC3 0xA9 become "&#195;&#169;". Byte 127 is copied unchanged.
        if (c < 32 || c > 127) {
          out += "&#";
          out += std::to_string(static_cast<int>(c));
          out += ';';
        } else {
          out += static_cast<char>(c);
        }
    }
  }
  return out;
}

void XmlUnescape(std::string& token, bool& startsEscaped) {
  startsEscaped = false;
  const char* data = token.data();
  const size_t n = token.size();
  size_t in = 0, out = 0;
  // Writing never overtakes reading, so the token is rewritten in place.
  char* dst = token.data();
  while (in < n) {
    // A '&' that is the last byte cannot start an entity and is copied.
    if (data[in] == '&' && in + 1 < n) {
      if (data[in + 1] == '#') {
        // The ';' may be anywhere later. In "&#12 x;" the number text runs up to that ';', and
        // CharacterReferenceValue stops at the space, giving 12.
        const void* semi = memchr(data + in + 2, ';', n - (in + 2));
        if (semi) {
          const char* s = static_cast<const char*>(semi);
          // Only the first output byte counts. "&lt;b" reports true and "a&lt;" does not, which
          // lets the tag reader tell a literal "<" from markup.
          if (out == 0) startsEscaped = true;
          dst[out++] = static_cast<char>(CharacterReferenceValue(data + in + 2, s));
          in = static_cast<size_t>(s - data) + 1;
          continue;
        }
      } else {
        bool replaced = false;
        for (const NamedEntity& e : kNamedEntities) {
          // The length check keeps memcmp inside the token.
          if (n - (in + 1) >= e.length && memcmp(data + in + 1, e.name, e.length) == 0) {
            if (out == 0) startsEscaped = true;
            dst[out++] = e.value;
            in += 1 + e.length;
            replaced = true;
            break;
          }
        }
        if (replaced) continue;
      }
    }
    dst[out++] = data[in++];
  }
  // Each replacement consumes at least three input bytes for one output byte, so out never exceeds
  // in and the string only shrinks.
  token.resize(out);
}
