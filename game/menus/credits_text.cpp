/*
 * Parses the credits text into three parallel columns of lines and joins a column back into
 * markup. Each input line adds exactly one entry to every column, so the columns always stay the
 * same length and Lines() can count the centre alone.
 */
#include "game/menus/credits_text.h"

#include <cstdio>

namespace {

constexpr size_t kMaxLine = 1023;

std::string_view Trim(std::string_view s) {
  size_t b = s.find_first_not_of(" \t");
  // A line of only spaces and tabs becomes empty instead of reaching substr with npos.
  if (b == std::string_view::npos) return {};
  size_t e = s.find_last_not_of(" \t");
  return s.substr(b, e - b + 1);
}

// '[' and ']' become the font markup of the header colour.
std::string HeaderMarkup(std::string_view line, const std::string& open) {
  std::string out;
  out.reserve(line.size());
  for (char c : line) {
    if (c == '[') out += open;
    else if (c == ']') out += "</font>";
    else out += c;
  }
  return out;
}

}  // namespace

CreditsColumns ReadCreditsText(std::string_view text, uint32_t headerArgb) {
  char open[40];
  // Written as RRGGBBAA: 0xFF336699 gives '336699ff'. The 40-byte buffer holds the 23 characters
  // of the tag.
  std::snprintf(open, sizeof open, "<font color='%02x%02x%02x%02x'>", unsigned(headerArgb >> 16 & 0xFF),
                unsigned(headerArgb >> 8 & 0xFF), unsigned(headerArgb & 0xFF), unsigned(headerArgb >> 24));
  CreditsColumns columns;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    // Once past the final newline the loop ends, so a trailing newline adds no empty line and
    // empty text gives no lines at all.
    at = end + 1;
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // The cut comes before trimming, so leading spaces count toward the limit.
    if (line.size() > kMaxLine) line = line.substr(0, kMaxLine);
    line = Trim(line);
    size_t bar = line.find('|');
    if (bar != std::string_view::npos) {
      columns.left.push_back(HeaderMarkup(line.substr(0, bar), open));
      columns.right.push_back(HeaderMarkup(line.substr(bar + 1), open));
      columns.centre.emplace_back();
    } else {
      columns.left.emplace_back();
      columns.right.emplace_back();
      columns.centre.push_back(HeaderMarkup(line, open));
    }
  }
  return columns;
}

void PadCredits(CreditsColumns& columns, int lines) {
  for (int i = 0; i < lines; ++i) {
    columns.left.emplace_back();
    columns.centre.emplace_back();
    columns.right.emplace_back();
  }
}

std::string CreditsMarkup(const std::vector<std::string>& lines) {
  std::string out;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i) out += "<br>";
    out += lines[i];
  }
  return out;
}
