/*
 * Copies whole sample frames from a data source into caller buffers, starting at a running byte
 * position and wrapping to the start when looping. SetPositionSeconds moves that position.
 */
#include "sound/stream_spooler.h"

#include <algorithm>
#include <cstring>

TStreamSpooler::TStreamSpooler(std::shared_ptr<TSoundDataSource> source) : source_(std::move(source)) {}

bool TStreamSpooler::Fill(uint32_t byteCount, uint8_t* dest, uint32_t& written, bool loop) {
  // The buffer is zeroed first, so anything left unfilled is silence.
  std::memset(dest, 0, byteCount);
  written = 0;
  if (!source_) return false;
  const uint64_t block = static_cast<uint64_t>(source_->BlockAlign());
  // For example, block 4 and size 1002 give 1000, so a trailing partial frame is never read.
  const uint64_t size = source_->GetByteSize() / block * block;
  bool readSinceWrap = false;
  // A tail shorter than one frame stays zero, and the call still returns true.
  while (byteCount - written >= block) {
    uint64_t left = position_ < size ? size - position_ : 0;
    uint64_t want = std::min<uint64_t>(byteCount - written, left) / block * block;
    size_t got = want ? source_->Read(dest + written, position_, static_cast<size_t>(want)) : 0;
    got = got / block * block;  // whole frames only, so the channels stay in step
    position_ += got;
    written += static_cast<uint32_t>(got);
    if (got > 0) readSinceWrap = true;
    bool atEnd = got < want || position_ >= size || want == 0;
    if (!atEnd) continue;
    // The data may end before the size the source announced: nothing after
    // it is sound.
    if (!loop) return false;
    if (!readSinceWrap) return false;  // an empty source would wrap for ever
    position_ = 0;
    readSinceWrap = false;
  }
  return true;
}

void TStreamSpooler::SetPositionSeconds(double seconds) {
  if (!source_) return;
  const uint64_t block = static_cast<uint64_t>(source_->BlockAlign());
  double bytes = seconds * source_->GetSampleRate() * static_cast<double>(block);
  uint64_t size = source_->GetByteSize();
  // For example, 1.5 s at 22050 Hz mono with 2-byte blocks is 66150 bytes. Results past the size
  // clamp to the size, and negative ones to 0.
  uint64_t pos = bytes <= 0 ? 0 : bytes >= static_cast<double>(size) ? size : static_cast<uint64_t>(bytes);
  position_ = pos / block * block;
}

double TStreamSpooler::GetDuration() const { return source_ ? source_->GetDuration() : 0.0; }
