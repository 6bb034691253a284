/*
 * Wraps a sound's encoded bytes, either an open file or a shared copy in memory, behind one read
 * and seek cursor kept in pos_. Open chooses the form, and Reopen gives a new reader with its own
 * cursor over the same bytes.
 */
#include "sound/sound_file_reader.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "res/file.h"

TSoundFileReader::TSoundFileReader() = default;
TSoundFileReader::~TSoundFileReader() = default;

bool TSoundFileReader::Open(const std::string& name, const std::string& fallbackExtension, bool streaming) {
  auto file = std::make_unique<TFile>();
  std::string found = name;
  if (!file->Open(found, kFileReadRaw)) {
    found = name + fallbackExtension;
    // `found` is the name that actually opened; it is kept so Reopen opens the same file.
    if (!file->Open(found, kFileReadRaw)) return false;
  }
  if (streaming) {
    file_ = std::move(file);
    fileName_ = found;
    memory_.reset();
  } else {
    // The file is read completely and closed when `file` goes out of scope.
    OpenMemory(file->ReadAll());
  }
  pos_ = 0;
  return true;
}

void TSoundFileReader::OpenMemory(std::string bytes) {
  file_.reset();
  fileName_.clear();
  memory_ = std::make_shared<const std::string>(std::move(bytes));
  pos_ = 0;
}

std::unique_ptr<TSoundFileReader> TSoundFileReader::Reopen() const {
  auto other = std::make_unique<TSoundFileReader>();
  if (file_) {
    other->file_ = std::make_unique<TFile>();
    if (!other->file_->Open(fileName_, kFileReadRaw)) return nullptr;
    other->fileName_ = fileName_;
  } else if (memory_) {
    // Both readers share the buffer, but each keeps its own pos_, so they read independently from
    // 0.
    other->memory_ = memory_;
  } else {
    return nullptr;
  }
  return other;
}

size_t TSoundFileReader::Read(void* dest, size_t count) {
  if (file_) {
    size_t n = file_->Read(dest, count);
    pos_ += static_cast<int64_t>(n);
    return n;
  }
  if (!memory_ || pos_ >= static_cast<int64_t>(memory_->size())) return 0;
  // Clamped to what remains: with 100 bytes and pos_ at 90, a request for 20 yields 10.
  size_t n = std::min(count, memory_->size() - static_cast<size_t>(pos_));
  std::memcpy(dest, memory_->data() + pos_, n);
  pos_ += static_cast<int64_t>(n);
  return n;
}

bool TSoundFileReader::Seek(int64_t offset, int whence) {
  int64_t base = whence == SEEK_CUR ? pos_ : whence == SEEK_END ? Size() : 0;
  int64_t target = 0;
  // With Size() 100, SEEK_END and offset -10 give 90, while offset 1 gives 101 and fails without
  // moving; any other whence counts from 0.
  if (__builtin_add_overflow(base, offset, &target) || target < 0 || target > Size()) return false;
  if (file_) file_->Seek(target, kSeekStart);
  pos_ = target;
  return true;
}

int64_t TSoundFileReader::Tell() const { return pos_; }

int64_t TSoundFileReader::Size() const {
  if (file_) return file_->Size();
  return memory_ ? static_cast<int64_t>(memory_->size()) : 0;
}
