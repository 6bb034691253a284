#include "sound/ogg_data_source.h"

#include <ogg/ogg.h>
#include <vorbis/codec.h>
#include <vorbis/vorbisfile.h>

#include <climits>
#include <cstdio>

#include "app/log.h"
#include "sound/mem_data_source.h"
#include "sound/sound_file_reader.h"

struct TOggDataSource::Decoder {
  OggVorbis_File file{};
  bool open = false;
  ~Decoder() {
    if (open) ov_clear(&file);
  }
};

namespace {

size_t ReadCallback(void* ptr, size_t size, size_t count, void* source) {
  if (size == 0 || count == 0) return 0;
  auto* reader = static_cast<TSoundFileReader*>(source);
  if (count > SIZE_MAX / size) count = SIZE_MAX / size;
  return reader->Read(ptr, size * count) / size;
}

int SeekCallback(void* source, ogg_int64_t offset, int whence) {
  return static_cast<TSoundFileReader*>(source)->Seek(offset, whence) ? 0 : -1;
}

long TellCallback(void* source) { return static_cast<long>(static_cast<TSoundFileReader*>(source)->Tell()); }

const ov_callbacks kCallbacks = {ReadCallback, SeekCallback, nullptr, TellCallback};

// Whether the file starts with a Vorbis stream whose three header packets
// decode. vorbisfile leaks a little memory when it rejects broken headers
// itself, so such files are turned away here first. Like vorbisfile, the
// first stream whose opening page carries a Vorbis identification header is
// the one used.
bool VorbisHeadersDecode(TSoundFileReader& reader) {
  ogg_sync_state sync;
  ogg_sync_init(&sync);
  ogg_stream_state stream;
  bool haveStream = false;
  vorbis_info info;
  vorbis_comment comment;
  vorbis_info_init(&info);
  vorbis_comment_init(&comment);
  int headers = 0;
  bool failed = false;
  size_t scanned = 0;
  while (!failed && headers < 3) {
    ogg_packet packet;
    if (haveStream) {
      int r = ogg_stream_packetout(&stream, &packet);
      if (r == 1) {
        if (vorbis_synthesis_headerin(&info, &comment, &packet) != 0) failed = true;
        else ++headers;
        continue;
      }
      if (r < 0) {
        failed = true;
        continue;
      }
    }
    ogg_page page;
    int p = ogg_sync_pageout(&sync, &page);
    if (p < 0) continue;
    if (p == 1) {
      if (!haveStream) {
        if (!ogg_page_bos(&page)) {
          failed = true;
          continue;
        }
        // An opening page holds just its stream's first packet.
        ogg_stream_state probe;
        ogg_stream_init(&probe, ogg_page_serialno(&page));
        ogg_stream_pagein(&probe, &page);
        bool vorbis = ogg_stream_packetpeek(&probe, &packet) == 1 && vorbis_synthesis_idheader(&packet) == 1;
        ogg_stream_clear(&probe);
        if (!vorbis) continue;
        ogg_stream_init(&stream, ogg_page_serialno(&page));
        haveStream = true;
      }
      if (ogg_page_serialno(&page) == stream.serialno) ogg_stream_pagein(&stream, &page);
      continue;
    }
    // Headers are small; a file that has not shown them in its first
    // megabyte is not one to play.
    char* buffer = scanned < (1u << 20) ? ogg_sync_buffer(&sync, 4096) : nullptr;
    size_t n = buffer ? reader.Read(buffer, 4096) : 0;
    if (n == 0) failed = true;
    else ogg_sync_wrote(&sync, static_cast<long>(n));
    scanned += n;
  }
  vorbis_comment_clear(&comment);
  vorbis_info_clear(&info);
  if (haveStream) ogg_stream_clear(&stream);
  ogg_sync_clear(&sync);
  return reader.Seek(0, SEEK_SET) && headers == 3;
}

}  // namespace

TOggDataSource::TOggDataSource() = default;
TOggDataSource::~TOggDataSource() = default;

bool TOggDataSource::Open(const std::string& name, bool streaming) {
  reader_ = std::make_unique<TSoundFileReader>();
  if (!reader_->Open(name, ".ogg", streaming)) {
    reader_.reset();
    return false;
  }
  return OpenDecoder();
}

bool TOggDataSource::OpenMemory(std::string bytes) {
  reader_ = std::make_unique<TSoundFileReader>();
  reader_->OpenMemory(std::move(bytes));
  return OpenDecoder();
}

bool TOggDataSource::OpenDecoder() {
  decoder_ = std::make_unique<Decoder>();
  bool ok = VorbisHeadersDecode(*reader_) &&
            ov_open_callbacks(reader_.get(), &decoder_->file, nullptr, 0, kCallbacks) == 0;
  decoder_->open = ok;
  if (ok) {
    vorbis_info* info = ov_info(&decoder_->file, -1);
    ogg_int64_t frames = ov_pcm_total(&decoder_->file, -1);
    // The output takes one or two channels at ordinary rates; a stream must
    // also know its length so it can be addressed by byte offset.
    ok = info && (info->channels == 1 || info->channels == 2) && info->rate >= 1000 && info->rate <= 192000 &&
         frames >= 0 && frames < (INT64_C(1) << 40);
    if (ok) {
      channels_ = info->channels;
      sampleRate_ = static_cast<int>(info->rate);
      byteSize_ = static_cast<uint64_t>(frames) * static_cast<uint64_t>(channels_) * 2;
      duration_ = ov_time_total(&decoder_->file, -1);
      if (duration_ < 0) duration_ = 0;
      bytePos_ = 0;
    }
  }
  if (!ok) {
    Log("OGG file could not be opened");
    decoder_.reset();
    reader_.reset();
  }
  return ok;
}

std::shared_ptr<TSoundDataSource> TOggDataSource::ForNewStream() {
  if (!reader_) return nullptr;
  auto other = std::make_shared<TOggDataSource>();
  other->reader_ = reader_->Reopen();
  if (!other->reader_ || !other->OpenDecoder()) return nullptr;
  return other;
}

size_t TOggDataSource::Read(void* dest, uint64_t byteOffset, size_t byteCount) {
  if (!decoder_ || byteOffset >= byteSize_) return 0;
  const uint64_t block = static_cast<uint64_t>(BlockAlign());
  if (byteOffset != bytePos_) {
    uint64_t frame = byteOffset / block;
    if (ov_pcm_seek(&decoder_->file, static_cast<ogg_int64_t>(frame)) != 0) return 0;
    bytePos_ = frame * block;
    if (bytePos_ != byteOffset) return 0;  // sources are read in whole frames
  }
  char* out = static_cast<char*>(dest);
  size_t done = 0;
  int holes = 0;
  while (done < byteCount) {
    size_t want = byteCount - done;
    if (want > 4096) want = 4096;
    int section = 0;
    long got = ov_read(&decoder_->file, out + done, static_cast<int>(want), 0, 2, 1, &section);
    if (got == OV_HOLE && ++holes < 64) continue;  // a gap in the data; decoding goes on
    if (got <= 0) break;
    // A chained stream whose later part has another layout cannot continue
    // in the same buffer.
    vorbis_info* info = ov_info(&decoder_->file, section);
    if (!info || info->channels != channels_) break;
    done += static_cast<size_t>(got);
    bytePos_ += static_cast<uint64_t>(got);
  }
  return done;
}

std::shared_ptr<TSoundDataSource> TOggDataSourceBuilder::Create(const std::string& name, bool streaming) {
  auto source = std::make_shared<TOggDataSource>();
  if (!source->Open(name, streaming)) return nullptr;
  if (!streaming && ShouldDecodeIntoMemory(source->GetDuration())) return std::make_shared<TMemDataSource>(*source);
  return source;
}

void RegisterOggDecoder() { RegisterSoundDataSourceBuilder("ogg", std::make_unique<TOggDataSourceBuilder>()); }
