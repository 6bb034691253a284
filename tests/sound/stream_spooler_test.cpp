// The spooler's fill rules over a small source of numbered samples.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "sound/stream_spooler.h"

namespace {

// Mono samples 1, 2, 3 ... `frames`; it may stop delivering early.
class Counting : public TSoundDataSource {
 public:
  // frames is the size announced through GetByteSize and GetDuration. realFrames is how many
  // frames Read actually delivers, so realFrames < frames models data that ends before its
  // announced size.
  Counting(uint32_t frames, uint32_t realFrames) : frames_(frames), real_(realFrames) {}
  size_t Read(void* dest, uint64_t offset, size_t count) override {
    auto* out = static_cast<int16_t*>(dest);
    size_t n = 0;
    // Offsets are in bytes, and frame `at` holds the value at + 1, so offset 6 starts at value 4.
    // Reading stops after count / 2 samples or at realFrames; the return value is in bytes.
    for (uint64_t at = offset / 2; n < count / 2 && at < real_; ++at, ++n) out[n] = static_cast<int16_t>(at + 1);
    return n * 2;
  }
  uint64_t GetByteSize() const override { return uint64_t{frames_} * 2; }
  // At 1000 Hz one frame is one millisecond, so 0.003 s is frame 3.
  int GetSampleRate() const override { return 1000; }
  int GetChannels() const override { return 1; }
  double GetDuration() const override { return frames_ / 1000.0; }

 private:
  uint32_t frames_, real_;
};

std::vector<int16_t> FillOnce(TStreamSpooler& spooler, uint32_t samples, bool loop, bool& more, uint32_t& written) {
  // Pre-filled with −1 so that any sample the spooler leaves untouched shows up. The zeros in the
  // expectations are silence the spooler wrote.
  std::vector<int16_t> out(samples, -1);
  // The request is counted in samples, but Fill takes bytes, hence the × 2.
  more = spooler.Fill(samples * 2, reinterpret_cast<uint8_t*>(out.data()), written, loop);
  return out;
}

TEST(StreamSpooler, FillCases) {
  struct Case {
    const char* what;
    uint32_t frames, realFrames, request;
    bool loop;
    bool more;
    uint32_t written;  // bytes
    std::vector<int16_t> expect;
  } cases[] = {
      {"inside the data", 10, 10, 4, false, true, 8, {1, 2, 3, 4}},
      {"end without loop leaves silence", 3, 3, 5, false, false, 6, {1, 2, 3, 0, 0}},
      {"loop wraps inside one fill", 3, 3, 7, true, true, 14, {1, 2, 3, 1, 2, 3, 1}},
      {"data ends before the announced size", 6, 2, 4, false, false, 4, {1, 2, 0, 0}},
      {"short data loops on what there is", 6, 2, 5, true, true, 10, {1, 2, 1, 2, 1}},
      {"an empty looping source ends instead of spinning", 0, 0, 4, true, false, 0, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TStreamSpooler spooler(std::make_shared<Counting>(c.frames, c.realFrames));
    bool more = false;
    uint32_t written = 0;
    // written is in bytes. For "end without loop", 3 real samples give 6 bytes and the last two
    // slots are silenced.
    EXPECT_EQ(FillOnce(spooler, c.request, c.loop, more, written), c.expect);
    EXPECT_EQ(more, c.more);
    EXPECT_EQ(written, c.written);
  }
}

TEST(StreamSpooler, ContinuesWhereTheLastFillStoppedAndSeeksBySeconds) {
  TStreamSpooler spooler(std::make_shared<Counting>(5, 5));
  bool more = false;
  uint32_t written = 0;
  // The first fill takes 1 and 2; the second resumes at 3 and wraps back to 1.
  FillOnce(spooler, 2, true, more, written);
  EXPECT_EQ(FillOnce(spooler, 4, true, more, written), (std::vector<int16_t>{3, 4, 5, 1}));
  // 0.003 s is frame 3, whose value is 4.
  spooler.SetPositionSeconds(0.003);
  EXPECT_EQ(FillOnce(spooler, 2, false, more, written), (std::vector<int16_t>{4, 5}));
  // A position past the end yields silence, and Fill reports no more data.
  spooler.SetPositionSeconds(99.0);
  EXPECT_EQ(FillOnce(spooler, 2, false, more, written), (std::vector<int16_t>{0, 0}));
  EXPECT_FALSE(more);
  // 5 announced frames at 1000 Hz.
  EXPECT_DOUBLE_EQ(spooler.GetDuration(), 0.005);
}

}  // namespace
