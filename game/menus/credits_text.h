#pragma once
// The credits file as three columns of text lines. Each line is trimmed of
// spaces and tabs; '[' and ']' start and end the header colour. A line with
// a '|' puts its left part in the left column and its right part in the
// right one (the centre gets an empty line); any other line goes to the
// centre (the side columns get empty lines). Lines are cut at 1023
// characters.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct CreditsColumns {
  std::vector<std::string> left, centre, right;
  size_t Lines() const { return centre.size(); }
};

// `headerArgb` is 0xAARRGGBB.
CreditsColumns ReadCreditsText(std::string_view text, uint32_t headerArgb);
// Appends `lines` empty lines to every column.
void PadCredits(CreditsColumns& columns, int lines);
// The column as text-box markup: the lines joined by line breaks.
std::string CreditsMarkup(const std::vector<std::string>& lines);
