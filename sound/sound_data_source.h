#pragma once
// Where a sound's samples come from. Every source delivers signed 16-bit
// little-endian PCM with the channels interleaved, addressed by byte offset
// into the decoded data. Sources are read by the main thread and by the
// sound service thread, always under the sound manager's lock.
#include <cstdint>
#include <memory>
#include <string>

class TSoundDataSource : public std::enable_shared_from_this<TSoundDataSource> {
 public:
  virtual ~TSoundDataSource() = default;
  // A source for one more stream of the same sound. Sources that keep a
  // decoding position answer an independent one over the same encoded
  // bytes, so overlapping plays never send one decoder back and forth;
  // sources without such state (decoded into memory) answer themselves.
  // Null when the bytes cannot be opened again.
  virtual std::shared_ptr<TSoundDataSource> ForNewStream() { return shared_from_this(); }
  // Copies up to `byteCount` decoded bytes starting at `byteOffset`; returns
  // the bytes delivered (fewer at the end of the data).
  virtual size_t Read(void* dest, uint64_t byteOffset, size_t byteCount) = 0;
  virtual uint64_t GetByteSize() const = 0;
  virtual int GetSampleRate() const = 0;
  virtual int GetChannels() const = 0;
  virtual double GetDuration() const = 0;

  // Bytes per sample frame (2 or 4).
  int BlockAlign() const { return GetChannels() * 2; }
};

// Makes sources of one file type.
class TSoundDataSourceBuilder {
 public:
  virtual ~TSoundDataSourceBuilder() = default;
  // Empty when the file is missing or not of this builder's type.
  virtual std::shared_ptr<TSoundDataSource> Create(const std::string& name, bool streaming) = 0;
};

// Registers `builder` for the file extension `extension` ("ogg", "spx"),
// replacing an earlier builder for it but keeping its place in the order.
void RegisterSoundDataSourceBuilder(const std::string& extension, std::unique_ptr<TSoundDataSourceBuilder> builder);
void UnregisterSoundDataSourceBuilders();
bool HasSoundDataSourceBuilder(const std::string& extension);

// The extension is the text after the last '.'. When a builder is
// registered for it, that builder makes the source; otherwise every builder
// is tried in registration order and the first source made is used.
std::shared_ptr<TSoundDataSource> BuildSource(const std::string& name, bool streaming);

// Whether a preloaded sound of this length should be decoded completely
// into memory (shorter than two seconds, or "keepogguncompressed" set).
bool ShouldDecodeIntoMemory(double durationSeconds);
