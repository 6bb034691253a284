// Run: mkdir -p /tmp/sound-ogg-corpus && LSAN_OPTIONS=suppressions=fuzz/sound_ogg/lsan.supp build-fuzz/bin/fuzz_sound_ogg -max_total_time=600 /tmp/sound-ogg-corpus fuzz/sound_ogg/seeds
//
// The Ogg Vorbis source over arbitrary bytes: open, decode everything (up
// to a bound), jump around as looping and resumed streams do, and copy a
// short sound into memory.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "sound/mem_data_source.h"
#include "sound/ogg_data_source.h"
#include "sound/stream_spooler.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto source = std::make_shared<TOggDataSource>();
  if (!source->OpenMemory(std::string(reinterpret_cast<const char*>(data), size))) return 0;
  const uint64_t total = source->GetByteSize();
  std::vector<uint8_t> buffer(8192);
  uint64_t offset = 0;
  // A bound keeps a header that claims hours of sound from taking long.
  while (offset < total && offset < (4u << 20)) {
    size_t got = source->Read(buffer.data(), offset, buffer.size());
    if (got == 0 || got > buffer.size()) break;
    offset += got;
  }
  const uint64_t block = static_cast<uint64_t>(source->BlockAlign());
  for (uint64_t at : {total / 2, uint64_t{0}, total / 3, total > block ? total - block : 0}) {
    at = at / block * block;
    source->Read(buffer.data(), at, 1024);
  }
  TStreamSpooler spooler(source);
  uint32_t written = 0;
  spooler.Fill(static_cast<uint32_t>(buffer.size()), buffer.data(), written, true);
  if (total < (1u << 20)) TMemDataSource copy(*source);
  return 0;
}
