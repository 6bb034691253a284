// Decoders and source building: Ogg Vorbis and Speex files made by the
// reference encoders, decoded back and measured.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "app/log.h"
#include "app/settings.h"
#include "sound/mem_data_source.h"
#include "sound/ogg_data_source.h"
#include "sound/sound_data_source.h"
#include "sound/speex_data_source.h"
#include "sound_test_support.h"

using namespace soundtest;

namespace {

// Runs without a manager or virtual time; sources are built and read directly.
class SourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveEncoders()) GTEST_SKIP() << "oggenc and speexenc are needed to make the sound fixtures";
    UnregisterSoundDataSourceBuilders();
    RegisterSpeexDecoder();
    RegisterOggDecoder();
    listener_ = AddLogListener([this](const std::string& line) { log_.push_back(line); });
  }
  void TearDown() override {
    RemoveLogListener(listener_);
    UnregisterSoundDataSourceBuilders();
    // One test turns keepogguncompressed on and the setting outlives the test, so it is always set
    // back.
    SetSetting("keepogguncompressed", "0");
  }
  bool Logged(const std::string& text) const {
    // Only whole lines match, unlike the playback tests' substring search.
    for (const auto& line : log_)
      if (line == text) return true;
    return false;
  }
  // Every byte of a source, read in pieces of `piece` bytes.
  static std::vector<int16_t> DecodeAll(TSoundDataSource& source, size_t piece = 4096) {
    // The buffer is sized from the announced byte size, and reading stops at a zero read or that
    // size. The result is cut to the bytes actually read, so a source announcing more than it
    // holds yields only its real samples.
    std::vector<int16_t> out(source.GetByteSize() / 2);
    uint64_t offset = 0;
    while (offset < source.GetByteSize()) {
      size_t got = source.Read(reinterpret_cast<char*>(out.data()) + offset, offset, piece);
      if (got == 0) break;
      offset += got;
    }
    out.resize(offset / 2);
    return out;
  }

  int listener_ = 0;
  std::vector<std::string> log_;
};

TEST_F(SourceTest, OggDecodesToTheEncodedTone) {
  std::string file = EncodeOgg("ogg_880_stereo", 880, 1.0, 44100, 2);
  ASSERT_FALSE(file.empty());
  TOggDataSource source;
  ASSERT_TRUE(source.Open("::" + file, true));
  EXPECT_EQ(source.GetSampleRate(), 44100);
  EXPECT_EQ(source.GetChannels(), 2);
  // 1 s of 16-bit stereo at 44100 Hz is 44100 × 4 = 176400 bytes, or 88200 samples.
  EXPECT_EQ(source.GetByteSize(), 44100u * 4);
  EXPECT_NEAR(source.GetDuration(), 1.0, 1e-6);
  std::vector<int16_t> pcm = DecodeAll(source);
  ASSERT_EQ(pcm.size(), 44100u * 2);
  // Frames 1000 to 43000 leave out the tone's ends.
  EXPECT_NEAR(Frequency(pcm, 2, 1, 1000, 43000, 44100), 880.0, 2.0);
  EXPECT_NEAR(Rms(pcm, 2, 0, 1000, 43000), 0.5 * 32767 / std::sqrt(2.0), 500.0);
}

TEST_F(SourceTest, OggReadAtAnOffsetSeeksToTheSameSamples) {
  std::string file = EncodeOgg("ogg_440_mono", 440, 1.0, 22050, 1);
  ASSERT_FALSE(file.empty());
  TOggDataSource source;
  ASSERT_TRUE(source.Open("::" + file, false));
  std::vector<int16_t> all = DecodeAll(source);
  // Backwards and forwards jumps, as a looping spooler and a resumed
  // stream make them.
  for (uint64_t offset : {uint64_t{30000}, uint64_t{2}, uint64_t{40000}, uint64_t{0}}) {
    std::vector<int16_t> piece(500);
    ASSERT_EQ(source.Read(piece.data(), offset, 1000), 1000u) << offset;
    EXPECT_EQ(0, std::memcmp(piece.data(), all.data() + offset / 2, 1000)) << offset;
  }
  int16_t tail[8];
  // A read near the end returns only what is left (4 bytes); a read at the end returns 0.
  EXPECT_EQ(source.Read(tail, source.GetByteSize() - 4, 16), 4u);
  EXPECT_EQ(source.Read(tail, source.GetByteSize(), 16), 0u);
}

TEST_F(SourceTest, DamagedOrMissingFilesGiveNoSource) {
  // A missing file yields no source and logs nothing; a file of junk bytes does log.
  EXPECT_FALSE(BuildSource("::" + ScratchDir() + "/nothing_here.ogg", true));
  EXPECT_TRUE(log_.empty());
  std::string junk = ScratchDir() + "/junk.ogg";
  std::ofstream(junk, std::ios::binary) << std::string(3000, 'x');
  EXPECT_FALSE(BuildSource("::" + junk, true));
  EXPECT_TRUE(Logged("OGG file could not be opened"));
  // Half an Ogg file: the header pages are there, the length is not.
  std::string file = EncodeOgg("ogg_cut_source", 440, 1.0, 22050, 1);
  std::ifstream in(file, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  TOggDataSource cut;
  // Opening the half file may fail. If it opens, decoding must not give more bytes than it
  // announced.
  if (cut.OpenMemory(bytes.substr(0, bytes.size() / 2))) {
    std::vector<int16_t> pcm = DecodeAll(cut);
    EXPECT_LE(pcm.size() * 2, cut.GetByteSize());
  }
}

TEST_F(SourceTest, PreloadedShortSoundsAreDecodedIntoMemory) {
  std::string shortFile = EncodeOgg("ogg_1_9s", 440, 1.9, 22050, 1);
  std::string longFile = EncodeOgg("ogg_10s", 440, 10.0, 8000, 1);
  ASSERT_FALSE(shortFile.empty());
  ASSERT_FALSE(longFile.empty());
  // With false, the short file becomes a memory source and the long one stays a decoder; with
  // true, even the short one stays a decoder. The two short sources give the same size.
  auto preloadedShort = BuildSource("::" + shortFile, false);
  auto preloadedLong = BuildSource("::" + longFile, false);
  auto streamedShort = BuildSource("::" + shortFile, true);
  EXPECT_TRUE(std::dynamic_pointer_cast<TMemDataSource>(preloadedShort));
  EXPECT_TRUE(std::dynamic_pointer_cast<TOggDataSource>(preloadedLong));
  EXPECT_TRUE(std::dynamic_pointer_cast<TOggDataSource>(streamedShort));
  EXPECT_EQ(preloadedShort->GetByteSize(), streamedShort->GetByteSize());
  EXPECT_NEAR(preloadedShort->GetDuration(), 1.9, 1e-3);
  // This setting moves the long file into memory too: 10 s × 8000 Hz × 2 bytes = 160000 bytes.
  SetSetting("keepogguncompressed", "1");
  auto kept = BuildSource("::" + longFile, false);
  EXPECT_TRUE(std::dynamic_pointer_cast<TMemDataSource>(kept));
  EXPECT_EQ(kept->GetByteSize(), 80000u * 2);
}

TEST_F(SourceTest, NameWithoutKnownExtensionTriesEveryBuilderInOrder) {
  std::string ogg = EncodeOgg("only_ogg", 440, 0.5, 22050, 1);
  std::string spx = EncodeSpeex("only_spx", 440, 0.5, 16000, 1);
  ASSERT_FALSE(ogg.empty());
  ASSERT_FALSE(spx.empty());
  std::string base = "::" + ScratchDir() + "/";
  // The Speex builder comes first and finds "only_spx.spx"; for
  // "only_ogg" it finds nothing and the Ogg builder adds ".ogg".
  auto speex = BuildSource(base + "only_spx", true);
  auto vorbis = BuildSource(base + "only_ogg", true);
  EXPECT_TRUE(std::dynamic_pointer_cast<TSpeexDataSource>(speex));
  EXPECT_TRUE(std::dynamic_pointer_cast<TOggDataSource>(vorbis));
  // Builders that are tried and find nothing log nothing.
  EXPECT_TRUE(log_.empty());
  // An extension with a builder goes to that builder only, whatever the case.
  EXPECT_TRUE(std::dynamic_pointer_cast<TOggDataSource>(BuildSource(base + "only_ogg.OGG", true)));
}

TEST_F(SourceTest, SpeexDecodesMonoAndStereoTones) {
  struct Case {
    const char* name;
    int rate, channels;
    double freq, seconds;
  } cases[] = {{"spx_nb_mono", 8000, 1, 400, 1.5}, {"spx_wb_stereo", 16000, 2, 700, 1.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string file = EncodeSpeex(c.name, c.freq, c.seconds, c.rate, c.channels);
    ASSERT_FALSE(file.empty());
    auto source = BuildSource("::" + file, true);
    ASSERT_TRUE(source);
    EXPECT_EQ(source->GetSampleRate(), c.rate);
    EXPECT_EQ(source->GetChannels(), c.channels);
    // The decoder delay is dropped and the end trimmed to what was encoded.
    EXPECT_NEAR(source->GetDuration(), c.seconds, 0.03);
    std::vector<int16_t> pcm = DecodeAll(*source, 1000);
    EXPECT_EQ(pcm.size() * 2, source->GetByteSize());
    size_t frames = pcm.size() / c.channels;
    for (int ch = 0; ch < c.channels; ++ch)
      EXPECT_NEAR(Frequency(pcm, c.channels, ch, frames / 10, frames * 9 / 10, c.rate), c.freq, c.freq * 0.02);
    // Going back decodes again from the start and gives the same bytes.
    std::vector<int16_t> again(400);
    // Byte 2000 is sample 1000 in the full decode.
    ASSERT_EQ(source->Read(again.data(), 2000, 800), 800u);
    EXPECT_EQ(0, std::memcmp(again.data(), pcm.data() + 1000, 800));
  }
}

// A PacketEdit for RepackSpeex. It replaces packet 1, the comment packet, with one carrying
// WAVESIZE:123456, and leaves every other packet as it was.
void SetWaveSize(int index, std::string& packet) {
  if (index != 1) return;
  // Comments: vendor length, vendor, count, then (length, text) pairs.
  std::string vendor = "test";
  std::string comment = "WAVESIZE:123456";
  packet.clear();
  // Writes 32-bit little-endian: a length of 4 becomes the bytes 04 00 00 00.
  auto put32 = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) packet.push_back(static_cast<char>(v >> (8 * i)));
  };
  put32(static_cast<uint32_t>(vendor.size()));
  packet += vendor;
  put32(1);
  put32(static_cast<uint32_t>(comment.size()));
  packet += comment;
}

void MakeNewer(int index, std::string& packet) {
  if (index == 0) packet[44] = static_cast<char>(packet[44] + 1);  // mode_bitstream_version
}
// Lowers the same header byte that MakeNewer raises.
void MakeOlder(int index, std::string& packet) {
  if (index == 0) packet[44] = static_cast<char>(packet[44] - 1);
}
void BreakSignature(int index, std::string& packet) {
  // Changes only the first byte of packet 0; the test checks that no source is built, without
  // expecting a message.
  if (index == 0) packet[0] = 'X';
}

TEST_F(SourceTest, SpeexWaveSizeCommentGivesTheSizeWithoutDecoding) {
  std::string file = EncodeSpeex("spx_plain", 300, 1.0, 8000, 1);
  ASSERT_FALSE(file.empty());
  std::string sized = ScratchDir() + "/spx_sized.spx";
  ASSERT_TRUE(RepackSpeex(file, sized, SetWaveSize));
  auto source = BuildSource("::" + sized, true);
  ASSERT_TRUE(source);
  // The size comes from the comment alone, without decoding.
  EXPECT_EQ(source->GetByteSize(), 123456u);
  // The announced size is larger than the data: reading ends with the data.
  std::vector<int16_t> pcm = DecodeAll(*source);
  // 1 s of 8000 Hz mono decodes to about 8000 samples, far below the announced 123456 bytes.
  EXPECT_NEAR(static_cast<double>(pcm.size()), 8000.0, 300.0);
}

TEST_F(SourceTest, SpeexHeaderChecks) {
  std::string file = EncodeSpeex("spx_checks", 300, 0.5, 8000, 1);
  ASSERT_FALSE(file.empty());
  struct Case {
    PacketEdit edit;
    const char* message;
  } cases[] = {
      {MakeNewer, "The file was encoded with a newer version of Speex. You need to upgrade in order to play it."},
      {MakeOlder,
       "The file was encoded with an older version of Speex. You need to upgrade your encoder before it will work "
       "with Lanternkit."},
      {BreakSignature, nullptr},
  };
  int n = 0;
  for (const Case& c : cases) {
    // The log is cleared per case, so each message must come from its own edited file, written to
    // a file of its own.
    log_.clear();
    std::string edited = ScratchDir() + "/spx_edited_" + std::to_string(n++) + ".spx";
    ASSERT_TRUE(RepackSpeex(file, edited, c.edit));
    EXPECT_FALSE(BuildSource("::" + edited, true));
    if (c.message) EXPECT_TRUE(Logged(c.message)) << c.message;
  }
}

TEST_F(SourceTest, MemorySourceStopsAtTheRealEndOfTheData) {
  // A source that claims more than it has.
  class Liar : public TSoundDataSource {
   public:
    size_t Read(void* dest, uint64_t offset, size_t count) override {
      if (offset >= 1000) return 0;
      size_t n = std::min<uint64_t>(count, 1000 - offset);
      std::memset(dest, 7, n);
      return n;
    }
    // 2^38 bytes are announced while reads stop after 1000.
    uint64_t GetByteSize() const override { return uint64_t{1} << 38; }
    int GetSampleRate() const override { return 8000; }
    int GetChannels() const override { return 2; }
    double GetDuration() const override { return 1.0; }
  } liar;
  // The memory source copies until reads stop, so its size is the 1000 bytes actually read, not
  // the announced size.
  TMemDataSource mem(liar);
  EXPECT_EQ(mem.GetByteSize(), 1000u);
  EXPECT_EQ(mem.GetChannels(), 2);
  uint8_t bytes[16];
  // 16 bytes from offset 992 returns only the 8 left before the end.
  EXPECT_EQ(mem.Read(bytes, 992, 16), 8u);
  EXPECT_EQ(bytes[0], 7);
  EXPECT_EQ(mem.Read(bytes, 1000, 16), 0u);
}

}  // namespace
