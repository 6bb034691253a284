// The options window, the player chooser and the name field in a real window
// tree, over the settings of a scratch profile store and a sound manager
// with the null output.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/game_state.h"
#include "app/settings.h"
#include "game/front/settings.h"
#include "game/menus/choose_player.h"
#include "game/menus/credits.h"
#include "game/menus/custom_text_edit.h"
#include "game/menus/options.h"
#include "platform/audio_output.h"
#include "res/prefs/prefs.h"
#include "sound/ogg_data_source.h"
#include "sound/sound.h"
#include "sound/sound_data_source.h"
#include "sound/sound_manager.h"
#include "tests/sound/sound_test_support.h"
#include "tests/widgets/widget_fixture.h"
#include "ui/widgets/button.h"
#include "ui/widgets/slider.h"

namespace {

class SettingsWindows : public WidgetFixture {
 protected:
  void SetUp() override {
    WidgetFixture::SetUp();
    SetSetting("encryptionkey", "Hq7vLr2mXc9P");
    sound_ = std::make_unique<TSoundManager>();
    // The null audio output lets the sound manager start with no sound device.
    ASSERT_TRUE(sound_->Init(platform::CreateNullAudioOutput()));
    // Existing builders are cleared, so only the Ogg decoder and the asset loader registered next
    // are in effect; TearDown clears them again.
    UnregisterSoundDataSourceBuilders();
    RegisterOggDecoder();
    RegisterSoundAssetLoader();
    settings_ = std::make_unique<TSettings>();
    // The settings' script functions (SaveVolumes, DeleteUser and others) are registered before
    // any layout runs.
    settings_->RegisterFunctions(script_->GetState());
    RegisterMenuWindowCreators(*script_);
  }
  void TearDown() override {
    while (manager_->TopModal() && manager_->TopModal() != screen_) manager_->PopModal();
    settings_.reset();
    sound_.reset();
    UnregisterSoundDataSourceBuilders();
    // Mute lives in the shared game state, which outlives the fixture, so it is put back to 0 for
    // the next test.
    TGameState::Get().SetState("mute", 0);
    WidgetFixture::TearDown();
  }
  // A one-second tone under the scratch assets.
  void Tone(const std::string& name) {
    // Without encoders nothing is written; tests that need the tones check HaveEncoders
    // themselves.
    if (!soundtest::HaveEncoders()) return;
    std::string made = soundtest::EncodeOgg("menus_tone", 440, 1.0, 22050, 1);
    ASSERT_FALSE(made.empty());
    std::filesystem::create_directories(std::filesystem::path(Scratch("assets/" + name)).parent_path());
    // Overwriting lets the same tone be copied under several names, or again into a path that
    // already exists.
    std::filesystem::copy_file(made, Scratch("assets/" + name), std::filesystem::copy_options::overwrite_existing);
  }
  TPrefs& Prefs() { return settings_->Prefs(); }

  std::unique_ptr<TSoundManager> sound_;
  std::unique_ptr<TSettings> settings_;
};

// ---- Options ----

const char kOptionsDialog[] =
    "MakeDialog { TOptions { name = 'options', w = 300, h = 200,"
    "  Button { name = 'fullscreen', type = kToggle, y = 0, w = 20, h = 20 },"
    "  Button { name = 'mutebox', type = kToggle, y = 20, w = 20, h = 20 },"
    "  TSlider { name = 'sfxlevelslider', y = 40, w = 200, h = 20, hslider = true },"
    "  TSlider { name = 'musiclevelslider', y = 60, w = 200, h = 20, hslider = true },"
    "  TSlider { name = 'voxlevelslider', y = 80, w = 200, h = 20, hslider = true },"
    "  TSlider { name = 'talkspeedslider', y = 100, w = 200, h = 20, hslider = true },"
    "} }";

TEST_F(SettingsWindows, OptionsShowTheProfileAndApplyLevelsWhileTheyMove) {
  settings_->CreateNewUser("Ash");
  // Levels are stored in thousandths: 300, 700 and 250 show as 0.3, 0.7 and 0.25, and "soundoff" =
  // 1 turns the mute box on.
  Prefs().WriteInt("soundlevel", 300, 0, false);
  Prefs().WriteInt("musiclevel", 700, 0, false);
  Prefs().WriteInt("talkspeed", 250, 0, false);
  Prefs().WriteInt("soundoff", 1, 0, false);
  PushLayer("optionslayer");
  Run(kOptionsDialog);
  ASSERT_NE(Find<TOptions>("options"), nullptr);
  EXPECT_FLOAT_EQ(Find<TSlider>("sfxlevelslider")->GetValue(), 0.3f);
  EXPECT_FLOAT_EQ(Find<TSlider>("musiclevelslider")->GetValue(), 0.7f);
  EXPECT_FLOAT_EQ(Find<TSlider>("voxlevelslider")->GetValue(), 0.75f);  // default
  EXPECT_FLOAT_EQ(Find<TSlider>("talkspeedslider")->GetValue(), 0.25f);
  EXPECT_TRUE(Find<TButton>("mutebox")->IsOn());
  EXPECT_FALSE(Find<TButton>("fullscreen")->IsOn());  // no display switched to full screen here

  // With the master volume at 1, each group volume equals its slider value.
  sound_->SetMasterVolume(1.0f);
  Find<TSlider>("sfxlevelslider")->SetValue(0.5f);
  Find<TSlider>("voxlevelslider")->SetValue(0.2f);
  // The sound-effect slider sets both groups 1000 and 0, and the voice slider sets groups 1002 and
  // 1003.
  EXPECT_FLOAT_EQ(sound_->GetGroupVolume(1000), 0.5f);
  EXPECT_FLOAT_EQ(sound_->GetGroupVolume(0), 0.5f);
  EXPECT_FLOAT_EQ(sound_->GetGroupVolume(1002), 0.2f);
  EXPECT_FLOAT_EQ(sound_->GetGroupVolume(1003), 0.2f);
  // The store is untouched until the script saves.
  EXPECT_EQ(Prefs().ReadInt("soundlevel", 0, 0), 300);
}

TEST_F(SettingsWindows, SavingStoresTheSlidersAndClosingWithoutSavingRestoresTheStoredLevels) {
  struct Case {
    bool save;
    int storedMusic;
    float musicGroupAfterClose;
    const char* flashMusic;
  };
  const Case cases[] = {
      {true, 500, 0.5f, "12"},
      {false, 700, 0.7f, "34"},
  };
  settings_->CreateNewUser("Ash");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.save);
    // The store is reset to 700 and 300 at the start of each case, and ApplyVolumes puts the group
    // volumes back in line with it.
    Prefs().WriteInt("musiclevel", 700, 0, true);
    Prefs().WriteInt("soundlevel", 300, 0, true);
    settings_->ApplyVolumes();
    // A bare modal layer holds the options dialog, so PopModal below closes it.
    manager_->PushModal(std::make_unique<TModalWindow>());
    Run(kOptionsDialog);
    Find<TSlider>("musiclevelslider")->SetValue(0.5f);
    // Moving the slider changes the music group at once, before anything is saved.
    EXPECT_FLOAT_EQ(sound_->GetGroupVolume(1001), 0.5f);
    if (c.save) Run("SaveVolumes()");
    manager_->PopModal();
    EXPECT_EQ(Prefs().ReadInt("musiclevel", 0, 0), c.storedMusic);
    EXPECT_EQ(Prefs().ReadInt("soundlevel", 0, 0), 300);  // shown and saved unchanged
    // Without a save, closing puts the group back to the stored 0.7; after SaveVolumes it stays at
    // 0.5.
    EXPECT_FLOAT_EQ(sound_->GetGroupVolume(1001), c.musicGroupAfterClose);
    // A separately opened TPrefs reads the same level, so the value reached the store and is not
    // only held in settings_.
    auto reopened = std::make_unique<TPrefs>(false);
    EXPECT_EQ(reopened->ReadInt("musiclevel", 0, 0), c.storedMusic);
  }
}

TEST_F(SettingsWindows, LettingALevelSliderGoPlaysItsSampleInItsGroup) {
  if (!soundtest::HaveEncoders()) GTEST_SKIP() << "oggenc is needed for the sample sounds";
  Tone("audio/sfx/button_rollover.ogg");
  Tone("audio/sfx/button_rollover_music.ogg");
  Tone("audio/sfx/button_rollover_vox.ogg");
  Reindex();
  settings_->CreateNewUser("Ash");
  PushLayer("optionslayer");
  Run(kOptionsDialog);
  size_t before = sound_->LiveStreamCount();
  // Letting go of the music slider starts one sample stream.
  manager_->RouteMessage(Find<TSlider>("musiclevelslider"), std::make_unique<TMessage>(kSliderMouseUp, "musiclevelslider"));
  EXPECT_EQ(sound_->LiveStreamCount(), before + 1);
  manager_->RouteMessage(Find<TSlider>("talkspeedslider"), std::make_unique<TMessage>(kSliderMouseUp, "talkspeedslider"));
  // The talk-speed slider has no sample, so the stream count stays one above the start.
  EXPECT_EQ(sound_->LiveStreamCount(), before + 1);
  EXPECT_EQ(CountLogged("No valid sound file"), 0);
}

TEST_F(SettingsWindows, QuitToMainMenuClosesTheLayersAboveTheBottomOne) {
  PushLayer("menu");
  PushLayer("options");
  PushLayer("question");
  // The screen layer plus the three pushed layers make four.
  ASSERT_EQ(manager_->ModalStack().size(), 4u);
  Run("QuitToMainMenu()");
  ASSERT_EQ(manager_->ModalStack().size(), 1u);
  EXPECT_EQ(manager_->TopModal(), screen_);
  Run("QuitToMainMenu()");  // nothing above the bottom layer: nothing happens
  EXPECT_EQ(manager_->TopModal(), screen_);
}

// ---- Player chooser ----

TEST(ChoosePlayerText, NamesAreQuotedSoTheyStayNames) {
  // Names are written as single-quoted script strings. Quote, backslash, newline and carriage
  // return are escaped. A NUL becomes the three-digit "\000", so the "1" after it is not read as
  // part of the escape. With no names the current index is -1.
  struct Case {
    std::vector<std::string> names;
    const char* call;
  };
  const Case cases[] = {
      {{}, "UpdatePlayerChoices( -1, 0, {} )"},
      {{"Ash", "Bea"}, "UpdatePlayerChoices( 1, 2, {'Ash','Bea',} )"},
      {{"It's"}, "UpdatePlayerChoices( 1, 1, {'It\\'s',} )"},
      {{"a\\b\nc\rd"}, "UpdatePlayerChoices( 1, 1, {'a\\\\b\\nc\\rd',} )"},
      {{std::string("n\0", 2) + "1"}, "UpdatePlayerChoices( 1, 1, {'n\\0001',} )"},
  };
  for (const Case& c : cases) EXPECT_EQ(TChoosePlayer::ChoicesCall(c.names.empty() ? -1 : 1, c.names), c.call);
}

class ChoosePlayerTest : public SettingsWindows {
 protected:
  void SetUp() override {
    SettingsWindows::SetUp();
    // The script stub counts its calls and records every argument it gets, including how many
    // names arrived and what they were, joined with "|".
    Run("function UpdatePlayerChoices(current, count, names)"
        "  gCalls = (gCalls or 0) + 1 gCurrent = current gCount = count"
        "  gShown = table.getn(names) gNames = table.concat(names, '|') end");
  }
  void OpenChooser() {
    PushLayer("chooserlayer");
    Run("MakeDialog { TChoosePlayer { name = 'chooser', w = 300, h = 200,"
        "  Button { name = 'button0', type = kToggle, w = 20, h = 20 },"
        "  Button { name = 'button1', type = kToggle, y = 20, w = 20, h = 20 },"
        "  Button { name = 'button2', type = kToggle, y = 40, w = 20, h = 20 },"
        "} }");
  }
};

TEST_F(ChoosePlayerTest, OpeningAndRefreshingHandTheFirstTenProfilesToTheScript) {
  // Eleven profiles are made but only ten names are handed over, while the count still reports 11.
  for (int i = 0; i < 11; ++i) settings_->CreateNewUser("P" + std::to_string(i));
  settings_->SetCurrentUser(3);
  OpenChooser();
  EXPECT_EQ(Global("gCalls"), "1");
  EXPECT_EQ(Global("gCurrent"), "3");
  EXPECT_EQ(Global("gCount"), "11");
  EXPECT_EQ(Global("gShown"), "10");
  EXPECT_EQ(Global("gNames"), "P0|P1|P2|P3|P4|P5|P6|P7|P8|P9");
  // Deleting the first profile lets P10 move into the ten that are shown.
  Run("DeleteUser(0) SetPlayerChoices()");
  EXPECT_EQ(Global("gCalls"), "2");
  EXPECT_EQ(Global("gCount"), "10");
  EXPECT_EQ(Global("gNames"), "P1|P2|P3|P4|P5|P6|P7|P8|P9|P10");
}

TEST_F(ChoosePlayerTest, ANameWithQuotesAndScriptTextArrivesUnchangedAndRunsNothing) {
  const std::string name = "O'Hare'}) gHacked = true --\\";
  settings_->CreateNewUser(name);
  OpenChooser();
  EXPECT_EQ(Global("gNames"), name);
  // gHacked is never set, so the quote in the name did not end the string and the text after it
  // did not run.
  EXPECT_EQ(Global("gHacked"), "nil");
}

TEST_F(ChoosePlayerTest, TheSelectedUserIsTheFirstButtonThatIsOn) {
  settings_->CreateNewUser("Ash");
  settings_->CreateNewUser("Bea");
  settings_->CreateNewUser("Cal");
  OpenChooser();
  struct Case {
    bool on0, on1, on2;
    const char* user;
    const char* name;
  };
  // With no button on, user 0 is selected. Otherwise the lowest-numbered button that is on wins,
  // so button1 beats button2.
  const Case cases[] = {
      {false, false, false, "0", "Ash"},
      {false, false, true, "2", "Cal"},
      {false, true, true, "1", "Bea"},
  };
  for (const Case& c : cases) {
    Find<TButton>("button0")->SetOn(c.on0);
    Find<TButton>("button1")->SetOn(c.on1);
    Find<TButton>("button2")->SetOn(c.on2);
    Run("gUser = GetCurrentSelectedUser() gName = GetSelectedPlayerName()");
    EXPECT_EQ(Global("gUser"), c.user);
    EXPECT_EQ(Global("gName"), c.name);
  }
}

// ---- Name field ----

TEST(CustomTextEditSounds, TheDrawPicksOneOfFourSounds) {
  // The draw, in [0, 1), picks its quarter: 0.2499 gives 1, 0.25 gives 2, and 0.999999 gives 4.
  const std::pair<double, int> cases[] = {{0.0, 1}, {0.2499, 1}, {0.25, 2}, {0.5, 3}, {0.75, 4}, {0.999999, 4}};
  for (const auto& [draw, number] : cases) EXPECT_EQ(TCustomTextEdit::TypingNumber(draw), number) << draw;
  // A draw of 0.3 picks sound 2, which is played in group 1000.
  EXPECT_EQ(TCustomTextEdit::TypingSound(0.3), "audio/sfx/sfx_typing_02.ogg?group=1000");
}

TEST_F(SettingsWindows, TheNameFieldClearsItsHintShowsItsButtonAndTypesWithSound) {
  const bool sounds = soundtest::HaveEncoders();
  for (int i = 1; i <= 4; ++i) Tone("audio/sfx/sfx_typing_0" + std::to_string(i) + ".ogg");
  Reindex();
  PushLayer("namelayer");
  Run("MakeDialog { Window { name = 'panel', w = 300, h = 200,"
      "  TextEdit { name = 'name', w = 200, h = 24, label = 'Your name', clearinitial = true,"
      "             enablewindow = 'ok', length = 16 },"
      "  Button { name = 'ok', y = 40, w = 40, h = 20, flags = 0 },"
      "} }");
  auto* field = Find<TCustomTextEdit>("name");
  ASSERT_NE(field, nullptr);
  TWindow* ok = Find<TWindow>("ok");
  // The OK button is hidden first, so typing is what makes it visible.
  ok->ClearFlags(kWindowVisible);
  manager_->SetFocus(field);
  // The hint stays until the first key, which replaces it rather than adding to it.
  EXPECT_EQ(field->GetText(), "Your name");
  size_t streams = sound_->LiveStreamCount();
  Type("Al");
  EXPECT_EQ(field->GetText(), "Al");
  EXPECT_TRUE(ok->GetFlags() & kWindowVisible);
  // Each typed character starts one typing sound, two in all.
  if (sounds) EXPECT_EQ(sound_->LiveStreamCount(), streams + 2);
  Type("\b");
  EXPECT_EQ(field->GetText(), "A");
  EXPECT_TRUE(ok->GetFlags() & kWindowVisible);
  Type("\b");
  EXPECT_EQ(field->GetText(), "");
  // Deleting the last character hides the OK button again.
  EXPECT_FALSE(ok->GetFlags() & kWindowVisible);
  if (sounds) EXPECT_EQ(sound_->LiveStreamCount(), streams + 2);  // Backspace is silent
  EXPECT_EQ(CountLogged("No valid sound file"), sounds ? 0 : 4);

  // A click clears the hint of a fresh field.
  Run("MakeDialog { TextEdit { name = 'other', y = 100, w = 200, h = 24, label = 'Type here', clearinitial = true } }");
  auto* other = Find<TCustomTextEdit>("other");
  ASSERT_NE(other, nullptr);
  // A click near the field's top-left corner gives it focus, which clears the hint before anything
  // is typed.
  Click(other->GetScreenRect().left + 5, other->GetScreenRect().top + 5);
  EXPECT_EQ(other->GetText(), "");
}

}  // namespace
