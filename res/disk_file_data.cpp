/*
 * Adapts a platform file stream to the TFileData interface, mapping the TFileMode and TSeekOrigin
 * numbers to the stream's own mode and origin; every call tolerates a closed object.
 */
#include "res/disk_file_data.h"

#include <cstring>

#include "platform/file_stream.h"

TDiskFileData::TDiskFileData() = default;
TDiskFileData::~TDiskFileData() = default;

bool TDiskFileData::Open(const std::string& location, int mode) {
  Close();
  using M = platform::FileStream::Mode;
  M how = M::kRead;
  // Both read modes, and any other number, open the stream for reading; only read-text sets text_.
  if (mode == kFileWriteRaw || mode == kFileWriteText) how = M::kWrite;
  if (mode == kFileAppendRaw || mode == kFileAppendText) how = M::kAppend;
  stream_ = platform::FileStream::Open(location, how);
  text_ = mode == kFileReadText;
  return stream_ != nullptr;
}

void TDiskFileData::Close() { stream_.reset(); }

void TDiskFileData::Unget() { Seek(-1, kSeekCurrent); }

void TDiskFileData::Seek(int64_t offset, int origin) {
  if (!stream_) return;
  using O = platform::FileStream::Origin;
  stream_->Seek(offset, origin == kSeekStart ? O::kStart : origin == kSeekEnd ? O::kEnd : O::kCurrent);
}

int64_t TDiskFileData::Size() {
  if (!stream_) return 0;
  int64_t here = stream_->Tell();
  // Flushing first makes pending writes count in the measured end.
  stream_->Flush();
  stream_->Seek(0, platform::FileStream::Origin::kEnd);
  int64_t size = stream_->Tell();
  stream_->Seek(here, platform::FileStream::Origin::kStart);
  return size;
}

int64_t TDiskFileData::Tell() { return stream_ ? stream_->Tell() : 0; }

size_t TDiskFileData::Read(void* buffer, size_t count) {
  if (!stream_) return 0;
  size_t got = stream_->Read(buffer, count);
  if (!text_ || got == 0) return got;
  uint8_t* p = static_cast<uint8_t*>(buffer);
  // Compacts in place, dropping byte 13: "a\r\nb" read as 4 bytes returns 3, "a\nb". A read that
  // gets only carriage returns returns 0 before the end of the file.
  size_t kept = 0;
  for (size_t i = 0; i < got; ++i)
    if (p[i] != 13) p[kept++] = p[i];
  return kept;
}

size_t TDiskFileData::Write(const void* buffer, size_t count) { return stream_ ? stream_->Write(buffer, count) : 0; }

bool TDiskFileData::Eof() { return !stream_ || stream_->Eof(); }
