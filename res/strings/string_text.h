#pragma once
// Text rules shared by the script-facing string functions.
#include <string>

class TStringTable;

// The two characters backslash and 'n' become a line break.
std::string ConvertLineBreaks(const std::string& text);

// Splits a speech line at its first ':' when that is not the first
// character: speaker before, line after (nothing trimmed); otherwise the
// speaker is empty and the line is the whole text. "#####" counts as "".
void SplitSpeechLine(const std::string& text, std::string& speaker, std::string& line);

// The localized-text lookup of actors and items: LookupWithParams with empty
// parameters and line breaks converted; an empty result logs
// "Failed to find localized text for [label]" and gives the label itself.
std::string LookupLocalizedText(const TStringTable& table, const std::string& label);

// "_GetString" of window scripts: a text beginning with '#' is a literal (the
// rest of it, unchanged); any other text is a label for LookupWithParams,
// with line breaks converted.
std::string GetWindowString(const TStringTable& table, const std::string& text, const std::string& p1 = std::string(),
                            const std::string& p2 = std::string(), const std::string& p3 = std::string(),
                            const std::string& p4 = std::string(), const std::string& p5 = std::string());
