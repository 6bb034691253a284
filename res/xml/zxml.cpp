/*
 * Reads and writes the "ZXML" container with zlib's one-call functions. InflateZxml bounds each
 * length the header claims by the bytes actually present before it allocates. CompressZxml writes
 * the header that InflateZxml and TXmlNode::ParseCompressed read.
 */
#include "res/xml/zxml.h"

#include <zlib.h>

#include <cstdint>
#include <cstring>

namespace {

// Four magic bytes and two 4-byte lengths.
const size_t kHeaderSize = 12;
// Deflate cannot expand data by more than about 1032 to 1; a header that
// claims more would only make us allocate memory no stream can fill.
const uint64_t kMaxExpansion = 1032;

uint32_t ReadLe32(const char* p) {
  const unsigned char* u = reinterpret_cast<const unsigned char*>(p);
  return uint32_t(u[0]) | uint32_t(u[1]) << 8 | uint32_t(u[2]) << 16 | uint32_t(u[3]) << 24;
}

void WriteLe32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

}  // namespace

bool IsZxml(const char* data, size_t size) { return size >= 4 && memcmp(data, "ZXML", 4) == 0; }

bool InflateZxml(const char* data, size_t size, std::string& out) {
  out.clear();
  if (!IsZxml(data, size) || size < kHeaderSize) return false;
  uint64_t compressed = ReadLe32(data + 4);
  uint64_t uncompressed = ReadLe32(data + 8);
  // size >= kHeaderSize was checked above, so this cannot wrap.
  uint64_t available = size - kHeaderSize;
  // A header that claims more than is present is cut to what is present, so uncompress reads only
  // inside [data, data + size).
  if (compressed > available) compressed = available;
  // Example: 10 compressed bytes allow at most 10 * 1032 + 64 = 10384 uncompressed bytes, with 64
  // bytes of slack for tiny streams. The 64-bit values keep the product from wrapping.
  if (uncompressed > compressed * kMaxExpansion + 64) return false;
  out.resize(static_cast<size_t>(uncompressed));
  // zlib wants a non-null buffer even for an empty output.
  Bytef dummy = 0;
  Bytef* dest = uncompressed ? reinterpret_cast<Bytef*>(out.data()) : &dummy;
  uLongf destLen = static_cast<uLongf>(uncompressed);
  int rc = uncompress(dest, &destLen, reinterpret_cast<const Bytef*>(data + kHeaderSize),
                      static_cast<uLong>(compressed));
  // Clamps the reported length to the buffer, so the resize below can only shrink `out`.
  if (destLen > uncompressed) destLen = static_cast<uLongf>(uncompressed);
  out.resize(uncompressed ? destLen : 0);
  return rc == Z_OK;
}

std::string CompressZxml(const std::string& text) {
  // compressBound is the largest output compress2 can produce for this input, so the buffer is
  // large enough.
  uLongf bound = compressBound(static_cast<uLong>(text.size()));
  std::string packed(bound, '\0');
  uLongf packedLen = bound;
  if (compress2(reinterpret_cast<Bytef*>(packed.data()), &packedLen,
                reinterpret_cast<const Bytef*>(text.data()), static_cast<uLong>(text.size()),
                Z_BEST_COMPRESSION) != Z_OK)
    return std::string();
  packed.resize(packedLen);
  std::string out = "ZXML";
  WriteLe32(out, static_cast<uint32_t>(packedLen));
  WriteLe32(out, static_cast<uint32_t>(text.size()));
  out += packed;
  return out;
}
