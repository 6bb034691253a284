/*
 * Writes a 44-byte RIFF WAVE header followed by 16-bit little-endian PCM. Open writes the header
 * with both sizes at zero, and Write appends samples while counting bytes in dataBytes_. Close
 * seeks back to the start and rewrites the header with the real sizes before closing the file.
 * Open first closes any file already open, which finishes that file's header.
 */
#include "platform/wav_writer.h"

#include <vector>

namespace platform {
namespace {

// Writes the low byte first, so the output is little-endian whatever the host's byte order is.
void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}
void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}
void PutTag(std::vector<uint8_t>& out, const char* tag) { out.insert(out.end(), tag, tag + 4); }

std::vector<uint8_t> Header(int rate, int channels, uint32_t dataBytes) {
  std::vector<uint8_t> h;
  PutTag(h, "RIFF");
  // The RIFF size counts everything after its own field: the 36 header bytes that follow it plus
  // the data. For 1000 stereo frames that is 4000 data bytes and a RIFF size of 4036.
  Put32(h, 36 + dataBytes);
  PutTag(h, "WAVE");
  PutTag(h, "fmt ");
  Put32(h, 16);
  Put16(h, 1);  // PCM
  Put16(h, static_cast<uint32_t>(channels));
  Put32(h, static_cast<uint32_t>(rate));
  // Byte rate at two bytes per sample. At 44100 Hz stereo this is 176400.
  Put32(h, static_cast<uint32_t>(rate * channels * 2));
  Put16(h, static_cast<uint32_t>(channels * 2));
  Put16(h, 16);
  PutTag(h, "data");
  Put32(h, dataBytes);
  return h;
}

}  // namespace

WavWriter::~WavWriter() { Close(); }

bool WavWriter::Open(const std::string& path, int sampleRate, int channels) {
  Close();
  file_ = std::fopen(path.c_str(), "wb");
  if (!file_) return false;
  channels_ = channels;
  dataBytes_ = 0;
  rate_ = sampleRate;
  std::vector<uint8_t> h = Header(sampleRate, channels, 0);
  return std::fwrite(h.data(), 1, h.size(), file_) == h.size();
}

bool WavWriter::Write(const int16_t* samples, uint32_t frames) {
  if (!file_) return false;
  // count is frames times channels: 10 stereo frames are 20 samples and 40 bytes.
  size_t count = static_cast<size_t>(frames) * channels_;
  // The data chunk's size field is 32 bits wide: stop growing before it overflows.
  if (dataBytes_ + count * 2 > 0xFFFFFFF0u - 36) return false;
  std::vector<uint8_t> bytes(count * 2);
  for (size_t i = 0; i < count; ++i) {
    // The cast to uint16_t keeps the two's-complement bits, so -1 is written as FF FF.
    uint16_t v = static_cast<uint16_t>(samples[i]);
    bytes[2 * i] = static_cast<uint8_t>(v);
    bytes[2 * i + 1] = static_cast<uint8_t>(v >> 8);
  }
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) return false;
  dataBytes_ += bytes.size();
  return true;
}

bool WavWriter::Close() {
  if (!file_) return true;
  // A failed seek or header rewrite still lets fclose run and file_ be cleared. The result is true
  // only if all three steps succeed.
  bool ok = std::fseek(file_, 0, SEEK_SET) == 0;
  if (ok) {
    std::vector<uint8_t> h = Header(rate_, channels_, static_cast<uint32_t>(dataBytes_));
    ok = std::fwrite(h.data(), 1, h.size(), file_) == h.size();
  }
  ok = std::fclose(file_) == 0 && ok;
  file_ = nullptr;
  return ok;
}

}  // namespace platform
