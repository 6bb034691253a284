/*
 * Text helpers over TStringTable lookups for scripts, actors and items. Backslash-n pairs become
 * line breaks, speech lines split at a colon, and window strings may bypass the table.
 */
#include "res/strings/string_text.h"

#include "app/log.h"
#include "res/strings/string_table.h"

std::string ConvertLineBreaks(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // Only a backslash followed by 'n' is replaced: the four characters a, backslash, n, b become
    // "a", a line break, "b". A trailing backslash is kept.
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
      out += '\n';
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

void SplitSpeechLine(const std::string& text, std::string& speaker, std::string& line) {
  // The failed-lookup marker counts as empty text.
  const std::string whole = text == "#####" ? std::string() : text;
  size_t colon = whole.find(':');
  // A colon at position 0 does not split, so ":hi" stays whole with no speaker.
  if (colon != std::string::npos && colon != 0) {
    speaker = whole.substr(0, colon);
    line = whole.substr(colon + 1);
  } else {
    speaker.clear();
    line = whole;
  }
}

std::string LookupLocalizedText(const TStringTable& table, const std::string& label) {
  std::string text = ConvertLineBreaks(table.LookupWithParams(label));
  // A failed lookup gives "#####", which is not empty. Only a label whose text resolves to nothing
  // reaches this branch.
  if (text.empty()) {
    Log("Failed to find localized text for [%s]\n", label.c_str());
    return label;
  }
  return text;
}

std::string GetWindowString(const TStringTable& table, const std::string& text, const std::string& p1,
                            const std::string& p2, const std::string& p3, const std::string& p4,
                            const std::string& p5) {
  // The literal path skips line-break conversion, so "#a" followed by backslash-n returns "a" and
  // the backslash-n unchanged.
  if (!text.empty() && text[0] == '#') return text.substr(1);
  return ConvertLineBreaks(table.LookupWithParams(text, p1, p2, p3, p4, p5));
}
