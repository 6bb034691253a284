/*
 * Opens an archive member named "@number:offset,size". The three decimal fields are parsed, the
 * archive's mapping is fetched by number and checked against the member's bounds, and the
 * inherited view is pointed at the member's bytes inside that mapping. Holding the mapping until
 * Close keeps that pointer valid. The end-of-file flag is tracked here: a read that reaches the
 * end sets it, and Unget, a seek landing before the end, Open and Close clear it.
 */
#include "res/flat_file_map.h"

#include <cstdlib>

#include "app/log.h"
#include "platform/mapped_file.h"
#include "res/file_system.h"

namespace {

// Parses a decimal number that must run up to `stop`; false otherwise.
bool ParseNumber(const char*& p, char stop, long long& out) {
  char* end = nullptr;
  out = std::strtoll(p, &end, 10);
  if (end == p || *end != stop) return false;
  // For the NUL stop the pointer stays on the terminator; otherwise it steps past the separator to
  // the start of the next field.
  p = end + (stop ? 1 : 0);
  return true;
}

}  // namespace

bool TFlatFileMap::Open(const std::string& location, int mode) {
  Close();
  if (!IsReadingMode(mode) || location.empty() || location[0] != '@') return false;
  const char* p = location.c_str() + 1;
  long long number, offset, size;
  if (!ParseNumber(p, ':', number) || !ParseNumber(p, ',', offset) || !ParseNumber(p, '\0', size)) return false;
  if (number < 0 || number > INT32_MAX) return false;
  std::shared_ptr<const platform::MappedFile> mapping = GetArchiveMapping(static_cast<int>(number));
  if (!mapping) return false;
  // The index entry may predate a re-mount of a shorter file.
  if (offset < 0 || size < 0 || static_cast<unsigned long long>(offset) + static_cast<unsigned long long>(size) >
                                    mapping->size()) {
    Log("error reading %s from flat file", name_.c_str());
    return false;
  }
  mapping_ = std::move(mapping);
  SetView(mapping_->data() ? mapping_->data() + offset : nullptr, static_cast<size_t>(size), mode);
  eof_ = false;
  return true;
}

void TFlatFileMap::Close() {
  TViewFileData::Close();
  mapping_.reset();
  eof_ = false;
}

void TFlatFileMap::Unget() {
  TViewFileData::Unget();
  eof_ = false;
}

void TFlatFileMap::OnPosition(bool readReachedEnd, bool seekLandedBeforeEnd) {
  if (readReachedEnd) eof_ = true;
  if (seekLandedBeforeEnd) eof_ = false;
}
