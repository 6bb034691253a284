#pragma once
// UTF-8 to UTF-16 code units (characters above U+FFFF become surrogate
// pairs; malformed sequences are skipped).
#include <cstdint>
#include <string>
#include <vector>

namespace platform {
std::vector<uint32_t> Utf8ToUtf16Units(const std::string& text);
}
