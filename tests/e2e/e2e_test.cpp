// Runs the game on the replay scripts of this folder and checks the exit
// code and the log.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <map>
#include <vector>
#include <filesystem>
#include <fstream>

#include "../common/game_process.h"
#include "gfx/image_codec.h"

namespace {

using game_process::ReadAll;

// How many pixels of the PNG file `path` have exactly the colour `rgb`.
int CountColour(const std::string& path, uint32_t rgb) {
  TDecodedImage image;
  if (!DecodePng(ReadAll(path), image)) return -1;
  int n = 0;
  for (unsigned y = 0; y < image.height; ++y)
    for (unsigned x = 0; x < image.width; ++x)
      if ((image.canvas[size_t(y) * image.side + x] & 0xFFFFFFu) == rgb) ++n;
  return n;
}

// The colour (0xRRGGBB) at (x, y) of the PNG file `path`; -1 when unreadable.
int64_t PixelAt(const std::string& path, unsigned x, unsigned y) {
  TDecodedImage image;
  if (!DecodePng(ReadAll(path), image) || x >= image.width || y >= image.height) return -1;
  return image.canvas[size_t(y) * image.side + x] & 0xFFFFFFu;
}

class ReplayTest : public ::testing::Test {
 protected:
  void SetUp() override { dir_ = game_process::TestFolder("e2e_"); }
  // Runs a replay of this folder; `gameDir` (optional) is a game folder of
  // this folder to run in instead of the real assets. `options` (optional)
  // are more settings, "k=v&k2=v2": the game reads only the first
  // "options=" list of its command line, so they join that one.
  int Play(const std::string& replay, const std::string& gameDir = "", const std::string& options = "") {
    // Quoted: the command runs in a shell, where "&" would end it.
    std::string args = "--headless --multiple --replay=" LK_E2E_DIR "/" + replay + " 'options=verbosedebug=1" +
                       (options.empty() ? "" : "&" + options) + "'";
    if (!gameDir.empty()) args += " -wd=" LK_E2E_DIR "/" + gameDir;
    return game_process::RunGame(dir_, dir_ + "/data", args).exitCode;
  }
  std::string Err() { return ReadAll(dir_ + "/err.txt"); }
  std::string Log() { return ReadAll(dir_ + "/data/Quillmark/brambly/logfile.txt"); }

  std::string dir_;
};

TEST_F(ReplayTest, DemoDialogAnswersKeysAndClicksAndQuits) {
  EXPECT_EQ(Play("demo_dialog.replay"), 0) << Err() << Log();
  std::string log = Log();
  EXPECT_EQ(log.find("Replay failed"), std::string::npos) << log;
  EXPECT_EQ(log.find("Lua error"), std::string::npos) << log;
  // The second question answered Y ended the game from the script.
  size_t lastQuestion = log.rfind("Modal layer closed: 'scripts/quitconfirm.lua'");
  size_t end = log.find("Game main loop ended");
  ASSERT_NE(lastQuestion, std::string::npos) << log;
  EXPECT_LT(lastQuestion, end);
}

TEST_F(ReplayTest, TitleScreenControlsAllAnswerAndQuitEndsTheGame) {
  // The game runs in its own folder: screenshots go to this test's folder.
  std::string script = ReadAll(LK_E2E_DIR "/title_screen.replay");
  ASSERT_FALSE(script.empty());
  for (size_t at = script.find("\nscreenshot "); at != std::string::npos; at = script.find("\nscreenshot ", at + 1))
    script.insert(at + 12, dir_ + "/");
  std::ofstream(dir_ + "/title_screen.replay") << script;
  std::string args = "--headless --multiple --replay=" + dir_ + "/title_screen.replay options=verbosedebug=1";
  EXPECT_EQ(game_process::RunGame(dir_, dir_ + "/data", args).exitCode, 0) << Err() << Log();
  std::string log = Log();
  EXPECT_EQ(log.find("Replay failed"), std::string::npos) << log;
  EXPECT_EQ(log.find("Lua error"), std::string::npos) << log;
  // The round button's corner is outside its mask: one press only.
  EXPECT_EQ(log.find("Button pressed: 'lantern'"), log.rfind("Button pressed: 'lantern'"));
  EXPECT_LT(log.find("Button pressed: 'quit'"), log.find("Game main loop ended"));
  for (const char* shot : {"title_hovered.png", "title_pressed.png", "title_link_hovered.png", "title_edited.png"})
    EXPECT_GT(ReadAll(dir_ + "/" + shot).size(), 1000u) << shot;
}

TEST_F(ReplayTest, BrokenLayoutIsReportedAndTheGameGoesOn) {
  EXPECT_EQ(Play("layout_error.replay", "layout_error"), 0) << Err() << Log();
  std::string log = Log();
  EXPECT_NE(log.find("Switching current directory to: " LK_E2E_DIR "/layout_error"), std::string::npos) << log;
  EXPECT_NE(log.find("broken.lua:3:"), std::string::npos) << log;
  EXPECT_EQ(log.find("Modal layer closed: 'scripts/broken.lua'"), log.rfind("Modal layer closed: 'scripts/broken.lua'"));
  EXPECT_NE(log.find("Game main loop ended"), std::string::npos) << log;
}

TEST_F(ReplayTest, DamagedPreferencesAreKeptAsideAndTheGamePlays) {
  std::string folder = dir_ + "/data/Quillmark/brambly";
  std::filesystem::create_directories(folder);
  // A section record, then a record no reader knows.
  std::string damaged("USER\2\0\0\0\0\0JUNK\4\0\0\0abcd", 22);
  std::ofstream(folder + "/prefs.dat", std::ios::binary) << damaged;
  // A replacement abandoned by a killed run.
  pid_t gone = fork();
  if (gone == 0) _exit(0);
  waitpid(gone, nullptr, 0);
  std::string abandoned = folder + "/prefs.dat." + std::to_string(gone) + "-0.lktmp";
  std::ofstream(abandoned) << "half";

  EXPECT_EQ(Play("damaged_prefs.replay"), 0) << Err() << Log();
  EXPECT_EQ(ReadAll(folder + "/prefs.dat.bad"), damaged);
  // Saved again at exit from what was read: the global section alone.
  EXPECT_EQ(ReadAll(folder + "/prefs.dat"), std::string("USER\2\0\0\0\0\0", 10));
  EXPECT_FALSE(std::filesystem::exists(abandoned));
}

TEST_F(ReplayTest, TitleEffectsMoveAndBurstOnAClick) {
  // The game writes screenshots beside itself (it runs in its own folder).
  const std::string shots = LK_BIN_DIR "/effects_";
  for (const char* name : {"a.png", "b.png", "burst.png"}) std::remove((shots + name).c_str());
  EXPECT_EQ(Play("title_effects.replay"), 0) << Err() << Log();
  std::string log = Log();
  EXPECT_EQ(log.find("Replay failed"), std::string::npos) << log;
  EXPECT_EQ(log.find("Lua error"), std::string::npos) << log;
  std::string a = ReadAll(shots + "a.png"), b = ReadAll(shots + "b.png");
  ASSERT_FALSE(a.empty());
  ASSERT_FALSE(b.empty());
  EXPECT_NE(a, b) << "the effects did not move between the screenshots";
  EXPECT_NE(ReadAll(shots + "burst.png"), b);
}

TEST_F(ReplayTest, BrokenEffectIsReportedAndTheGameRunsOn) {
  EXPECT_EQ(Play("fx_error.replay", "fx_error"), 0) << Err() << Log();
  std::string log = Log();
  EXPECT_NE(log.find("fx/broken.lua:2:"), std::string::npos) << log;
  EXPECT_NE(log.find("Game main loop ended"), std::string::npos) << log;
}

TEST_F(ReplayTest, WalkDemoOpensWalksAndLeavesWithQ) {
  // The game writes screenshots beside itself (it runs in its own folder).
  const std::string shots = LK_BIN_DIR "/walk_";
  for (const char* name : {"a.png", "b.png", "cheat_off.png", "cheat_on.png", "cheat_s_off.png"})
    std::remove((shots + name).c_str());
  EXPECT_EQ(Play("walk_demo.replay", "", "cheatmode=1"), 0) << Err() << Log();
  std::string a = ReadAll(shots + "a.png"), b = ReadAll(shots + "b.png");
  ASSERT_FALSE(a.empty());
  ASSERT_FALSE(b.empty());
  EXPECT_NE(a, b) << "the screen did not show the heroine walking";
  // The debug drawings in their colours: the ground mesh (s), the last
  // path (t) and the zones (w), each drawn only while its key has it on.
  const uint32_t kMesh = 0x40FF40, kPath = 0xFFFF40, kZone = 0x40C0FF;
  struct Shot {
    const char* name;
    bool mesh, path, zone;
  } cases[] = {{"cheat_off.png", false, false, false},
               {"cheat_on.png", true, true, true},
               {"cheat_s_off.png", false, true, true}};
  for (const Shot& c : cases) {
    std::string path = shots + c.name;
    EXPECT_EQ(CountColour(path, kMesh) > 100, c.mesh) << c.name;
    EXPECT_EQ(CountColour(path, kPath) > 20, c.path) << c.name;
    EXPECT_EQ(CountColour(path, kZone) > 100, c.zone) << c.name;
  }
  std::string log = Log();
  EXPECT_EQ(log.find("Replay failed"), std::string::npos) << log;
  EXPECT_EQ(log.find("Lua error"), std::string::npos) << log;
  EXPECT_NE(log.find("Game main loop ended"), std::string::npos) << log;
}

TEST_F(ReplayTest, CreditsRollScrollsAndClosesOnAClick) {
  const std::string shots = LK_BIN_DIR "/credits_";
  for (const char* name : {"a.png", "b.png"}) std::remove((shots + name).c_str());
  EXPECT_EQ(Play("credits.replay"), 0) << Err() << Log();
  std::string a = ReadAll(shots + "a.png"), b = ReadAll(shots + "b.png");
  ASSERT_FALSE(a.empty());
  ASSERT_FALSE(b.empty());
  EXPECT_NE(a, b) << "the credits did not scroll";
  std::string log = Log();
  EXPECT_EQ(log.find("cannot read the credits file"), std::string::npos) << log;
  EXPECT_NE(log.find("Game main loop ended"), std::string::npos) << log;
}

// Mono levels of a 16-bit stereo WAV the game recorded: the loudest sample
// of each 100 ms.
std::vector<int> LoudnessPerTenth(const std::string& path) {
  std::string wav = ReadAll(path);
  std::vector<int> levels;
  if (wav.size() < 12 || wav.compare(0, 4, "RIFF") != 0 || wav.compare(8, 4, "WAVE") != 0) return levels;
  size_t at = 12;
  while (at + 8 <= wav.size()) {
    uint32_t size;
    std::memcpy(&size, wav.data() + at + 4, 4);
    if (wav.compare(at, 4, "data") == 0) {
      const size_t frames = std::min<size_t>(size, wav.size() - at - 8) / 4, tenth = 4410;
      for (size_t f = 0; f + tenth <= frames; f += tenth) {
        int peak = 0;
        for (size_t i = f; i < f + tenth; ++i) {
          int16_t left;
          std::memcpy(&left, wav.data() + at + 8 + i * 4, 2);
          peak = std::max(peak, std::abs(static_cast<int>(left)));
        }
        levels.push_back(peak);
      }
      break;
    }
    at += 8 + size + (size & 1);
  }
  return levels;
}

TEST_F(ReplayTest, RecordedAudioHoldsTheWalkDemoTuneWhileItPlays) {
  // A relative path is taken from the folder the game was started in.
  std::string args = "--headless --multiple --record-audio=heard.wav --replay=" LK_E2E_DIR
                     "/walk_demo_audio.replay options=verbosedebug=1";
  EXPECT_EQ(game_process::RunGame(dir_, dir_ + "/data", args).exitCode, 0) << Err() << Log();
  std::string log = Log();
  EXPECT_EQ(log.find("Replay failed"), std::string::npos) << log;
  EXPECT_EQ(log.find("Couldn't get"), std::string::npos) << log;
  std::vector<int> levels = LoudnessPerTenth(dir_ + "/heard.wav");
  // The main menu 1 s with its music, the demo 3.2 s with its tune (the
  // scene loads with the screen's first draw), then 2 s after M.
  ASSERT_GE(levels.size(), 64u) << "the recording is shorter than the replay";
  auto loud = [&](size_t from, size_t to) {
    int n = 0;
    for (size_t i = from; i < to && i < levels.size(); ++i) n += levels[i] > 1000;
    return n;
  };
  EXPECT_GE(loud(2, 9), 6) << "the main menu plays its music";
  EXPECT_EQ(loud(20, 40), 20) << "the tune plays in the demo";
  EXPECT_EQ(loud(52, 64), 0) << "M stopped the tune";
}

TEST_F(ReplayTest, ThePedlarFillsTheInventoryStripAndAnswersAnItemWithARecordedLine) {
  const std::string shots = LK_BIN_DIR "/inventory_";
  for (const char* name : {"first.png", "hover.png", "thanks.png", "scrolled.png", "again.png", "resumed.png"})
    std::remove((shots + name).c_str());
  std::string args = "--headless --multiple --record-audio=heard.wav --replay=" LK_E2E_DIR
                     "/inventory_demo.replay options=verbosedebug=1";
  EXPECT_EQ(game_process::RunGame(dir_, dir_ + "/data", args).exitCode, 0) << Err() << Log();
  std::string log = Log();
  EXPECT_EQ(log.find("Replay failed"), std::string::npos) << log;
  EXPECT_EQ(log.find("Lua error"), std::string::npos) << log;
  EXPECT_EQ(log.find("GLOBAL LUA ERROR"), std::string::npos) << log;
  EXPECT_EQ(log.find("Couldn't"), std::string::npos) << log;
  EXPECT_EQ(log.find("Failed to find localized text"), std::string::npos) << log;

  // The items' own colours in the strip (flat fills of their pictures).
  const uint32_t kPebble = 0x8A8D93, kAcorn = 0xB8752F, kKey = 0xD4A52A, kCaptionFill = 0x1F170F;
  struct Shot {
    const char* name;
    bool pebble, acorn, key, caption;
  } shotsSeen[] = {
      {"first.png", true, false, false, false},     // the first item
      {"hover.png", false, true, true, true},       // four items, the last one (pebble) past the third slot
      {"scrolled.png", true, false, true, false},   // one slot on
      {"again.png", true, false, true, false},      // the demo opened again: the items still there, as scrolled
  };
  for (const Shot& s : shotsSeen) {
    std::string path = shots + s.name;
    EXPECT_EQ(CountColour(path, kPebble) > 50, s.pebble) << s.name;
    EXPECT_EQ(CountColour(path, kAcorn) > 50, s.acorn) << s.name;
    EXPECT_EQ(CountColour(path, kKey) > 30, s.key) << s.name;
    EXPECT_EQ(CountColour(path, kCaptionFill) > 100, s.caption) << s.name;
  }

  // Music off from 1.1 s; the pedlar's recorded line starts when the acorn
  // reaches him (about 7.9 s) and lasts 4.2 s; the unrecorded line after it
  // makes no sound, until the demo opened again plays its tune (14.6 s).
  std::vector<int> levels = LoudnessPerTenth(dir_ + "/heard.wav");
  ASSERT_GE(levels.size(), 140u) << "the recording is shorter than the replay";
  auto loud = [&](size_t from, size_t to) {
    int n = 0;
    for (size_t i = from; i < to && i < levels.size(); ++i) n += levels[i] > 1000;
    return n;
  };
  EXPECT_EQ(loud(16, 72), 0) << "nothing plays while the pedlar hands things out";
  EXPECT_GE(loud(80, 120), 25) << "the recorded line plays";
  EXPECT_EQ(loud(124, 144), 0) << "the unrecorded line is silent";

  // After a restart the saved game brings the items back.
  EXPECT_EQ(Play("inventory_resume.replay"), 0) << Err() << Log();
  std::string second = Log();
  EXPECT_EQ(second.find("Replay failed"), std::string::npos) << second;
  EXPECT_GT(CountColour(shots + "resumed.png", kAcorn), 50);
  EXPECT_GT(CountColour(shots + "resumed.png", kKey), 30);
}

TEST_F(ReplayTest, RecordAudioRefusesAPathItCannotUseOrAWindowedRun) {
  struct Case {
    const char* args;
    const char* message;
  } cases[] = {
      {"--headless --multiple --record-audio=/nonexistent/folder/heard.wav", "cannot write the audio recording"},
      {"--multiple --record-audio=heard.wav", "--record-audio needs --headless"},
  };
  for (const Case& c : cases) {
    game_process::ProcessResult r = game_process::RunGame(dir_, dir_ + "/data", c.args);
    EXPECT_NE(r.exitCode, 0) << c.args;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.args << ": " << r.err;
  }
}

TEST_F(ReplayTest, AfterARestartTheGameResumesInTheSceneItWasSavedIn) {
  // The game writes screenshots beside itself (it runs in its own folder).
  const std::string shots = LK_BIN_DIR "/resume_";
  for (const char* name : {"title.png", "scene.png"}) std::remove((shots + name).c_str());
  EXPECT_EQ(Play("save_in_scene.replay"), 0) << Err() << Log();
  std::string first = Log();
  EXPECT_EQ(first.find("Replay failed"), std::string::npos) << first;
  EXPECT_EQ(first.find("Lua error"), std::string::npos) << first;
  // Entering the scene saved once; leaving it did not end the game.
  EXPECT_EQ(first.find("SAVED GAME IN SCENE"), first.rfind("SAVED GAME IN SCENE")) << first;

  // The second run, on the same data folder, starts from the title screen.
  EXPECT_EQ(Play("resume_scene.replay"), 0) << Err() << Log();
  std::string second = Log();
  EXPECT_EQ(second.find("Replay failed"), std::string::npos) << second;
  EXPECT_EQ(second.find("Lua error"), std::string::npos) << second;
  // Resuming is no new scene: the game is not saved again.
  EXPECT_EQ(second.find("SAVED GAME IN SCENE"), std::string::npos) << second;
  EXPECT_GT(ReadAll(shots + "title.png").size(), 1000u);
  EXPECT_GT(ReadAll(shots + "scene.png").size(), 1000u);
}

TEST_F(ReplayTest, WalkDemoFlowerOpensAfterTheHeroineArrivesAndThePondRipples) {
  const std::string shots = LK_BIN_DIR "/flower_";
  const char* names[] = {"a.png", "lit.png", "open.png", "ripple.png"};
  for (const char* name : names) std::remove((shots + name).c_str());
  EXPECT_EQ(Play("walk_demo_flower.replay"), 0) << Err() << Log();
  std::string pictures[4];
  for (int i = 0; i < 4; ++i) {
    pictures[i] = ReadAll(shots + names[i]);
    ASSERT_FALSE(pictures[i].empty()) << names[i];
  }
  EXPECT_NE(pictures[0], pictures[1]) << "pointing did not light the flower up";
  EXPECT_NE(pictures[1], pictures[2]) << "the flower did not open";
  EXPECT_NE(pictures[2], pictures[3]) << "the pond did not ripple";
  std::string log = Log();
  EXPECT_EQ(log.find("Replay failed"), std::string::npos) << log;
  EXPECT_EQ(log.find("GLOBAL LUA ERROR"), std::string::npos) << log;
  EXPECT_NE(log.find("Game main loop ended"), std::string::npos) << log;
}

TEST_F(ReplayTest, MainMenuStartsANewGameAndTheChooserEntersAScene) {
  // The game writes screenshots beside itself (it runs in its own folder).
  const std::string shots = LK_BIN_DIR "/menu_";
  const char* names[] = {"first.png", "hint.png", "chooser.png", "welcome.png"};
  for (const char* name : names) std::remove((shots + name).c_str());
  EXPECT_EQ(Play("main_menu.replay", "", "cheatmode=1"), 0) << Err() << Log();
  std::string log = Log();
  EXPECT_EQ(log.find("Replay failed"), std::string::npos) << log;
  EXPECT_EQ(log.find("Lua error"), std::string::npos) << log;
  EXPECT_EQ(log.find("GLOBAL LUA ERROR"), std::string::npos) << log;
  // New game saved in its first scene; the chooser's Go only moves there.
  EXPECT_EQ(log.find("SAVED GAME IN SCENE"), log.rfind("SAVED GAME IN SCENE")) << log;
  size_t go = log.find("Button pressed: 'go'");
  ASSERT_NE(go, std::string::npos) << log;
  EXPECT_NE(log.find("Started scene: loading shed", go), std::string::npos) << log;
  std::string pictures[4];
  for (int i = 0; i < 4; ++i) {
    pictures[i] = ReadAll(shots + names[i]);
    EXPECT_GT(pictures[i].size(), 1000u) << names[i];
  }
  EXPECT_NE(pictures[0], pictures[1]) << "pointing at the title showed nothing";
  EXPECT_NE(pictures[0], pictures[3]) << "the menu did not change after the first player";
}

TEST_F(ReplayTest, ANewPlayersGameResumesFromTheMainMenuAfterARestart) {
  // The game writes screenshots beside itself (it runs in its own folder).
  const std::string shots = LK_BIN_DIR "/";
  const char* names[] = {"newgame_shed.png", "resume_menu.png", "resume_shed.png"};
  for (const char* name : names) std::remove((shots + name).c_str());
  EXPECT_EQ(Play("menu_new_game.replay"), 0) << Err() << Log();
  std::string first = Log();
  EXPECT_EQ(first.find("Replay failed"), std::string::npos) << first;
  EXPECT_EQ(first.find("Lua error"), std::string::npos) << first;

  // The second run, on the same data folder, starts from the main menu.
  EXPECT_EQ(Play("menu_resume.replay"), 0) << Err() << Log();
  std::string second = Log();
  EXPECT_EQ(second.find("Replay failed"), std::string::npos) << second;
  EXPECT_EQ(second.find("Lua error"), std::string::npos) << second;
  // Resuming is no new scene: the game is not saved again.
  EXPECT_EQ(second.find("SAVED GAME IN SCENE"), std::string::npos) << second;
  for (const char* name : names) EXPECT_GT(ReadAll(shots + name).size(), 1000u) << name;
}

TEST_F(ReplayTest, MainScriptUsesTheGameObjectLayer) {
  EXPECT_EQ(Play("game_objects.replay", "game_objects"), 0) << Err() << Log();
  std::string log = Log();
  EXPECT_NE(log.find("File @scripts/mainloop.lua\nLine 11"), std::string::npos) << log;
  EXPECT_EQ(log.find("Lua error"), std::string::npos) << log;
}

TEST_F(ReplayTest, LampPostConversationShowsBothBubbles) {
  // The game writes screenshots beside itself (it runs in its own folder).
  const std::string shots = LK_BIN_DIR "/talk_";
  for (const char* name : {"heroine.png", "lamp.png"}) std::remove((shots + name).c_str());
  EXPECT_EQ(Play("lamp_talk.replay"), 0) << Err() << Log();
  std::string heroine = ReadAll(shots + "heroine.png"), lamp = ReadAll(shots + "lamp.png");
  ASSERT_FALSE(heroine.empty());
  ASSERT_FALSE(lamp.empty());
  EXPECT_NE(heroine, lamp) << "the second bubble did not replace the first";
  std::string log = Log();
  EXPECT_EQ(log.find("Replay failed"), std::string::npos) << log;
  EXPECT_EQ(log.find("Lua error"), std::string::npos) << log;
  EXPECT_EQ(log.find("did not load"), std::string::npos) << log;
}

TEST_F(ReplayTest, AboutDialogHasAnOutlinedTurnedTitleAndACentredBody) {
  const std::string shot = LK_BIN_DIR "/about_dialog.png";
  std::remove(shot.c_str());
  EXPECT_EQ(Play("about_dialog.replay"), 0) << Err() << Log();
  EXPECT_FALSE(ReadAll(shot).empty());
  std::string log = Log();
  EXPECT_EQ(log.find("Replay failed"), std::string::npos) << log;
  EXPECT_EQ(log.find("GenericCreate: no window type"), std::string::npos) << log;
}

TEST_F(ReplayTest, DiarySlidesInAndOutAndTheErrorBoxClosesWithOk) {
  const std::string shots = LK_BIN_DIR "/gamewin_";
  for (const char* name : {"diary.png", "error.png"}) std::remove((shots + name).c_str());
  EXPECT_EQ(Play("game_windows.replay"), 0) << Err() << Log();
  EXPECT_FALSE(ReadAll(shots + "diary.png").empty());
  EXPECT_FALSE(ReadAll(shots + "error.png").empty());
  std::string log = Log();
  EXPECT_EQ(log.find("Replay failed"), std::string::npos) << log;
  EXPECT_NE(log.find("Game main loop ended"), std::string::npos) << log;
  EXPECT_EQ(log.find("No transition window!"), std::string::npos) << log;
}

TEST_F(ReplayTest, GameScreenShowsTheHudOpensDiaryPauseAndErrorBoxAndQuitsToTheMenu) {
  const std::string shots = LK_BIN_DIR "/gamescreen_";
  const char* names[] = {"hud.png", "diary.png", "pause.png", "error.png", "walked.png"};
  for (const char* name : names) std::remove((shots + name).c_str());
  EXPECT_EQ(Play("game_screen.replay", "", "cheatmode=1"), 0) << Err() << Log();
  for (const char* name : names) EXPECT_FALSE(ReadAll(shots + name).empty()) << name;
  auto channels = [](int64_t c) { return std::array<int, 3>{int(c >> 16 & 255), int(c >> 8 & 255), int(c & 255)}; };
  // The HUD bar's wood along the bottom, under the strip's chrome.
  auto wood = channels(PixelAt(shots + "hud.png", 60, 590));
  EXPECT_GT(wood[0], wood[1]);
  EXPECT_GT(wood[1], wood[2]);
  EXPECT_GT(wood[0], 50);
  // The diary's page over the scene, then the dark pause panel.
  auto page = channels(PixelAt(shots + "diary.png", 400, 390));
  EXPECT_GT(page[0], 200) << "the diary page is not shown";
  auto panel = channels(PixelAt(shots + "pause.png", 400, 300));
  EXPECT_LT(panel[0], 100) << "the pause panel is not shown";
  // Play went on after the error box: the heroine walked to the click.
  EXPECT_NE(ReadAll(shots + "hud.png"), ReadAll(shots + "walked.png"));
  std::string log = Log();
  EXPECT_NE(log.find("Modal layer closed: 'scripts/ok.lua'"), std::string::npos);
  EXPECT_NE(log.find("Game main loop ended"), std::string::npos) << log;
}

// The player chooser, the name entry and the options: a new player's levels
// saved from the options reach the flash volume file in the common folder,
// and the options show them when opened again.
TEST_F(ReplayTest, SettingsDialogsMakeAPlayerAndKeepTheLevelsChosen) {
  const std::string shots = LK_BIN_DIR "/settings_";
  for (const char* name : {"chooser_empty.png", "newplayer.png", "chooser_wren.png", "options.png"})
    std::remove((shots + name).c_str());
  std::filesystem::create_directories(dir_ + "/common");
  std::string args = "--headless --multiple --replay=" LK_E2E_DIR "/settings_dialogs.replay options=verbosedebug=1";
  EXPECT_EQ(game_process::RunGame(dir_, dir_ + "/data", args, "XDG_DATA_DIRS='" + dir_ + "/common'").exitCode, 0)
      << Err() << Log();
  std::string log = Log();
  EXPECT_EQ(log.find("Replay failed"), std::string::npos) << log;
  EXPECT_EQ(log.find("Lua error"), std::string::npos) << log;
  EXPECT_EQ(log.find("#####"), std::string::npos) << log;
  std::string flash = ReadAll(dir_ + "/common/Quillmark/brambly/flashvolume.xml");
  EXPECT_NE(flash.find("FLASH_musicvolume</Data></Cell>\n<Cell ss:StyleID=\"s21\"><Data ss:Type=\"String\">0<"),
            std::string::npos)
      << flash;
  EXPECT_NE(flash.find("FLASH_sfxvolume</Data></Cell>\n<Cell ss:StyleID=\"s21\"><Data ss:Type=\"String\">42<"),
            std::string::npos)
      << flash;
  for (const char* name : {"chooser_empty.png", "newplayer.png", "chooser_wren.png", "options.png"})
    EXPECT_GT(ReadAll(shots + name).size(), 1000u) << name;
}

// The display at start follows the stored choice (full screen on a first
// run); Alt+Enter stores the new one; a "fullscreen" setting wins for its run
// only.
TEST_F(ReplayTest, TheStoredDisplayChoicePicksTheDisplayAtStartUnlessASettingOverrides) {
  struct Run {
    const char* replay;
    const char* options;
    const char* atStart;
  } runs[] = {
      {"fullscreen_toggle.replay", "", "Display at start: full screen"},
      {"quit_at_once.replay", "", "Display at start: windowed"},
      {"quit_at_once.replay", "fullscreen=1", "Display at start: full screen"},
      {"quit_at_once.replay", "", "Display at start: windowed"},
  };
  for (const Run& r : runs) {
    SCOPED_TRACE(std::string(r.replay) + " " + r.options);
    EXPECT_EQ(Play(r.replay, "", r.options), 0) << Err() << Log();
    std::string log = Log();
    EXPECT_NE(log.find(r.atStart), std::string::npos) << log;
    EXPECT_EQ(log.find("Replay failed"), std::string::npos) << log;
  }
}

TEST_F(ReplayTest, ABrokenSceneScriptIsReportedAndTheGameGoesOn) {
  EXPECT_EQ(Play("scene_error.replay", "scene_error"), 0) << Err() << Log();
  std::string log = Log();
  // The compiler's message names the file and the line.
  EXPECT_NE(log.find("broken.lua\"]:5:"), std::string::npos) << log;
  EXPECT_EQ(log.find("Replay failed"), std::string::npos) << log;
  EXPECT_NE(log.find("Game main loop ended"), std::string::npos) << log;
}

TEST_F(ReplayTest, GardenDemoWalksTalksChoosesAndChainsToTheShedAndBack) {
  const std::string shots = LK_BIN_DIR "/";
  const char* names[] = {"garden_start.png",   "garden_walked.png", "garden_tooltip.png", "garden_bubble.png",
                         "garden_choices.png", "garden_gate.png",   "shed.png",           "garden_back.png"};
  for (const char* name : names) std::remove((shots + name).c_str());
  EXPECT_EQ(Play("garden_demo.replay"), 0) << Err() << Log();
  std::map<std::string, std::string> pictures;
  for (const char* name : names) {
    pictures[name] = ReadAll(shots + name);
    ASSERT_FALSE(pictures[name].empty()) << name;
  }
  EXPECT_TRUE(pictures["garden_start.png"] != pictures["garden_walked.png"]) << "the view did not follow her";
  EXPECT_TRUE(pictures["garden_walked.png"] != pictures["garden_tooltip.png"]) << "no name under the pointer";
  EXPECT_TRUE(pictures["garden_bubble.png"] != pictures["garden_choices.png"]) << "no choices shown";
  // The sun stands in the second tile of the garden's picture (x 1204 to
  // 1296): out of view at the start, in view by the gate.
  const uint32_t kSun = 0xFFF8D2, kShedWall = 0x8C643E;
  EXPECT_EQ(CountColour(shots + "garden_start.png", kSun), 0);
  EXPECT_GT(CountColour(shots + "garden_gate.png", kSun), 2000);
  EXPECT_EQ(CountColour(shots + "garden_gate.png", kShedWall), 0);
  EXPECT_GT(CountColour(shots + "shed.png", kShedWall), 20000);
  EXPECT_EQ(CountColour(shots + "garden_back.png", kShedWall), 0);
  std::string log = Log();
  EXPECT_EQ(log.find("Replay failed"), std::string::npos) << log;
  EXPECT_EQ(log.find("GLOBAL LUA ERROR"), std::string::npos) << log;
  EXPECT_NE(log.find("Game main loop ended"), std::string::npos) << log;
}

}  // namespace
