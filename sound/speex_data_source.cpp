/*
 * Decodes Speex audio in an Ogg container into 16-bit little-endian PCM, served by byte offset.
 * Decoder holds the Ogg page and packet state and the Speex decoder for one pass over the file.
 * Rewind builds a fresh Decoder and reads the header, comment and extra-header packets.
 * DecodePacket turns the next audio packet into samples in pending_, and Read skips forward
 * through them, rewinding to the start when asked for an earlier offset. The decoded size comes
 * from a "WAVESIZE:" comment, or else from one full decoding pass in Start.
 */
#include "sound/speex_data_source.h"

#include <ogg/ogg.h>
#include <speex/speex.h>
#include <speex/speex_callbacks.h>
#include <speex/speex_header.h>
#include <speex/speex_stereo.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>

#include "app/log.h"
#include "sound/mem_data_source.h"
#include "sound/sound_file_reader.h"

namespace {
// Bounds for header fields that size buffers and loops.
constexpr int kMaxFramesPerPacket = 64;
constexpr int kMaxExtraHeaders = 64;

// The count covers every source and thread, hence the atomic.
std::atomic<uint64_t> gPacketsDecoded{0};
}  // namespace

uint64_t SpeexPacketsDecoded() { return gPacketsDecoded.load(); }

// The Ogg demultiplexer and the Speex decoder state for one pass over the
// file. Only the first logical stream is decoded.
struct TSpeexDataSource::Decoder {
  ogg_sync_state sync{};
  ogg_stream_state stream{};
  // stream is initialised only once the first page gives a serial number, so clearing it depends
  // on this flag.
  bool streamOpen = false;
  int serial = 0;
  void* state = nullptr;
  SpeexBits bits{};
  SpeexStereoState* stereo = nullptr;
  SpeexCallback stereoCallback{};
  int frameSize = 0;
  // This is the number of Speex frames in each Ogg packet, and it is at least 1.
  int framesPerPacket = 1;
  int extraHeaders = 0;
  // The decoder delay in sample frames; it is copied into skip and dropped from the start of the
  // output.
  int lookahead = 0;
  int64_t endGranule = -1;  // frames in the stream, from the last page
  uint64_t skip = 0;        // decoder delay still to drop at the start

  Decoder() {
    ogg_sync_init(&sync);
    speex_bits_init(&bits);
  }
  ~Decoder() {
    if (state) speex_decoder_destroy(state);
    if (stereo) speex_stereo_state_destroy(stereo);
    speex_bits_destroy(&bits);
    if (streamOpen) ogg_stream_clear(&stream);
    ogg_sync_clear(&sync);
  }

  // The next packet of the first logical stream; false at the end of the file.
  bool NextPacket(TSoundFileReader& reader, ogg_packet& packet) {
    // The loop runs until a packet comes out of the stream state, feeding it pages from the sync
    // state and 4096-byte reads from the reader as each runs dry.
    for (;;) {
      if (streamOpen) {
        int r = ogg_stream_packetout(&stream, &packet);
        if (r == 1) return true;
        if (r == -1) continue;  // a gap: the next packet follows
      }
      ogg_page page;
      int p = ogg_sync_pageout(&sync, &page);
      if (p == 1) {
        // The first page seen fixes which logical stream is decoded, and pages with any other
        // serial are skipped below.
        if (!streamOpen) {
          serial = ogg_page_serialno(&page);
          ogg_stream_init(&stream, serial);
          streamOpen = true;
        }
        if (ogg_page_serialno(&page) != serial) continue;
        // This comes from the page marked end of stream, so DecodePacket trims only once that page
        // has been read.
        if (ogg_page_eos(&page) && ogg_page_granulepos(&page) >= 0) endGranule = ogg_page_granulepos(&page);
        ogg_stream_pagein(&stream, &page);
        continue;
      }
      if (p == -1) continue;  // skipped bytes while finding a page
      char* buffer = ogg_sync_buffer(&sync, 4096);
      if (!buffer) return false;
      size_t n = reader.Read(buffer, 4096);
      // The read count is passed on even when it is 0, before the end is reported.
      ogg_sync_wrote(&sync, static_cast<long>(n));
      if (n == 0) return false;
    }
  }
};

TSpeexDataSource::TSpeexDataSource() = default;
TSpeexDataSource::~TSpeexDataSource() = default;

double TSpeexDataSource::GetDuration() const {
  if (sampleRate_ <= 0 || channels_ <= 0) return 0.0;
  // For example, 320000 bytes of 16000 Hz mono is 320000 / 32000 = 10 s.
  return static_cast<double>(byteSize_) / (static_cast<double>(sampleRate_) * channels_ * 2);
}

bool TSpeexDataSource::Open(const std::string& name, bool streaming) {
  reader_ = std::make_unique<TSoundFileReader>();
  if (!reader_->Open(name, ".spx", streaming)) {
    reader_.reset();
    return false;
  }
  return Start();
}

bool TSpeexDataSource::OpenMemory(std::string bytes) {
  reader_ = std::make_unique<TSoundFileReader>();
  reader_->OpenMemory(std::move(bytes));
  return Start();
}

std::shared_ptr<TSoundDataSource> TSpeexDataSource::ForNewStream() {
  if (!reader_) return nullptr;
  auto other = std::make_shared<TSpeexDataSource>();
  // The copy gets its own reader and decoder, so streams sharing a sound keep separate positions.
  other->reader_ = reader_->Reopen();
  // The size is known already; only the header is read again.
  if (!other->reader_ || !other->Rewind(false)) return nullptr;
  // Rewind(false) does not read the comment, so the size is copied instead.
  other->byteSize_ = byteSize_;
  return other;
}

bool TSpeexDataSource::Start() {
  if (!Rewind(true)) {
    decoder_.reset();
    reader_.reset();
    return false;
  }
  // The comment packet follows the header; Rewind left its "WAVESIZE:" value
  // in byteSize_ when there was one.
  if (byteSize_ == 0) {
    // In the counting pass each decoded sample is 2 bytes, and marking the samples delivered lets
    // DecodePacket discard them; 1000 samples add 2000 bytes.
    uint64_t total = 0;
    while (DecodePacket()) {
      total += (pending_.size() - pendingRead_) * 2;
      pendingRead_ = pending_.size();
    }
    byteSize_ = total;
    // Decoding ran to the end, so a second Rewind returns to the first audio packet.
    if (!Rewind(false)) return false;
  }
  return true;
}

namespace {

uint32_t ReadLe32(const unsigned char* p) {
  // The bytes are combined by shifts, so the result does not depend on the host's byte order.
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

// Vorbis-style comments: vendor length and text, count, then length-prefixed
// texts. Returns the number after "WAVESIZE:" in any comment, else 0.
uint64_t FindWaveSize(const unsigned char* data, long bytes) {
  const unsigned char* end = data + bytes;
  const unsigned char* p = data;
  if (end - p < 4) return 0;
  uint32_t vendor = ReadLe32(p);
  p += 4;
  // Each length is checked against the bytes left before skipping or copying, so a short packet
  // returns 0 instead of reading past its end.
  if (static_cast<uint64_t>(end - p) < vendor) return 0;
  p += vendor;
  if (end - p < 4) return 0;
  uint32_t count = ReadLe32(p);
  p += 4;
  static const char kTag[] = "WAVESIZE:";
  const size_t tagLength = sizeof(kTag) - 1;
  for (uint32_t i = 0; i < count; ++i) {
    if (end - p < 4) return 0;
    uint32_t length = ReadLe32(p);
    p += 4;
    if (static_cast<uint64_t>(end - p) < length) return 0;
    std::string comment(reinterpret_cast<const char*>(p), length);
    p += length;
    // For example, "WAVESIZE:352800" gives 352800, while the tag with no digits after it moves on
    // to the next comment.
    size_t at = comment.find(kTag);
    if (at == std::string::npos) continue;
    uint64_t value = 0;
    size_t digits = 0;
    for (size_t k = at + tagLength; k < comment.size() && comment[k] >= '0' && comment[k] <= '9'; ++k, ++digits) {
      value = value * 10 + static_cast<uint64_t>(comment[k] - '0');
      if (value > (UINT64_C(1) << 40)) return 0;  // not a size any sound has
    }
    if (digits > 0) return value;
  }
  return 0;
}

}  // namespace

bool TSpeexDataSource::Rewind(bool logProblems) {
  // This fails without a reader or when the reader cannot seek to the start.
  if (!reader_ || !reader_->Seek(0, SEEK_SET)) return false;
  // A new decoder replaces the old one so decoding restarts from the first packet with no leftover
  // state, and every read counter restarts with it.
  decoder_ = std::make_unique<Decoder>();
  pending_.clear();
  pendingRead_ = 0;
  pos_ = 0;
  framesOut_ = 0;
  ended_ = false;
  Decoder& d = *decoder_;

  ogg_packet packet;
  if (!d.NextPacket(*reader_, packet)) return false;
  // Checked here first so the library has nothing to complain about on
  // standard error when another kind of file is tried.
  if (packet.bytes < static_cast<long>(sizeof(SpeexHeader)) || std::memcmp(packet.packet, "Speex   ", 8) != 0)
    return false;
  SpeexHeader* header = speex_packet_to_header(reinterpret_cast<char*>(packet.packet), static_cast<int>(packet.bytes));
  if (!header) return false;
  // The header is freed through speex_header_free on every return below.
  std::unique_ptr<SpeexHeader, void (*)(void*)> headerOwner(header, [](void* h) { speex_header_free(h); });
  // mode indexes the library's mode table, so it is range-checked first.
  if (header->mode < 0 || header->mode >= SPEEX_NB_MODES) return false;
  const SpeexMode* mode = speex_lib_get_mode(header->mode);
  if (!mode) return false;
  // Only an exact bitstream version match is played; newer and older versions both fail.
  if (header->mode_bitstream_version > mode->bitstream_version) {
    if (logProblems) Log("The file was encoded with a newer version of Speex. You need to upgrade in order to play it.");
    return false;
  }
  if (header->mode_bitstream_version < mode->bitstream_version) {
    if (logProblems)
      Log("The file was encoded with an older version of Speex. You need to upgrade your encoder before it will "
          "work with Lanternkit.");
    return false;
  }
  // Only mono or stereo at 1000 to 192000 Hz passes, with frame and extra-header counts within the
  // bounds above.
  if ((header->nb_channels != 1 && header->nb_channels != 2) || header->rate < 1000 || header->rate > 192000 ||
      header->frames_per_packet > kMaxFramesPerPacket || header->extra_headers < 0 ||
      header->extra_headers > kMaxExtraHeaders)
    return false;
  d.state = speex_decoder_init(mode);
  if (!d.state) {
    if (logProblems) Log("Decoder initialization failed.");
    return false;
  }
  int enhance = 1;
  // This turns on the decoder's perceptual enhancement.
  speex_decoder_ctl(d.state, SPEEX_SET_ENH, &enhance);
  speex_decoder_ctl(d.state, SPEEX_GET_FRAME_SIZE, &d.frameSize);
  int rate = header->rate;
  speex_decoder_ctl(d.state, SPEEX_SET_SAMPLING_RATE, &rate);
  speex_decoder_ctl(d.state, SPEEX_GET_LOOKAHEAD, &d.lookahead);
  // The frame buffer in DecodePacket holds frameSize * 2 samples, so frameSize is bounded here.
  if (d.frameSize <= 0 || d.frameSize > 4096) return false;
  d.framesPerPacket = header->frames_per_packet > 0 ? header->frames_per_packet : 1;
  d.extraHeaders = header->extra_headers;
  d.skip = d.lookahead > 0 ? static_cast<uint64_t>(d.lookahead) : 0;
  // For stereo, the handler passes the in-band stereo data into stereo, which DecodePacket uses to
  // expand each mono frame.
  if (header->nb_channels == 2) {
    d.stereo = speex_stereo_state_init();
    d.stereoCallback.callback_id = SPEEX_INBAND_STEREO;
    d.stereoCallback.func = speex_std_stereo_request_handler;
    d.stereoCallback.data = d.stereo;
    speex_decoder_ctl(d.state, SPEEX_SET_HANDLER, &d.stereoCallback);
  }
  channels_ = header->nb_channels;
  sampleRate_ = header->rate;

  // The comment packet, then the extra headers.
  if (!d.NextPacket(*reader_, packet)) {
    ended_ = true;
    return true;
  }
  // Only the first open reads the size comment; later rewinds pass false and keep byteSize_ as it
  // is.
  if (logProblems) byteSize_ = FindWaveSize(packet.packet, packet.bytes);
  // The extra header packets are skipped so that the next packet is audio.
  for (int i = 0; i < d.extraHeaders; ++i) {
    if (!d.NextPacket(*reader_, packet)) {
      ended_ = true;
      break;
    }
  }
  return true;
}

bool TSpeexDataSource::DecodePacket() {
  // Samples already delivered are dropped before more are decoded, so pending_ holds only
  // undelivered ones.
  pending_.erase(pending_.begin(), pending_.begin() + static_cast<std::ptrdiff_t>(pendingRead_));
  pendingRead_ = 0;
  if (ended_ || !decoder_) return false;
  Decoder& d = *decoder_;
  ogg_packet packet;
  // This leaves room for a stereo frame of frameSize sample frames.
  std::vector<int16_t> frame(static_cast<size_t>(d.frameSize) * 2);
  while (pending_.empty()) {
    if (!d.NextPacket(*reader_, packet)) {
      ended_ = true;
      return false;
    }
    if (packet.bytes <= 0) continue;
    ++gPacketsDecoded;
    speex_bits_read_from(&d.bits, reinterpret_cast<char*>(packet.packet), static_cast<int>(packet.bytes));
    // Up to framesPerPacket frames come from one packet; -1 means the packet had fewer.
    for (int j = 0; j < d.framesPerPacket; ++j) {
      int r = speex_decode_int(d.state, &d.bits, frame.data());
      if (r == -1) break;  // no more frames in this packet
      if (r == -2) {
        Log("Decoding error: corrupted stream?");
        ended_ = true;
        break;
      }
      if (speex_bits_remaining(&d.bits) < 0) {
        Log("Decoding overflow: corrupted stream?");
        ended_ = true;
        break;
      }
      // Stereo expands the mono frame in place into interleaved pairs, which fills the doubled
      // buffer.
      if (channels_ == 2) speex_decode_stereo_int(frame.data(), d.frameSize, d.stereo);
      // For example, with skip 200 and frameSize 160 the first frame is dropped whole, and the
      // second loses 40 frames, leaving 120.
      uint64_t first = std::min<uint64_t>(d.skip, static_cast<uint64_t>(d.frameSize));
      d.skip -= first;
      uint64_t count = static_cast<uint64_t>(d.frameSize) - first;
      // The last page's position counts the frames the encoder was given.
      if (d.endGranule >= 0) {
        uint64_t limit = static_cast<uint64_t>(d.endGranule);
        // For example, with endGranule 1000 and 960 frames already out, only 40 of the next 160
        // are kept.
        count = framesOut_ >= limit ? 0 : std::min(count, limit - framesOut_);
      }
      framesOut_ += count;
      const int16_t* from = frame.data() + first * channels_;
      pending_.insert(pending_.end(), from, from + count * channels_);
    }
    // A corrupted packet that yielded no samples ends decoding. One that did yield samples returns
    // them first, and the next call returns false.
    if (ended_ && pending_.empty()) return false;
  }
  return true;
}

size_t TSpeexDataSource::Read(void* dest, uint64_t byteOffset, size_t byteCount) {
  // Offsets past the end, or at odd bytes that would split a sample, read nothing.
  if (!decoder_ || byteOffset >= byteSize_ || byteOffset % 2 != 0) return 0;
  // For example, with byteSize_ 1000, offset 900 and count 400, at most 100 bytes are read.
  byteCount = static_cast<size_t>(std::min<uint64_t>(byteCount, byteSize_ - byteOffset));
  // Speex cannot seek: going back means decoding again from the start.
  if (byteOffset < pos_ && !Rewind(false)) return 0;
  auto available = [this] { return (pending_.size() - pendingRead_) * 2; };
  // Decoded samples before byteOffset are discarded; reading at 4000 right after a rewind decodes
  // and skips 2000 samples.
  while (pos_ < byteOffset) {
    if (available() == 0 && !DecodePacket()) return 0;
    uint64_t skip = std::min<uint64_t>(available(), byteOffset - pos_);
    pendingRead_ += static_cast<size_t>(skip / 2);
    pos_ += skip;
  }
  char* out = static_cast<char*>(dest);
  size_t done = 0;
  while (done < byteCount) {
    if (available() == 0 && !DecodePacket()) break;
    // n is rounded down to even bytes, so an odd count leaves its last byte unwritten.
    size_t n = std::min(available(), (byteCount - done) & ~static_cast<size_t>(1));
    if (n == 0) break;
    // Samples are stored in host order; the data is little-endian PCM.
    for (size_t i = 0; i < n / 2; ++i) {
      uint16_t v = static_cast<uint16_t>(pending_[pendingRead_ + i]);
      out[done + 2 * i] = static_cast<char>(v & 0xFF);
      out[done + 2 * i + 1] = static_cast<char>(v >> 8);
    }
    // Fewer bytes than asked come back when decoding ends before byteSize_.
    pendingRead_ += n / 2;
    pos_ += n;
    done += n;
  }
  return done;
}

std::shared_ptr<TSoundDataSource> TSpeexDataSourceBuilder::Create(const std::string& name, bool streaming) {
  auto source = std::make_shared<TSpeexDataSource>();
  if (!source->Open(name, streaming)) return nullptr;
  // A sound loaded without streaming, whose duration ShouldDecodeIntoMemory accepts, is replaced
  // by a memory source built from this one; streaming sources always keep the decoder.
  if (!streaming && ShouldDecodeIntoMemory(source->GetDuration())) return std::make_shared<TMemDataSource>(*source);
  return source;
}

void RegisterSpeexDecoder() { RegisterSoundDataSourceBuilder("spx", std::make_unique<TSpeexDataSourceBuilder>()); }
