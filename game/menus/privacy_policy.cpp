#include "game/menus/privacy_policy.h"

#include "app/platform.h"
#include "app/settings.h"
#include "game/adventure/debug_trace.h"
#include "script/binding.h"

namespace {

// A function-local static, so it exists on first use. It stays empty until SetPrivacyPolicyOpener
// fills it, and while it is empty LaunchPrivacyPolicy uses the platform instead.
std::function<bool(const std::string&)>& Opener() {
  static std::function<bool(const std::string&)> opener;
  return opener;
}

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

}  // namespace

bool LaunchPrivacyPolicy() {
  std::string address = GetSetting("privacypolicyurl");
  if (address.empty()) {
    DebugTrace("LaunchPrivacyPolicy: no \"privacypolicyurl\" setting\n");
    return false;
  }
  // An address of another kind could start a program or open a local file.
  if (!StartsWith(address, "http://") && !StartsWith(address, "https://")) {
    DebugTrace("LaunchPrivacyPolicy: only http and https addresses open, not %s\n", address);
    return false;
  }
  // Stays false when there is neither an opener nor a platform, so that case is logged as a
  // failure too.
  bool opened = false;
  if (Opener()) {
    opened = Opener()(address);
  } else if (TPlatform* platform = TPlatform::Get()) {
    opened = platform->ShellOpen(address);
  }
  if (!opened) DebugTrace("LaunchPrivacyPolicy: could not open %s\n", address);
  return opened;
}

void SetPrivacyPolicyOpener(std::function<bool(const std::string&)> opener) { Opener() = std::move(opener); }

void RegisterPrivacyPolicyFunction(lua_State* L) { RegisterFunction(L, "LaunchPrivacyPolicy", &LaunchPrivacyPolicy); }
