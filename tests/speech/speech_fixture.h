#pragma once
// A small scene on a 480 × 360 headless display: two actors ("girl" and
// "lamp", both plain pictures 20 × 60 standing on their feet), no ground
// mesh, the game's two bubble pictures and its speech font. Scripts run in
// the scene's state; frames draw the scene through the renderer.
#include <string>
#include <vector>

#include "game/adventure/adventure_links.h"
#include "game/adventure/scene/actor.h"
#include "game/adventure/scene/scene.h"
#include "game/adventure/sprite_hook/animation_bindings.h"
#include "tests/widgets/widget_fixture.h"

// Voice lines asked for, as "PlayVox(line|text)".
class RecordingChannels : public SilentChannels {
 public:
  void PlayVox(const std::string& line, const std::string& text) override {
    calls.push_back("PlayVox(" + line + "|" + text + ")");
  }
  void PlayBGVox(const std::string& line, const std::string& text) override {
    calls.push_back("PlayBGVox(" + line + "|" + text + ")");
  }
  std::vector<std::string> calls;
};

class SpeechFixture : public WidgetFixture {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs `code` in the scene's state; the error text, or "".
  std::string RunScene(const std::string& code);
  // Steps the scene `n` times, 16 ms apart.
  void Steps(int n);
  // Draws the scene onto a dark grey back buffer.
  void DrawScene();
  // Whether any pixel of the back buffer inside `r` is (nearly) `rgb`.
  bool AnyPixel(const TRect& r, uint32_t rgb, int tolerance = 24);

  AnimationGameBindings bindings_;
  std::unique_ptr<tScene> scene_;
  tGirl* girl_ = nullptr;
  tGirl* lamp_ = nullptr;
  RecordingChannels channels_;
  uint32_t now_ = 1000;
};
