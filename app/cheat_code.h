#pragma once
#include <string>

// The unlock code that "--cheat" must give on this machine: a keyed hash of
// the machine identifier, 12 upper-case letters. Deterministic for a given
// identifier and key.
std::string DeriveUnlockCode(const std::string& computerId, const std::string& key);
