// Run: mkdir -p /tmp/sound-speex-corpus && build-fuzz/bin/fuzz_sound_speex -max_total_time=600 /tmp/sound-speex-corpus fuzz/sound_speex/seeds
//
// The Speex source over arbitrary bytes: open, decode everything (up
// to a bound), jump around as looping and resumed streams do, and copy a
// short sound into memory.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "fuzz/sound_common/exercise_source.h"
#include "sound/speex_data_source.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto source = std::make_shared<TSpeexDataSource>();
  if (!source->OpenMemory(std::string(reinterpret_cast<const char*>(data), size))) return 0;
  ExerciseSoundSource(source);
  return 0;
}
