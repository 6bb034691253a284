#pragma once
// The process-wide settings table: key → value, both UTF-8, keys compared
// exactly.
#include <functional>
#include <string>

std::string GetSetting(const std::string& key, const std::string& def = std::string());
bool GetSettingFlag(const std::string& key);
// Stores the pair, then runs the change hooks (cheat mode, legacy line wrap,
// the platform's own hook).
void SetSetting(const std::string& key, const std::string& value);
bool HasSetting(const std::string& key);
void ClearSettings();

// Set for good by any value of "legacylinewrap"; read by the text layout.
bool LegacyLineWrapEnabled();
void ResetLegacyLineWrapForTests();

// Installed by the platform object while it exists.
using PlatformSettingHook = std::function<void(const std::string& key, const std::string& value)>;
void SetPlatformSettingHook(PlatformSettingHook hook);
