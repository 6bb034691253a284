#pragma once
// TFile: a file opened by virtual name (see res/file_system.h). Each object
// is used by one thread at a time; separate objects reading archive members
// or memory blocks may be used from different threads.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "res/file_data.h"

class TFile {
 public:
  TFile();
  ~TFile();
  TFile(const TFile&) = delete;
  TFile& operator=(const TFile&) = delete;

  // Opens `name` in one of the TFileMode modes. Archive members and memory
  // blocks open only for reading; writing into a data folder creates its
  // missing sub-folders first.
  bool Open(const std::string& name, int mode = kFileReadRaw);
  void Close();
  bool IsOpen() const { return data_ != nullptr; }

  size_t Read(void* buffer, size_t count);
  size_t Write(const void* buffer, size_t count);
  void Seek(int64_t offset, int origin);
  int64_t Tell() const;
  int64_t Size() const;
  // True when closed.
  bool Eof() const;
  // One byte, or -1 at the end.
  int Getc();
  // Steps back one byte.
  void Ungetc();

  // The whole file from the current position to the end.
  std::string ReadAll();

 private:
  std::unique_ptr<TFileData> data_;
};

// Reads a whole file by virtual name; false when it does not open.
bool ReadWholeFile(const std::string& name, std::string& out, int mode = kFileReadRaw);
