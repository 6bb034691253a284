#pragma once
#include <string>

namespace platform {
// Hardware address of the first network adapter (sorted by name, loopback
// and all-zero addresses skipped) as 6 bytes in hex, or "" when none.
std::string FirstAdapterHardwareAddress();
// Opens a URL or file with the desktop's handler (xdg-open, started directly
// without a shell, or `program` when given). False when it cannot start.
bool OpenInShell(const std::string& target, const std::string& program = std::string());
}  // namespace platform
