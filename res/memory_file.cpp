/*
 * Parses "&address,size" as two decimal numbers and points the inherited view straight at that
 * address without copying. A missing field, trailing text or a zero address fails, after any
 * earlier view has been closed.
 */
#include "res/memory_file.h"

#include <cstdint>
#include <cstdlib>

bool TMemoryFile::Open(const std::string& location, int mode) {
  Close();
  if (!IsReadingMode(mode) || location.empty() || location[0] != '&') return false;
  const char* p = location.c_str() + 1;
  char* end = nullptr;
  unsigned long long address = std::strtoull(p, &end, 10);
  if (end == p || *end != ',') return false;
  p = end + 1;
  unsigned long long size = std::strtoull(p, &end, 10);
  if (end == p || *end != '\0') return false;
  if (address == 0) return false;
  SetView(reinterpret_cast<const uint8_t*>(static_cast<uintptr_t>(address)), static_cast<size_t>(size), mode);
  return true;
}
