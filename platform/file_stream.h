#pragma once
// A real file opened as a byte stream (read, write or append).
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace platform {

class FileStream {
 public:
  enum class Mode { kRead, kWrite, kAppend };
  // Null when the file cannot be opened in that mode. kWrite truncates or
  // creates; kAppend creates and writes at the end.
  static std::unique_ptr<FileStream> Open(const std::string& path, Mode mode);
  // Reads the whole file at `path` into `out`; false when it cannot be opened.
  static bool ReadWhole(const std::string& path, std::string& out);
  ~FileStream();
  FileStream(const FileStream&) = delete;
  FileStream& operator=(const FileStream&) = delete;

  size_t Read(void* buffer, size_t count);
  size_t Write(const void* buffer, size_t count);
  // Origin as in the C library: 0 start, 1 current, 2 end. False when the
  // target position is invalid (the position is then unchanged).
  enum class Origin { kStart, kCurrent, kEnd };
  bool Seek(int64_t offset, Origin origin);
  int64_t Tell() const;
  // True once a read has tried to go past the end (cleared by Seek).
  bool Eof() const;
  bool Flush();

 private:
  explicit FileStream(void* handle) : handle_(handle) {}
  void* handle_;
};

}  // namespace platform
