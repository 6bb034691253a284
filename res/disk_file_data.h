#pragma once
// A real file on disk, opened as a byte stream.
#include <memory>

#include "res/file_data.h"

namespace platform {
class FileStream;
}

class TDiskFileData : public TFileData {
 public:
  TDiskFileData();
  ~TDiskFileData() override;
  bool Open(const std::string& location, int mode) override;
  void Close() override;
  void Unget() override;
  void Seek(int64_t offset, int origin) override;
  // Measured by seeking to the end and back.
  int64_t Size() override;
  int64_t Tell() override;
  // In read-text mode carriage returns are dropped, as from archives, so a
  // file reads the same whichever way it was shipped. Text written in
  // text mode is stored unchanged.
  size_t Read(void* buffer, size_t count) override;
  size_t Write(const void* buffer, size_t count) override;
  bool Eof() override;

 private:
  std::unique_ptr<platform::FileStream> stream_;
  bool text_ = false;
};
