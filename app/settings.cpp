/*
 * Keeps the settings map and its hooks in one heap object that is never freed, so it stays usable
 * during static destruction. SetSetting stores the pair first, then recomputes cheat mode, flags
 * legacy line wrap and calls the platform hook.
 */
#include "app/settings.h"

#include <cstdlib>
#include <map>

#include "app/cheat_code.h"

namespace {

struct SettingsState {
  std::map<std::string, std::string> values;
  PlatformSettingHook platformHook;
  bool legacyLineWrap = false;
};

SettingsState& State() {
  static SettingsState* state = new SettingsState;
  return *state;
}

void RecomputeCheatMode() {
  SettingsState& s = State();
  // Does nothing unless both cheatcode and encryptionkey are present and non-empty; an earlier
  // cheatmode value then stays.
  auto code = s.values.find("cheatcode");
  auto key = s.values.find("encryptionkey");
  if (code == s.values.end() || key == s.values.end() || code->second.empty() ||
      key->second.empty())
    return;
  std::string id = GetSetting("computerid");
  // Written straight into the map, so the platform hook is not called for cheatmode.
  s.values["cheatmode"] = DeriveUnlockCode(id, key->second) == code->second ? "1" : "0";
}

}  // namespace

std::string GetSetting(const std::string& key, const std::string& def) {
  const auto& values = State().values;
  auto it = values.find(key);
  return it == values.end() ? def : it->second;
}

bool GetSettingFlag(const std::string& key) { return atoi(GetSetting(key).c_str()) != 0; }

bool HasSetting(const std::string& key) { return State().values.count(key) != 0; }

void SetSetting(const std::string& key, const std::string& value) {
  SettingsState& s = State();
  s.values[key] = value;
  if (key == "encryptionkey" || key == "cheatcode") RecomputeCheatMode();
  // Any value, even "0", switches it on, and ClearSettings does not reset it.
  if (key == "legacylinewrap") s.legacyLineWrap = true;
  if (s.platformHook) s.platformHook(key, value);
}

void ClearSettings() { State().values.clear(); }

bool LegacyLineWrapEnabled() { return State().legacyLineWrap; }
void ResetLegacyLineWrapForTests() { State().legacyLineWrap = false; }

void SetPlatformSettingHook(PlatformSettingHook hook) { State().platformHook = std::move(hook); }
