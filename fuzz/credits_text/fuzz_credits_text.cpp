// Run: mkdir -p /tmp/credits-corpus && build-fuzz/bin/fuzz_credits_text -max_total_time=600 /tmp/credits-corpus fuzz/credits_text/seeds
//
// Reads the input as a credits file and checks what the roll relies on: the
// three columns stay the same length (one entry per input line), no entry
// holds a line break, and no entry's text outside the header markup is
// longer than a line may be.
#include <cstdint>
#include <string>

#include "game/menus/credits_text.h"

namespace {

size_t PlainLength(const std::string& entry) {
  static const std::string open = "<font color='";
  size_t length = 0;
  for (size_t i = 0; i < entry.size();) {
    if (entry.compare(i, open.size(), open) == 0) {
      i += open.size() + 10;  // eight hex digits, the quote and '>'
    } else if (entry.compare(i, 7, "</font>") == 0) {
      i += 7;
    } else {
      ++length;
      ++i;
    }
  }
  return length;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  CreditsColumns c = ReadCreditsText(text, uint32_t(size * 2654435761u));
  if (c.left.size() != c.centre.size() || c.right.size() != c.centre.size()) __builtin_trap();
  size_t lines = 0;
  for (size_t at = 0; at < text.size(); ++lines) {
    size_t end = text.find('\n', at);
    at = end == std::string::npos ? text.size() : end + 1;
  }
  if (c.Lines() != lines) __builtin_trap();
  for (const auto* column : {&c.left, &c.centre, &c.right})
    for (const std::string& entry : *column)
      if (entry.find('\n') != std::string::npos || PlainLength(entry) > 1023) __builtin_trap();
  PadCredits(c, 3);
  CreditsMarkup(c.centre);
  return 0;
}
