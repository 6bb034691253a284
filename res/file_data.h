#pragma once
// The implementation behind an open TFile: a disk file, an archive member or
// a block of memory.
#include <cstddef>
#include <cstdint>
#include <string>

// Open modes: reading modes are 0 and 1; any other number opens as 1.
enum TFileMode : int {
  kFileReadRaw = 0,
  kFileReadText = 1,  // carriage returns are dropped
  kFileWriteRaw = 2,
  kFileWriteText = 3,
  kFileAppendRaw = 4,
  kFileAppendText = 5,
};

// Seek origins (note the order: 0 is the current position).
enum TSeekOrigin : int {
  kSeekCurrent = 0,
  kSeekStart = 1,
  kSeekEnd = 2,
};

inline bool IsReadingMode(int mode) { return mode == kFileReadRaw || mode == kFileReadText; }

class TFileData {
 public:
  virtual ~TFileData() = default;
  virtual bool Open(const std::string& location, int mode) = 0;
  virtual void Close() = 0;
  // Steps back one byte.
  virtual void Unget() = 0;
  virtual void Seek(int64_t offset, int origin) = 0;
  virtual int64_t Size() = 0;
  virtual int64_t Tell() = 0;
  virtual size_t Read(void* buffer, size_t count) = 0;
  virtual size_t Write(const void* buffer, size_t count) = 0;
  virtual bool Eof() = 0;
};
