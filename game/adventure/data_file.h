#pragma once
// DataFileReader: a small binary reader/writer interface with little- and
// big-endian helpers; VfsDataFile implements it over the virtual file
// system. Reads report success only when every byte asked for arrived.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

class TFile;

class DataFileReader {
 public:
  virtual ~DataFileReader() = default;
  // `mode` is one of the file modes of res/file_data.h.
  virtual bool Open(const std::string& path, int mode) = 0;
  virtual bool Read(void* buffer, size_t count) = 0;
  virtual bool Write(const void* buffer, size_t count) = 0;
  virtual void Flush() {}
  virtual int64_t Tell() = 0;
  virtual int64_t Size() = 0;
  virtual bool Seek(int64_t position) = 0;
  // True when the new position equals `position`.
  virtual bool SeekTo(int64_t position) = 0;
  // True when the position moved by exactly `count`.
  virtual bool Skip(int64_t count) = 0;
  virtual bool AtEnd() = 0;
  virtual void Close() = 0;

  bool IsOpen() const { return open_; }
  const std::string& Path() const { return path_; }
  // Bytes between the position and the end.
  int64_t Remaining() { return Size() - Tell(); }

  bool ReadU16(uint16_t& out);
  bool ReadU32(uint32_t& out);
  bool ReadU32BE(uint32_t& out);
  // A 16-bit little-endian length and that many single-byte characters.
  bool ReadText(std::string& out);

 protected:
  bool open_ = false;
  int mode_ = 0;
  std::string path_;
};

class VfsDataFile : public DataFileReader {
 public:
  VfsDataFile();
  ~VfsDataFile() override;
  // Logs "Failed to open (%s)\n" when the file does not open.
  bool Open(const std::string& path, int mode) override;
  bool Read(void* buffer, size_t count) override;
  bool Write(const void* buffer, size_t count) override;
  int64_t Tell() override;
  int64_t Size() override;
  bool Seek(int64_t position) override;
  bool SeekTo(int64_t position) override;
  bool Skip(int64_t count) override;
  bool AtEnd() override;
  void Close() override;

 private:
  std::unique_ptr<TFile> file_;
};

// A reader over bytes in memory (read-only; the bytes are copied).
class MemoryDataFile : public DataFileReader {
 public:
  explicit MemoryDataFile(std::string bytes, std::string name = "memory");
  bool Open(const std::string& path, int mode) override;
  bool Read(void* buffer, size_t count) override;
  bool Write(const void* buffer, size_t count) override { return false; }
  int64_t Tell() override { return static_cast<int64_t>(position_); }
  int64_t Size() override { return static_cast<int64_t>(bytes_.size()); }
  bool Seek(int64_t position) override;
  bool SeekTo(int64_t position) override;
  bool Skip(int64_t count) override;
  bool AtEnd() override { return position_ >= bytes_.size(); }
  void Close() override { open_ = false; }

 private:
  std::string bytes_;
  size_t position_ = 0;
};
