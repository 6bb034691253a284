/*
 * Hashes the address bytes into 64 bits by xor-then-multiply, then spells the 16 nibbles, lowest
 * first, as letters 'A' to 'P'.
 */
#include "app/machine_id.h"

#include <cstdint>

std::string ComputerIdFromAddress(const std::string& hardwareAddress) {
  uint64_t h = 0xcbf29ce484222325ULL;
  for (unsigned char c : hardwareAddress) {
    h ^= c;
    h *= 0x100000001b3ULL;
  }
  std::string id;
  for (int i = 0; i < 16; ++i) {
    id += static_cast<char>('A' + (h & 0xF));
    h >>= 4;
  }
  return id;
}
