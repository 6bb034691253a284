// Run: mkdir -p /tmp/xml-corpus && build-fuzz/bin/fuzz_xml_reader -max_total_time=600 /tmp/xml-corpus fuzz/xml_reader/seeds
//
// Feeds arbitrary bytes (plain text, or a "ZXML" blob when they start so) to
// the XML reader, walks the tree through its look-up operations, writes it
// back and reads the written text again. The input buffer is exactly the
// document, so any read past it is caught by AddressSanitizer.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "res/xml/xml_node.h"

namespace {

void Walk(TXmlNode* node, size_t& budget) {
  std::vector<TXmlNode*> stack{node};
  while (!stack.empty() && budget > 0) {
    TXmlNode* n = stack.back();
    stack.pop_back();
    --budget;
    std::string name, value;
    n->ResetAttributes();
    while (n->NextAttribute(name, value)) {
      bool quoted = false;
      n->GetAttribute(name, &quoted);
    }
    n->FindChild(n->Name());
    TXmlNode* child = nullptr;
    n->ResetChildren();
    while (n->NextChild(name, child)) stack.push_back(child);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<char> block(data, data + size);
  TXmlNode doc;
  doc.ParseString(block.data(), block.size());
  size_t budget = 100000;
  Walk(&doc, budget);
  std::string written = doc.ToString();
  TXmlNode again;
  again.ParseString(written.data(), written.size());
  return 0;
}
