// Run: mkdir -p /tmp/sound-ogg-corpus && LSAN_OPTIONS=suppressions=fuzz/sound_ogg/lsan.supp build-fuzz/bin/fuzz_sound_ogg -max_total_time=600 /tmp/sound-ogg-corpus fuzz/sound_ogg/seeds
//
// The Ogg Vorbis source over arbitrary bytes: open, decode everything (up
// to a bound), jump around as looping and resumed streams do, and copy a
// short sound into memory.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "fuzz/sound_common/exercise_source.h"
#include "sound/ogg_data_source.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  auto source = std::make_shared<TOggDataSource>();
  if (!source->OpenMemory(std::string(reinterpret_cast<const char*>(data), size))) return 0;
  ExerciseSoundSource(source);
  return 0;
}
