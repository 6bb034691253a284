/*
 * Reads the markup's characters and tag pieces: ReadTextChar decodes one character and advances
 * the position, NormalizeTag brings a tag's contents to the form tags are matched in,
 * FindTagAttribute pulls a quoted value out of such a tag, and the two colour readers turn hex
 * digits into 0xAARRGGBB.
 */
#include "gfx/text/text_markup.h"

#include <cctype>

uint32_t ReadTextChar(std::string_view text, size_t& pos, bool utf8) {
  if (pos >= text.size()) return 0;
  auto lead = static_cast<unsigned char>(text[pos++]);
  // Without UTF-8, and for any byte below 0xC0 (a lone continuation byte included), the byte
  // itself is the character.
  if (!utf8 || lead < 0xC0) return lead;
  int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : 1;
  // The lead byte keeps 5, 4 or 3 payload bits for 1, 2 or 3 extra bytes: "é" as C3 A9 gives 0x03,
  // then 0x03 << 6 | 0x29 = 0xE9.
  uint32_t code = lead & (0x3F >> extra);
  for (int i = 0; i < extra && pos < text.size(); ++i) code = code << 6 | (static_cast<unsigned char>(text[pos++]) & 0x3F);
  return code;
}

std::string NormalizeTag(std::string_view raw) {
  std::string out;
  char quote = 0;
  bool keepCase = false;
  for (char c : raw) {
    // The limit counts kept characters, so spaces that are dropped do not use it up.
    if (out.size() >= kMaxTagLength) break;
    if (quote) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    }
    if (c == ' ') {
      keepCase = false;
      if (!quote) continue;
    }
    if (c == '=') keepCase = true;
    out.push_back(keepCase ? c : static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  }
  return out;
}

bool FindTagAttribute(const std::string& tag, std::string_view name, std::string& value) {
  for (size_t at = tag.find(name); at != std::string::npos; at = tag.find(name, at + 1)) {
    size_t p = at + name.size();
    // An occurrence not followed at once by '=' and at least one more character is skipped, and
    // the search goes on from the next byte.
    if (p + 1 >= tag.size() || tag[p] != '=') continue;
    char quote = tag[p + 1];
    if (quote != '"' && quote != '\'') continue;
    size_t end = tag.find(quote, p + 2);
    if (end == std::string::npos) continue;
    value = tag.substr(p + 2, end - p - 2);
    return true;
  }
  return false;
}

namespace {

bool ParseHex(const std::string& text, size_t digits, uint32_t& out) {
  size_t start = !text.empty() && text[0] == '#' ? 1 : 0;
  // An empty text fails here, as does any length other than the digit count after an optional '#'.
  if (text.size() - start != digits) return false;
  uint32_t v = 0;
  for (size_t i = start; i < text.size(); ++i) {
    char c = text[i];
    if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    v = v << 4 | static_cast<uint32_t>(std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : (std::tolower(c) - 'a' + 10));
  }
  out = v;
  return true;
}

}  // namespace

bool ParseFontColor(const std::string& text, uint32_t& argb) {
  uint32_t v;
  if (ParseHex(text, 6, v)) {
    argb = 0xFF000000u | v;
    return true;
  }
  if (ParseHex(text, 8, v)) {
    // The last pair is alpha and moves to the top: "11223344" reads as 0x11223344 and becomes
    // 0x44112233.
    argb = (v & 0xFF) << 24 | v >> 8;
    return true;
  }
  return false;
}

bool ParseRgbColor(const std::string& text, uint32_t& argb) {
  uint32_t v;
  if (!ParseHex(text, 6, v)) return false;
  argb = 0xFF000000u | v;
  return true;
}
