#pragma once
// What the sound fuzzers do with a source opened over arbitrary bytes:
// decode everything (up to a bound), jump around as looping and resumed
// streams do, refill a stream buffer, and copy a short sound into memory.
#include <cstdint>
#include <memory>
#include <vector>

#include "sound/mem_data_source.h"
#include "sound/stream_spooler.h"

template <class Source>
void ExerciseSoundSource(const std::shared_ptr<Source>& source) {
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
}
