// mkdir -p /tmp/anm-corpus && build-fuzz/bin/fuzz_gfx_anm -max_total_time=600 /tmp/anm-corpus fuzz/gfx_anm/seeds
//
// Animation descriptions from arbitrary bytes: the binary ".anm" reader,
// then the same bytes as an XML description. Whatever loads must give a
// consistent frame table and default script.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "gfx/animation_data.h"
#include "res/xml/xml_node.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  TAnimationData anm;
  anm.fileName = "fuzz.anm";
  if (anm.ReadAnm(bytes)) {
    if (anm.frameCount != int(anm.frames.size())) std::abort();
    if (anm.script.empty()) std::abort();
  }
  TXmlNode doc;
  doc.ParseString(bytes.data(), bytes.size());
  TAnimationData xml;
  xml.fileName = "fuzz.xml";
  if (xml.ReadXml(doc) && xml.frameCount != int(xml.frames.size())) std::abort();
  return 0;
}
