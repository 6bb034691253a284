#pragma once
// "LaunchPrivacyPolicy"(): opens the address of the setting
// "privacypolicyurl" with the platform's open. Only http and https
// addresses open; without the setting, or with another kind of address, it
// logs why and opens nothing.
#include <functional>
#include <string>

struct lua_State;

// True when the address was handed on.
bool LaunchPrivacyPolicy();
// Replaces the platform's open (tests); empty restores it.
void SetPrivacyPolicyOpener(std::function<bool(const std::string&)> opener);
void RegisterPrivacyPolicyFunction(lua_State* L);
