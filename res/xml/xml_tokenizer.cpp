/*
 * Splits a byte source into the tokens that ParseContent and ReadTag consume. It reads whole UTF-8
 * sequences so a multi-byte character's bytes stay together. The sequence that ends a token is
 * pushed back so it starts the next one. Every token passes through XmlUnescape before it is
 * returned.
 */
#include "res/xml/xml_tokenizer.h"

#include <cctype>

#include "res/xml/xml_char_source.h"
#include "res/xml/xml_escape.h"

namespace {

bool IsDelimiter(int c) { return c == '<' || c == '>' || c == '='; }

}  // namespace

std::string NextToken(TGetChar& source, bool& quoted, bool& startsEscaped, int& length) {
  std::string token;
  token.reserve(256);
  quoted = false;
  startsEscaped = false;
  length = 0;

  unsigned char seq[4];
  int count = 0;
  int c;
  do {
    c = source.GetSequence(seq, count);
    // End of input before any token: empty, unquoted, length 0.
    if (c < 0) return token;
  } while (isspace(c));

  if (IsDelimiter(c)) {
    token += static_cast<char>(c);
  } else {
    if (c == '"')
      quoted = true;
    else
      source.UngetSequence(seq, count);
    for (;;) {
      c = source.GetSequence(seq, count);
      if (c < 0) break;
      if (quoted) {
        if (c == '"') break;
      } else if (isspace(c) || IsDelimiter(c)) {
        source.UngetSequence(seq, count);
        // The size check keeps a lone "/" intact, as in "a / >".
        if (c == '>' && token.size() > 1 && token.back() == '/') {
          // "name/>": leave the "/" for the next token so that the tag
          // reader sees the name, then "/", then ">".
          source.Unget('/');
          token.pop_back();
        }
        break;
      }
      token.append(reinterpret_cast<const char*>(seq), static_cast<size_t>(count));
    }
  }
  // Unescaping comes after the quotes are stripped, so "&quot;" inside a quoted value becomes a
  // literal '"'.
  XmlUnescape(token, startsEscaped);
  length = static_cast<int>(token.size());
  return token;
}
