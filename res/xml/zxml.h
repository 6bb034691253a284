#pragma once
// The "ZXML" container: bytes 0-3 "ZXML", bytes 4-7 the compressed length,
// bytes 8-11 the uncompressed length (both unsigned 32-bit little-endian),
// then a zlib stream. XML documents and string tables may be stored so.
#include <cstddef>
#include <string>

// True when the block starts with the four bytes "ZXML".
bool IsZxml(const char* data, size_t size);

// Inflates the container into `out` with zlib's one-call uncompress. Only
// the bytes inside [data, data + size) are read, whatever the header claims,
// and an uncompressed length that no stream of that size can produce is
// refused (out empty). A damaged stream leaves in `out` what inflated before
// the damage. True when the whole stream inflated.
bool InflateZxml(const char* data, size_t size, std::string& out);

// Builds a container holding `text`, for writers and tests; empty when zlib
// fails.
std::string CompressZxml(const std::string& text);
