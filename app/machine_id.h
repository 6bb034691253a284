#pragma once
#include <string>

// The 16-letter machine identifier ("computerid") derived from a network
// adapter's hardware address; deterministic for a given address.
std::string ComputerIdFromAddress(const std::string& hardwareAddress);
