#pragma once
// The engine's string comparison, used by every string-keyed map.
//
// On the first comparison the engine tries once to load the optional locale
// library "qmlocale.dll" (here "libqmlocale.so") from the executable's folder
// and to find its export "qmCollate" (two NUL-terminated byte strings in,
// negative / zero / positive out). When both are there, every comparison goes
// through it, and the library stays loaded until exit; otherwise strings
// compare as unsigned bytes.
#include <string>

// Negative, zero or positive. A null string compares equal to "".
int CompareEngineStrings(const char* a, const char* b);
int CompareEngineStrings(const std::string& a, const std::string& b);

// Ordering for std::map and std::set keys.
struct TStringLess {
  bool operator()(const std::string& a, const std::string& b) const { return CompareEngineStrings(a, b) < 0; }
};

// Makes the library at `path` the collation from now on (after the one-time
// look-up of the default library has run). False, with the current collation
// kept, when it does not load or lacks "qmCollate". Maps already holding keys
// must not be used across a switch.
bool UseCollationLibrary(const std::string& path);
// Back to unsigned byte order (tests).
void UseByteOrderCollation();
// True while a collation library is in use.
bool HasCollationLibrary();
