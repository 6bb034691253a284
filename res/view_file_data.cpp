/*
 * Serves reads and seeks over a borrowed memory range set by SetView; this class never frees that
 * memory. Every seek and read ends by calling OnPosition, which tells subclasses where the
 * position landed. In text mode, carriage returns are dropped on the way into the caller's buffer.
 */
#include "res/view_file_data.h"

#include <cstring>

void TViewFileData::SetView(const uint8_t* base, size_t size, int mode) {
  base_ = base;
  size_ = size;
  pos_ = 0;
  // Any other mode returns the bytes unchanged.
  text_ = mode == kFileReadText;
}

void TViewFileData::Close() {
  base_ = nullptr;
  size_ = 0;
  pos_ = 0;
}

// At position 0 this stays at 0, because Seek clamps.
void TViewFileData::Unget() { Seek(-1, kSeekCurrent); }

void TViewFileData::Seek(int64_t offset, int origin) {
  int64_t from = origin == kSeekStart ? 0 : origin == kSeekEnd ? static_cast<int64_t>(size_) : static_cast<int64_t>(pos_);
  int64_t target;
  // On overflow the target goes to the end the offset's sign points to, then clamping applies. For
  // example, size 10, position 4 and Seek(-6, kSeekCurrent) give -2, which is clamped to 0.
  if (__builtin_add_overflow(from, offset, &target)) target = offset < 0 ? 0 : static_cast<int64_t>(size_);
  // Clamped at both ends: a position before the start would make the next
  // read come from outside the view.
  if (target < 0) target = 0;
  if (target > static_cast<int64_t>(size_)) target = static_cast<int64_t>(size_);
  pos_ = static_cast<size_t>(target);
  OnPosition(false, pos_ < size_);
}

size_t TViewFileData::Read(void* buffer, size_t count) {
  // pos_ never exceeds size_, so this subtraction cannot wrap.
  size_t left = size_ - pos_;
  if (count > left) count = left;
  if (count == 0) {
    OnPosition(pos_ == size_, false);
    return 0;
  }
  const uint8_t* src = base_ + pos_;
  size_t written = count;
  if (!text_) {
    std::memcpy(buffer, src, count);
  } else {
    uint8_t* dst = static_cast<uint8_t*>(buffer);
    written = 0;
    for (size_t i = 0; i < count; ++i)
      if (src[i] != 13) dst[written++] = src[i];
  }
  // The position moves by the bytes consumed, not the bytes written: reading "a\r\nb" in text mode
  // returns 3 and advances 4.
  pos_ += count;
  OnPosition(pos_ == size_, false);
  return written;
}
