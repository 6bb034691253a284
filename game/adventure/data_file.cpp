/*
 * Reads and writes data files kept in the virtual file system or in a string, with shared integer
 * readers (little- and big-endian) and length-prefixed text built on the virtual Read. VfsDataFile
 * forwards each call to a TFile it owns, and with no file open its calls give false or 0.
 * MemoryDataFile keeps a position into its bytes; a failed read moves it to the end, so the reads
 * after it fail too. Seek clamps or moves without reporting, while SeekTo and Skip say whether the
 * exact target was reached.
 */
#include "game/adventure/data_file.h"

#include <algorithm>
#include <cstring>

#include "game/adventure/debug_trace.h"
#include "res/file.h"

bool DataFileReader::ReadU16(uint16_t& out) {
  uint8_t b[2];
  if (!Read(b, 2)) return false;
  // Little-endian: the bytes 0x34 0x12 give 0x1234.
  out = static_cast<uint16_t>(b[0] | b[1] << 8);
  return true;
}

bool DataFileReader::ReadU32(uint32_t& out) {
  uint8_t b[4];
  if (!Read(b, 4)) return false;
  out = uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
  return true;
}

bool DataFileReader::ReadU32BE(uint32_t& out) {
  uint8_t b[4];
  if (!Read(b, 4)) return false;
  // Big-endian: the bytes 00 00 01 02 give 0x102.
  out = uint32_t(b[3]) | uint32_t(b[2]) << 8 | uint32_t(b[1]) << 16 | uint32_t(b[0]) << 24;
  return true;
}

bool DataFileReader::ReadText(std::string& out) {
  uint16_t length;
  if (!ReadU16(length)) return false;
  // The two-byte prefix caps text at 65535 bytes; a zero length succeeds without a read, and a
  // failed read leaves `out` full of zeros.
  out.assign(length, '\0');
  return length == 0 || Read(out.data(), length);
}

VfsDataFile::VfsDataFile() = default;
VfsDataFile::~VfsDataFile() { Close(); }

bool VfsDataFile::Open(const std::string& path, int mode) {
  Close();
  path_ = path;
  mode_ = mode;
  auto file = std::make_unique<TFile>();
  if (!file->Open(path, mode)) {
    DebugTrace("Failed to open (%s)\n", path);
    return false;
  }
  file_ = std::move(file);
  open_ = true;
  return true;
}

// A short read or write counts as a failure.
bool VfsDataFile::Read(void* buffer, size_t count) { return file_ && file_->Read(buffer, count) == count; }
bool VfsDataFile::Write(const void* buffer, size_t count) { return file_ && file_->Write(buffer, count) == count; }
int64_t VfsDataFile::Tell() { return file_ ? file_->Tell() : 0; }
int64_t VfsDataFile::Size() { return file_ ? file_->Size() : 0; }

bool VfsDataFile::Seek(int64_t position) {
  if (!file_) return false;
  file_->Seek(position, kSeekStart);
  return true;
}

bool VfsDataFile::SeekTo(int64_t position) {
  if (!file_) return false;
  file_->Seek(position, kSeekStart);
  // Unlike Seek, which answers true whenever a file is open, this checks that the position was
  // reached.
  return file_->Tell() == position;
}

bool VfsDataFile::Skip(int64_t count) {
  if (!file_) return false;
  int64_t before = file_->Tell();
  file_->Seek(count, kSeekCurrent);
  // Succeeds only when the position moved by exactly `count`.
  return file_->Tell() - before == count;
}

bool VfsDataFile::AtEnd() { return !file_ || file_->Tell() >= file_->Size(); }

void VfsDataFile::Close() {
  if (file_) file_->Close();
  file_.reset();
  open_ = false;
}

// Starts open on its bytes at position 0; Open loads nothing and only resets the path, mode and
// position.
MemoryDataFile::MemoryDataFile(std::string bytes, std::string name) : bytes_(std::move(bytes)) {
  path_ = std::move(name);
  open_ = true;
}

bool MemoryDataFile::Open(const std::string& path, int mode) {
  path_ = path;
  mode_ = mode;
  position_ = 0;
  open_ = true;
  return true;
}

bool MemoryDataFile::Read(void* buffer, size_t count) {
  // Compares `count` with the bytes left; Seek and Read keep position_ at most the size, so the
  // subtraction cannot wrap.
  if (!open_ || count > bytes_.size() - position_) {
    position_ = bytes_.size();
    return false;
  }
  std::memcpy(buffer, bytes_.data() + position_, count);
  position_ += count;
  return true;
}

bool MemoryDataFile::Seek(int64_t position) {
  // With 100 bytes, Seek(150) sets 100 and Seek(-5) sets 0.
  position_ = static_cast<size_t>(std::clamp<int64_t>(position, 0, static_cast<int64_t>(bytes_.size())));
  return true;
}

bool MemoryDataFile::SeekTo(int64_t position) {
  Seek(position);
  // With 100 bytes, SeekTo(150) leaves the position at 100 and returns false.
  return static_cast<int64_t>(position_) == position;
}

bool MemoryDataFile::Skip(int64_t count) {
  // From position 5, Skip(-10) aims at -5, is clamped to 0 and returns false.
  int64_t target = static_cast<int64_t>(position_) + count;
  return SeekTo(target);
}
