/*
 * Implements UTF-8 sequence reading on top of any byte source, plus the in-memory source. The
 * tokenizer reads every character with GetSequence and pushes lookahead back with UngetSequence.
 * This works because TGetCharString::Unget only moves its position back and ignores the byte it is
 * given.
 */
#include "res/xml/xml_char_source.h"

int TGetChar::GetSequence(unsigned char* buffer, int& count) {
  count = 1;
  int lead = Get();
  if (lead < 0) {
    buffer[0] = 0xFF;
    return -1;
  }
  buffer[0] = static_cast<unsigned char>(lead);
  // Example: lead 0xE2 (226) asks for 2 further bytes. If only one byte remains, buffer[2] becomes
  // 0xFF and count is 2. Further bytes are taken without checking their value.
  int further = lead >= 240 ? 3 : lead >= 224 ? 2 : lead >= 192 ? 1 : 0;
  bool ended = false;
  for (int i = 1; i <= further; ++i) {
    int c = ended ? -1 : Get();
    if (c < 0) {
      ended = true;
      buffer[i] = 0xFF;
    } else {
      buffer[i] = static_cast<unsigned char>(c);
      ++count;
    }
  }
  return lead;
}

int TGetChar::UngetSequence(const unsigned char* buffer, int count) {
  int result = -1;
  // Stepping back last to first returns the position to just before the lead byte.
  for (int i = count - 1; i >= 0; --i) {
    result = Unget(buffer[i]);
    if (result < 0) break;
  }
  return result;
}

int TGetCharString::Unget(int byte) {
  if (pos_ == 0) return -1;
  --pos_;
  return byte;
}

int TGetCharString::Get() {
  if (pos_ >= size_) return -1;
  return static_cast<unsigned char>(data_[pos_++]);
}
