#pragma once
// Access checks and case-insensitive path matching on the real file system.
#include <string>

namespace platform {

// A regular file that this process may read.
bool CanReadFile(const std::string& path);
// A regular file that this process may read and write.
bool CanReadWriteFile(const std::string& path);

// Finds an existing path whose components match `relative` ignoring ASCII
// case, below `base` ("" for the current directory; `relative` may also be
// absolute when `base` is empty). Components are separated by "/". An exact
// match of a component is preferred. Returns the full path as it exists on
// disk, or "" when some component has no match.
std::string MatchPathIgnoringCase(const std::string& base, const std::string& relative);

}  // namespace platform
