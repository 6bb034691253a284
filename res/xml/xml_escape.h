#pragma once
// Entity rules shared by the XML reader, the XML writer and the string
// tables' cell texts.
#include <string>

// Bytes below 32 or above 127 become "&#N;" (N decimal); & < > " ' become
// their named entities; everything else is copied.
std::string XmlEscape(const std::string& text);

// Replaces, in place and left to right, "&#N;" (decimal, or hexadecimal
// after "&#x") by the byte N mod 256 when a ';' follows anywhere later in the
// token, and the five named entities amp, lt, gt, quot and apos by their
// characters. Any other '&' stays. `startsEscaped` is set when a replacement
// was made at the first byte. The token is cut to its new length.
void XmlUnescape(std::string& token, bool& startsEscaped);
