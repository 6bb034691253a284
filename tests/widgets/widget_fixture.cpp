/*
 * Each widget test gets a virtual clock fixed at a start time, texture loaders, a headless
 * display, a renderer that draws the window tree over black, a window manager rooted in a modal
 * "screen" window, and a window script. Messages are recorded into messages_ as "kind:name" in two
 * ways: by a catch-all handler on the manager, and by RecordingWindow instances the script builds
 * for the type "Recorder". The helpers turn screen positions, characters and keys into platform
 * events for the manager, advance the clock while ticking the top layer's tasks, and read the
 * script's Lua state. TearDown takes these apart again, roughly in reverse order.
 */
#include "tests/widgets/widget_fixture.h"

#include <filesystem>
#include <fstream>

#include "app/platform_time.h"
#include "gfx/renderer.h"
#include "gfx/texture.h"
#include "platform/time.h"
#include "script/lang/lua.h"
#include "ui/renderer_window_renderer.h"
#include "ui/window.h"

namespace {

// Draws the window tree through the renderer, as the game's display does,
// on a black screen.
class RendererForWindows : public TRendererWindowRenderer {
 public:
  // The 4000 x 4000 bounds and fill reach well past the default 320 x 240 display, so every frame
  // starts fully black.
  RendererForWindows() : TRendererWindowRenderer(TWindowRect{0, 0, 4000, 4000}) {}
  bool BeginFrame() override {
    if (!TRendererWindowRenderer::BeginFrame()) return false;
    TRenderer::Get().FillRect(TRect{0, 0, 4000, 4000}, TColor{0, 0, 0, 1});
    return true;
  }
};

// Points at messages_ only between SetUp and TearDown. RecordingWindow writes through it because
// its creator takes no arguments.
std::vector<std::string>* gRecorded = nullptr;

// A window that notes every message offered to it and passes it on.
class RecordingWindow : public TWindow {
 public:
  static std::unique_ptr<TWindow> Create() { return std::make_unique<RecordingWindow>(); }
  bool OnMessage(TMessage& m) override {
    if (gRecorded) gRecorded->push_back(std::to_string(m.kind) + ":" + m.name);
    return false;
  }
};

class Recorder : public TMessageHandler {
 public:
  explicit Recorder(std::vector<std::string>* out) : out_(out) {}
  // Returning false lets the message go on to the other handlers.
  bool HandleMessage(TMessage& m) override {
    out_->push_back(std::to_string(m.kind) + ":" + m.name);
    return false;
  }

 private:
  std::vector<std::string>* out_;
};

}  // namespace

void WidgetFixture::SetUp() {
  GfxFixture::SetUp();
  platform::UseVirtualTime(true);
  // The clock starts at 100000 and the platform time base is taken from it, so caret blinks and
  // tasks move only through Advance and DrawFrame.
  platform::SetVirtualTime(100000);
  SetPlatformTimeBase(platform::TimeGetTime());
  TTexture::RegisterLoaders();
  OpenDisplay(displayWidth_, displayHeight_);
  windowRenderer_ = std::make_unique<RendererForWindows>();
  SetWindowRenderer(windowRenderer_.get());
  manager_ = std::make_unique<TWindowManager>();
  // The manager always sees the application as being in the foreground.
  manager_->SetForegroundQuery([] { return true; });
  auto screen = std::make_unique<TModalWindow>();
  screen->SetName("screen");
  screen_ = screen.get();
  manager_->SetScreen(std::move(screen));
  script_ = std::make_unique<TWindowScript>();
  recorder_ = std::make_unique<Recorder>(&messages_);
  gRecorded = &messages_;
  script_->RegisterCreator("Recorder", &RecordingWindow::Create);
  manager_->AddMessageHandler(recorder_.get());
  SetSwallowNextChar(false);
}

void WidgetFixture::TearDown() {
  // The handler is removed before the manager dies. The window renderer is unset before it is
  // destroyed.
  if (manager_) manager_->RemoveMessageHandler(recorder_.get());
  script_.reset();
  manager_.reset();
  gRecorded = nullptr;
  SetWindowRenderer(nullptr);
  windowRenderer_.reset();
  platform::UseVirtualTime(false);
  GfxFixture::TearDown();
}

void WidgetFixture::Run(const std::string& text) { script_->DoString(text.c_str()); }

void WidgetFixture::StartMain(const std::string& body) {
  // The body is wrapped in a chunk that returns a function; the returned value is popped
  // afterwards so the Lua stack stays balanced.
  script_->DoString(("return function() " + body + " end").c_str(), -1, 1);
  lua_pop(script_->GetState(), 1);
}

TModalWindow* WidgetFixture::PushLayer(const std::string& name) {
  auto layer = std::make_unique<TModalWindow>();
  layer->SetName(name);
  TModalWindow* raw = layer.get();
  manager_->PushModal(std::move(layer));
  return raw;
}

std::string WidgetFixture::Global(const char* name) {
  lua_State* L = script_->GetState();
  lua_pushstring(L, name);
  lua_gettable(L, LUA_GLOBALSINDEX);
  // lua_isstring also accepts numbers, so numbers come back as text, nil comes back as "nil", and
  // any other value as "?".
  std::string out = lua_isstring(L, -1) ? lua_tostring(L, -1) : lua_isnil(L, -1) ? "nil" : "?";
  lua_pop(L, 1);
  return out;
}

void WidgetFixture::Send(int type, int x, int y, int code, int mods) {
  TPlatformEvent e;
  e.type = type;
  // Positions are cut to 16 bits.
  e.x = static_cast<int16_t>(x);
  e.y = static_cast<int16_t>(y);
  e.code = code;
  e.modifiers = mods;
  manager_->HandlePlatformEvent(e);
}

void WidgetFixture::Type(const std::string& ascii) {
  // The cast keeps bytes of 0x80 and above as codes 128 to 255 instead of negative numbers.
  for (char c : ascii) Send(kEventChar, 0, 0, static_cast<unsigned char>(c));
}

void WidgetFixture::Advance(int ms) {
  platform::AdvanceVirtualTime(static_cast<uint32_t>(ms));
  // Only the top layer's tasks are ticked; with no layer, only the clock moves.
  if (TModalWindow* top = manager_->TopModal()) top->Tasks().Tick(0);
}

void WidgetFixture::DrawFrame() {
  // The clock moves 20 ms and the whole tree is invalidated, so that every window redraws.
  platform::AdvanceVirtualTime(20);
  manager_->Invalidate();
  manager_->Draw();
}

void WidgetFixture::WritePicture(const std::string& name, int w, int h, uint32_t (*f)(int, int)) {
  WriteAsset(name + ".png", MakePng(Pixels(w, h, f), w, h, true));
}

void WidgetFixture::CopyGameAsset(const std::string& rel) {
  std::ifstream in(std::string(LK_ASSETS_DIR) + "/" + rel, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // A missing or empty file fails the test instead of writing an empty asset.
  ASSERT_FALSE(bytes.empty()) << rel;
  WriteAsset(rel, bytes);
}
