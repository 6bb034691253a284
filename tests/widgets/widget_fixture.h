#pragma once
// Widgets built from description tables by the window-script system, in a
// window manager on the virtual clock, drawn on a headless display through
// the renderer. Events go through the manager as the game's do.
#include <memory>
#include <string>
#include <vector>

#include "tests/gfx/gfx_fixture.h"
#include "ui/message.h"
#include "ui/modal_window.h"
#include "ui/window_manager.h"
#include "ui/window_renderer.h"
#include "ui/window_script.h"

class TSoundManager;

class WidgetFixture : public GfxFixture {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs layout script text in the main state (for example "MakeDialog{...}"),
  // building into the top layer.
  void Run(const std::string& text);
  // Starts the main coroutine with `body` as its function body.
  void StartMain(const std::string& body);
  TModalWindow* PushLayer(const std::string& name);
  template <class W>
  W* Find(const std::string& name) {
    return dynamic_cast<W*>(manager_->TopModal()->FindChild(name, -1));
  }
  std::string Global(const char* name);

  // One event through the window manager; positions on the screen.
  void Send(int type, int x = 0, int y = 0, int code = 0, int mods = 0);
  void Move(int x, int y) { Send(kEventMouseMove, x, y); }
  void Click(int x, int y) {
    Move(x, y);
    Send(kEventMouseDown, x, y);
    Send(kEventMouseUp, x, y);
  }
  void Type(const std::string& ascii);
  void Key(int code, int mods = 0) { Send(kEventKeyDown, 0, 0, code, mods); }
  // Advances the virtual clock and lets the layer's tasks run.
  void Advance(int ms);
  // Draws one frame of the whole tree onto a black back buffer.
  void DrawFrame();
  // Writes tests' pictures into the scratch assets ("name.png").
  void WritePicture(const std::string& name, int w, int h, uint32_t (*f)(int, int));
  // Copies a file of the game's assets folder into the scratch assets.
  void CopyGameAsset(const std::string& rel);

  // Messages seen by a catch-all handler (untargeted ones) and by windows
  // of the layout type "Recorder".
  std::vector<std::string> messages_;

  // The display's size; fixtures built on this one may change it before
  // SetUp.
  int displayWidth_ = 320, displayHeight_ = 240;

  std::unique_ptr<TWindowManager> manager_;
  std::unique_ptr<TWindowScript> script_;
  std::unique_ptr<TWindowRenderer> windowRenderer_;
  std::unique_ptr<TMessageHandler> recorder_;
  TModalWindow* screen_ = nullptr;
};
