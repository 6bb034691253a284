#pragma once
// Byte sources the XML reader pulls its input from.
#include <cstddef>

// Abstract source of bytes. Get returns 0..255 or -1 at the end of input.
class TGetChar {
 public:
  virtual ~TGetChar() = default;
  // Steps back one byte; returns `byte`, or -1 when nothing can be stepped back.
  virtual int Unget(int byte) = 0;
  virtual int Get() = 0;
  virtual void Rewind() = 0;

  // Reads one UTF-8 sequence (lead byte plus the further bytes its value
  // announces: 0xF0.. 3, 0xE0.. 2, 0xC0.. 1). The bytes go to `buffer` (room
  // for 4); a further byte that meets the end of input is stored as 0xFF.
  // `count` receives the number of bytes actually taken from the source, so
  // that UngetSequence never steps back over bytes it did not read. Returns
  // the lead byte, or -1 at the end of input (count 1).
  int GetSequence(unsigned char* buffer, int& count);
  // Ungets the bytes of `buffer`, last to first, stopping at the first -1;
  // returns the last result.
  int UngetSequence(const unsigned char* buffer, int count);
};

// Reads a caller-owned byte range; never touches a byte outside it.
class TGetCharString : public TGetChar {
 public:
  TGetCharString(const char* data, size_t size) : data_(data), size_(size) {}
  int Unget(int byte) override;
  int Get() override;
  void Rewind() override { pos_ = 0; }

 private:
  const char* data_;
  size_t size_;
  size_t pos_ = 0;
};
