#pragma once
// The encoded bytes of a sound: an open file read as playback goes on
// (streaming) or a complete copy in memory (preloaded).
#include <cstdint>
#include <memory>
#include <string>

class TFile;

class TSoundFileReader {
 public:
  TSoundFileReader();
  ~TSoundFileReader();
  TSoundFileReader(const TSoundFileReader&) = delete;
  TSoundFileReader& operator=(const TSoundFileReader&) = delete;

  // Opens `name`, else `name` + `fallbackExtension` (e.g. ".ogg"). With
  // `streaming` the file stays open; otherwise it is read into memory.
  bool Open(const std::string& name, const std::string& fallbackExtension, bool streaming);
  void OpenMemory(std::string bytes);
  // A reader of the same bytes from the start: the same file opened again,
  // or the same copy in memory (shared, not copied). Null when the file
  // cannot be opened any more.
  std::unique_ptr<TSoundFileReader> Reopen() const;

  size_t Read(void* dest, size_t count);
  // `whence` is SEEK_SET, SEEK_CUR or SEEK_END; false when the result would
  // lie outside 0..Size().
  bool Seek(int64_t offset, int whence);
  int64_t Tell() const;
  int64_t Size() const;

 private:
  std::unique_ptr<TFile> file_;
  std::string fileName_;  // the name the open file was found under
  std::shared_ptr<const std::string> memory_;
  int64_t pos_ = 0;
};
