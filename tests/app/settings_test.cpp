/*
 * These tests check the global setting store through its free functions: defaults for absent keys,
 * flag parsing, the one-way legacy line-wrap switch, cheat mode tied to the unlock code, and the
 * platform hook. The fixture starts and ends each test with an empty store, a reset line-wrap
 * state and no hook, so no test sees another's leftovers.
 */
#include "app/settings.h"

#include <gtest/gtest.h>

#include "app/cheat_code.h"

namespace {

class SettingsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ClearSettings();
    // The line-wrap switch stays on once set, so clearing the settings alone would leave it on
    // from an earlier test.
    ResetLegacyLineWrapForTests();
  }
  void TearDown() override {
    // Detached before clearing, since a hook set in a test body can capture locals that no longer
    // exist once that body has returned.
    SetPlatformSettingHook(nullptr);
    ClearSettings();
  }
};

TEST_F(SettingsTest, DefaultsFlagsAndReplacement) {
  EXPECT_EQ(GetSetting("absent", "dflt"), "dflt");
  EXPECT_FALSE(HasSetting("absent"));  // reading does not insert
  // A value that is not a clean number still counts as on: "12abc" reads true, while "0" reads
  // false.
  SetSetting("vsync", "12abc");
  EXPECT_TRUE(GetSettingFlag("vsync"));
  SetSetting("vsync", "0");
  EXPECT_FALSE(GetSettingFlag("vsync"));
  EXPECT_FALSE(GetSettingFlag("Vsync"));  // keys are case-sensitive
}

TEST_F(SettingsTest, AnyLegacyLineWrapValueSwitchesItOnForGood) {
  EXPECT_FALSE(LegacyLineWrapEnabled());
  // Even "0" turns it on, because the key's presence decides here, not its value.
  SetSetting("legacylinewrap", "0");
  EXPECT_TRUE(LegacyLineWrapEnabled());
}

TEST_F(SettingsTest, CheatModeFollowsTheUnlockCode) {
  SetSetting("computerid", "ABCDEFGHIJKLMNOP");
  SetSetting("encryptionkey", "key-one-1234");
  EXPECT_FALSE(HasSetting("cheatmode"));  // no code yet
  // The code is derived from both the id and the key, so replacing the key afterwards leaves a
  // stale code and cheatmode reads "0".
  SetSetting("cheatcode", DeriveUnlockCode("ABCDEFGHIJKLMNOP", "key-one-1234"));
  EXPECT_EQ(GetSetting("cheatmode"), "1");
  SetSetting("encryptionkey", "another-key!");
  EXPECT_EQ(GetSetting("cheatmode"), "0");
  EXPECT_NE(DeriveUnlockCode("A", "k"), DeriveUnlockCode("B", "k"));
  EXPECT_EQ(DeriveUnlockCode("A", "k"), DeriveUnlockCode("A", "k"));
}

TEST_F(SettingsTest, PlatformHookSeesEveryChangeAfterStoring) {
  std::vector<std::string> seen;
  // The hook reads the value back through GetSetting instead of using v, so the expected
  // "memorymax=5000" shows the value is stored before the hook runs.
  SetPlatformSettingHook([&](const std::string& k, const std::string& v) { seen.push_back(k + "=" + GetSetting(k)); });
  SetSetting("memorymax", "5000");
  EXPECT_EQ(seen, std::vector<std::string>{"memorymax=5000"});
}

}  // namespace
