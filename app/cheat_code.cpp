#include "app/cheat_code.h"

#include <cstdint>

namespace {
uint64_t Fnv1a(uint64_t h, const std::string& text) {
  for (unsigned char c : text) {
    h ^= c;
    h *= 0x100000001b3ULL;
  }
  return h;
}
}  // namespace

std::string DeriveUnlockCode(const std::string& computerId, const std::string& key) {
  uint64_t h = Fnv1a(0xcbf29ce484222325ULL, key);
  h = Fnv1a(h, "|");
  h = Fnv1a(h, computerId);
  std::string code;
  for (int i = 0; i < 12; ++i) {
    // Stir the state again before taking each letter so all 12 depend on
    // every input byte.
    h ^= h >> 29;
    h *= 0xbf58476d1ce4e5b9ULL;
    h ^= h >> 32;
    code += static_cast<char>('A' + h % 26);
  }
  return code;
}
