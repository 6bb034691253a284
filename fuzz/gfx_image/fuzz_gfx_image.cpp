// mkdir -p /tmp/image-corpus && build-fuzz/bin/fuzz_gfx_image -max_total_time=600 /tmp/image-corpus build-fuzz/fuzz-seeds/gfx_image
//
// The PNG, JPEG and JPEG-2000 decoders over arbitrary bytes: a decoded image
// must fit its canvas.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "gfx/image_codec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  TDecodedImage img;
  for (auto decode : {DecodePng, DecodeJpeg, DecodeJp2}) {
    if (decode(bytes, img)) {
      if (img.width > img.side || img.height > img.side || img.canvas.size() != size_t(img.side) * img.side)
        std::abort();
    }
  }
  return 0;
}
