#pragma once
// The XML reader's tokenizer.
#include <string>

class TGetChar;

// Reads the next token: white space is skipped; "<", ">" and "=" are tokens
// of their own; a double quote starts a quoted token that runs to the next
// double quote; any other token runs to white space or one of "<>=". A name
// written directly before "/>" comes back without the "/", which is left for
// the next token. The token is unescaped (XmlUnescape), which sets
// `startsEscaped`. `quoted` tells a quoted token; `length` is the token's
// length, 0 at the end of input (or for an empty quoted token).
std::string NextToken(TGetChar& source, bool& quoted, bool& startsEscaped, int& length);
