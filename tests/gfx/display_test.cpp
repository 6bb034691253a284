// Display set-up, fallbacks and recovery under fault injection.
#include <atomic>
#include <fstream>
#include <thread>
#include <vector>

#include "app/platform.h"
#include "app/settings.h"
#include "gfx/renderer.h"
#include "gfx/texture.h"
#include "gfx_fixture.h"
#include "platform/draw_device.h"
#include "platform/native_window.h"
#include "platform/time.h"

namespace {

// Adds to GfxFixture a way to build a display without opening it, so a test can set faults before
// the first SetDisplay, and a check of the main window's queue for a quit message.
class DisplayTest : public GfxFixture {
 protected:
  // Unlike OpenDisplay, this makes no SetDisplay call. exitProcess is replaced so that a request
  // to end the process is only recorded in exits_ and the test run carries on.
  void MakeDisplay() {
    display_ = std::make_unique<TDisplay>(data_);
    display_->exitProcess = [this](int code) { exits_.push_back(code); };
  }
  // Reads messages until a Quit turns up, and returns false once the queue is empty. Every message
  // read before the Quit is used up, so a second call sees only what was posted after the first.
  bool QuitPosted() {
    platform::NativeMessage m;
    while (data_.mainWindow->PeekMessage(m))
      if (m.kind == platform::MsgKind::Quit) return true;
    return false;
  }
};

// With the windowed open made to fail, the display retries in full screen. It ends ready, with
// both full-screen flags set, no fallback still in progress, and a 32-bit screen.
TEST_F(DisplayTest, WindowedFailureFallsBackToFullScreen) {
  MakeDisplay();
  platform::Faults().failWindowedOpen = 1;
  display_->SetDisplay(800, 600, false);
  EXPECT_TRUE(Logged("Error: Failed to initialize windowed mode. Trying full screen."));
  EXPECT_TRUE(display_->ready);
  EXPECT_TRUE(display_->fullScreen);
  EXPECT_TRUE(display_->hasBeenFullScreen);
  EXPECT_FALSE(display_->fallbackInProgress);
  EXPECT_TRUE(Logged("Created screen at 32 bpp."));
}

// The reverse of the previous case: a failed full-screen open at 32 bpp is logged and the display
// ends ready in a window.
TEST_F(DisplayTest, FullScreenFailureFallsBackToAWindow) {
  MakeDisplay();
  platform::Faults().failFullScreenOpen = 1;
  display_->SetDisplay(800, 600, true);
  EXPECT_TRUE(Logged("Failed to create screen at 32 bpp."));
  EXPECT_TRUE(Logged("Failed to initialize full screen mode. Your video card is not supported. Trying to run in a window."));
  EXPECT_TRUE(display_->ready);
  EXPECT_FALSE(display_->fullScreen);
}

// With both opens set to -1, the fallback fails too. The display is fatal and not ready, and a
// quit is posted, but exits_ is still empty. Only the next SetDisplay call records the exit code
// -1.
TEST_F(DisplayTest, BothModesFailingEndsTheGame) {
  MakeDisplay();
  platform::Faults().failWindowedOpen = -1;
  platform::Faults().failFullScreenOpen = -1;
  display_->SetDisplay(800, 600, false);
  EXPECT_TRUE(Logged("ERROR FALLBACK FAILED"));
  EXPECT_TRUE(Logged("Failed to initialize window. Please try running the game again."));
  EXPECT_TRUE(display_->fatal);
  EXPECT_FALSE(display_->ready);
  EXPECT_TRUE(QuitPosted());
  EXPECT_TRUE(exits_.empty());
  display_->SetDisplay(800, 600, false, true);  // the next set-up ends the process
  EXPECT_EQ(exits_, std::vector<int>{-1});
}

// A desktop of exactly 800 × 600 with an 800 × 600 window requested makes SetDisplay force full
// screen. Nothing starting with "Error: " is logged, so no error box is raised.
TEST_F(DisplayTest, SmallDesktopGoesFullScreenWithoutABox) {
  MakeDisplay();
  platform::Faults().desktopWidth = 800;
  platform::Faults().desktopHeight = 600;
  display_->SetDisplay(800, 600, false);
  EXPECT_TRUE(Logged("SetDisplay Forcing Fullscreen (SMALL)"));
  EXPECT_FALSE(Logged("Error: "));
  EXPECT_TRUE(display_->fullScreen);
  EXPECT_TRUE(display_->ready);
}

// With data_.active false, a failed windowed open does not fall back. It marks the display broken,
// stores "dxbroken" as "1" and leaves it windowed.
TEST_F(DisplayTest, FailureInTheBackgroundOnlyMarksBroken) {
  MakeDisplay();
  data_.active = false;
  platform::Faults().failWindowedOpen = 1;
  display_->SetDisplay(800, 600, false, true);
  EXPECT_TRUE(Logged("SetDisplay marking DirectX Broken: INACTIVE, BACKGROUND"));
  EXPECT_TRUE(display_->broken);
  EXPECT_EQ(GetSetting("dxbroken"), "1");
  EXPECT_FALSE(display_->fullScreen);
}

// One out-of-memory failure while making a texture turns on 16-bit mode for good. It is stored in
// common/display.xml, applied by the next Restore with a single notice, and read back by a fresh
// display on its next start.
TEST_F(DisplayTest, OutOfVideoMemorySwitchesToSixteenBitsForGood) {
  MakeDisplay();
  // A normal 32-bit start first, so the switch to 16 bits below can only come from the fault.
  display_->SetDisplay(128, 96, false);
  ASSERT_TRUE(display_->ready);
  EXPECT_EQ(display_->bitDepth, 32);
  platform::Faults().outOfVideoMemory = 1;
  EXPECT_FALSE(TTexture::CreateBlank(32, 32, true));
  EXPECT_TRUE(Logged("OutOfVideoMemory triggered!"));
  EXPECT_TRUE(Logged("DX Error:"));
  EXPECT_TRUE(display_->force16Bit);
  EXPECT_TRUE(display_->broken);
  // The whole file is read into one string so the settings element and the LowMemoryVideo
  // attribute can each be found by substring.
  std::ifstream xml(Scratch("common/display.xml"));
  std::string text((std::istreambuf_iterator<char>(xml)), std::istreambuf_iterator<char>());
  EXPECT_NE(text.find("<Settings"), std::string::npos);
  EXPECT_NE(text.find("LowMemoryVideo=\"1\""), std::string::npos);

  // The restore re-creates the display at 16 bits after the notice.
  display_->Restore();
  // The notice must be logged exactly once per Restore, not once for each place that reacts to the
  // low-memory state.
  EXPECT_EQ(CountLogged("Reconfiguring: Your video card doesn't have enough memory"), 1);
  EXPECT_TRUE(display_->ready);
  EXPECT_EQ(display_->Device()->BitDepth(), 16);
  EXPECT_EQ(TRenderer::Get().GetOption("16bitmode"), "1");
  auto t = TTexture::CreateBlank(32, 32, true);
  ASSERT_TRUE(t);
  // On the 16-bit device a blank texture with alpha gets the 4-bit-per-channel ARGB format.
  EXPECT_EQ(t->DeviceSurface()->Format(), platform::PixelFormat::kARGB4444);
  t.reset();

  // The next start reads the setting and begins at 16 bits without the box.
  display_.reset();
  log_.clear();
  MakeDisplay();
  display_->ReadDisplaySettings();
  EXPECT_TRUE(Logged("Low memory video card setting enabled!"));
  display_->SetDisplay(128, 96, false);
  EXPECT_TRUE(display_->ready);
  EXPECT_EQ(display_->Device()->BitDepth(), 16);
  EXPECT_FALSE(Logged("Reconfiguring"));
}

// A lost device while inactive only marks the display broken. It keeps the device and makes no
// SetDisplay call, and a later Restore in the foreground clears the mark.
TEST_F(DisplayTest, LostDeviceInTheBackgroundIsOnlyMarkedBroken) {
  OpenDisplay(64, 48);
  TRenderer& r = TRenderer::Get();
  // Four good frames are drawn first, so the loss hits a display that has been drawing normally.
  for (int i = 0; i < 4; ++i) {
    ASSERT_TRUE(r.BeginDraw(true));
    r.EndDraw(true);
  }
  data_.active = false;
  platform::Faults().lost = true;
  EXPECT_FALSE(r.BeginDraw(true));
  EXPECT_TRUE(Logged("TRenderer::BeginDraw: DDERR_SURFACELOST on BeginScene"));
  EXPECT_TRUE(display_->broken);
  EXPECT_FALSE(Logged("Calling SetDisplay"));
  EXPECT_TRUE(display_->Device() != nullptr);  // not torn down

  // Back in front with the device usable again: the restore succeeds.
  platform::Faults().lost = false;
  data_.active = true;
  // With the loss fault cleared and the app active again, Restore clears broken and writes
  // "dxbroken" as "0". The next frame then draws.
  display_->Restore();
  EXPECT_FALSE(display_->broken);
  EXPECT_EQ(GetSetting("dxbroken"), "0");
  ASSERT_TRUE(r.BeginDraw(true));
  r.EndDraw(true);
}

TEST_F(DisplayTest, TexturesComeBackAfterARestore) {
  // Left half (x < 4) red and right half blue, so the first pixel of row 0 must come back red
  // after a reload.
  auto img = Pixels(8, 8, [](int x, int) { return x < 4 ? 0xFFFF0000u : 0xFF0000FFu; });
  WriteAsset("pic.png", MakePng(img, 8, 8, false));
  OpenDisplay(64, 48);
  auto t = TTexture::Get("pic.png");
  auto blank = TTexture::CreateBlank(16, 16, true);
  ASSERT_TRUE(t && blank);
  display_->Device()->MarkLost();
  data_.active = true;
  // This Restore rebuilds through SetDisplay. The checks that follow show that both the file
  // texture and the blank texture get device surfaces again afterwards.
  display_->workingCount = 0;  // too few frames: the restore sets the display up again
  display_->Restore();
  EXPECT_TRUE(Logged("TPlatformData::Restore: Working count too small (0). Calling SetDisplay()"));
  ASSERT_TRUE(t->DeviceSurface());
  EXPECT_EQ(t->DeviceSurface()->Row(0)[0], 0xFFFF0000u);
  EXPECT_TRUE(blank->DeviceSurface());
}

// Alt+Enter posted to the main window comes out of GetNextEvent as a full-screen toggle with code
// 1. By then the display, the device and the window are all in full screen.
TEST_F(DisplayTest, AltEnterAndTheVsyncSettingGoThroughTheDisplay) {
  OpenDisplay(64, 48);
  display_->InstallHooks();
  data_.firstEventDone = true;
  TPlatform platform(&data_);
  platform::NativeMessage key;
  key.kind = platform::MsgKind::KeyDown;
  key.vk = platform::vk::kReturn;
  key.alt = true;
  data_.mainWindow->Post(key);
  TPlatformEvent e = platform.GetNextEvent();
  EXPECT_EQ(e.type, kEventFullScreenToggled);
  EXPECT_EQ(e.code, 1);
  EXPECT_TRUE(display_->fullScreen);
  EXPECT_TRUE(display_->Device()->FullScreen());
  EXPECT_TRUE(data_.mainWindow->IsFullScreen());
  // The display knows it is in full screen, so asking for a window gives one.
  display_->SetDisplay(64, 48, false);
  EXPECT_FALSE(display_->Device()->FullScreen());
  EXPECT_FALSE(data_.mainWindow->IsFullScreen());

  // The "vsync" setting reaches the display through the platform's hook.
  ApplyPlatformSetting(data_, "vsync", "1");
  EXPECT_TRUE(display_->vsync);
  ApplyPlatformSetting(data_, "vsync", "0");
  EXPECT_FALSE(display_->vsync);
}

// Device surfaces keep their pixels through a same-depth SetDisplay and through a broken mark, but
// not through a real device loss. After a loss the file texture is read again from disk and the
// blank target comes back cleared.
TEST_F(DisplayTest, SurfacesSurviveEverythingButARealLoss) {
  auto solid = [](uint32_t c) { return MakePng(Pixels(8, 8, [c](int, int) { return c; }), 8, 8, false); };
  WriteAsset("pic.png", solid(0xFFFF0000u));
  OpenDisplay(64, 48);
  auto t = TTexture::Get("pic.png");
  auto target = TTexture::CreateBlank(16, 16, true);
  ASSERT_TRUE(t && target);
  uint32_t* px;
  int pitch;
  ASSERT_TRUE(target->Lock(px, pitch));
  px[0] = 0xFF00FF00u;  // drawn content: no file can bring it back
  target->Unlock();
  WriteAsset("pic.png", solid(0xFF0000FFu));  // a reload would show blue
  // Each check also fails on a missing device surface rather than dereferencing it.
  auto red = [&] { return t->DeviceSurface() && t->DeviceSurface()->Row(0)[0] == 0xFFFF0000u; };
  auto green = [&] { return target->DeviceSurface() && target->DeviceSurface()->Row(0)[0] == 0xFF00FF00u; };

  display_->SetDisplay(64, 48, false, true);  // a new device of the same depth
  EXPECT_TRUE(red());
  EXPECT_TRUE(green());
  display_->MarkBroken();  // broken, but nothing was lost
  // With a count of 5, the Restore does not take the "Working count too small" path that
  // SetDisplay is called from in the previous test.
  display_->workingCount = 5;
  display_->Restore();
  EXPECT_FALSE(display_->broken);
  EXPECT_TRUE(red());
  EXPECT_TRUE(green());

  // A lost device loses its surfaces: files are read again, blank
  // textures come back cleared.
  display_->Device()->MarkLost();
  display_->workingCount = 5;
  display_->Restore();
  ASSERT_TRUE(t->DeviceSurface());
  EXPECT_EQ(t->DeviceSurface()->Row(0)[0], 0xFF0000FFu);
  ASSERT_TRUE(target->DeviceSurface());
  EXPECT_EQ(target->DeviceSurface()->Row(0)[0], 0u);
}

// Marks close together keep the first time: brokenSince stays at first after 100 ms, and at the
// 300 ms point a new mark moves it to first + 300.
TEST_F(DisplayTest, BrokenMarksWithin250msCountOnce) {
  platform::UseVirtualTime(true);
  platform::SetVirtualTime(1000);
  OpenDisplay(64, 48);
  display_->MarkBroken();
  uint32_t first = display_->brokenSince;
  platform::AdvanceVirtualTime(100);
  display_->MarkBroken();
  EXPECT_EQ(display_->brokenSince, first);
  platform::AdvanceVirtualTime(200);
  display_->MarkBroken();
  EXPECT_EQ(display_->brokenSince, first + 300);
  // The fixture's tear-down does not call UseVirtualTime, so the test switches the virtual clock
  // off itself.
  platform::UseVirtualTime(false);
}

// An adapter description can turn on workarounds. The first one stores "brokenindexedverts" as
// "1". The second, together with "largevramusage" = "1", makes the context expand indexed drawing
// and forces a 16-bit device.
TEST_F(DisplayTest, AdapterWorkarounds) {
  platform::Faults().adapterDescription = "Intel(R) 82945G Express Chipset Family";
  OpenDisplay(64, 48);
  EXPECT_EQ(GetSetting("brokenindexedverts"), "1");
  EXPECT_TRUE(Logged("Description: 'Intel(R) 82945G Express Chipset Family'"));

  platform::Faults().adapterDescription = "SiS Mirage 3 Graphics";
  SetSetting("largevramusage", "1");
  display_->SetDisplay(64, 48, false, true);
  EXPECT_TRUE(display_->Context().expandIndexed);
  EXPECT_TRUE(display_->force16Bit);
  EXPECT_EQ(display_->Device()->BitDepth(), 16);
}

// Stands in for the window's presentation: keeps what it was given, and
// counts the window-system queries made from threads other than the one
// that made it (the message thread).
class RecordingPresenter : public platform::Presenter {
 public:
  // Holds references to the test's own counters, so they must outlive the presenter. owner_
  // records the thread that built it.
  RecordingPresenter(bool pointerImages, std::vector<uint32_t>& shown, int& presents,
                     std::atomic<int>& offThreadQueries)
      : pointerImages_(pointerImages), shown_(shown), presents_(presents), offThreadQueries_(offThreadQueries) {}
  bool Present(const platform::Surface& frame) override {
    // Copies Pitch × Height pixels as presented. Shown() reads them back assuming a pitch of 64
    // for the 64 × 48 display.
    shown_.assign(frame.Pixels(), frame.Pixels() + size_t(frame.Pitch()) * frame.Height());
    ++presents_;
    return true;
  }
  void SetVSync(bool) override {}
  int RefreshRate() const override { return 60; }
  platform::RasterRect Target() const override {
    // Only queries from a thread other than owner_ are counted, so calls made on the message
    // thread are free.
    if (std::this_thread::get_id() != owner_) ++offThreadQueries_;
    return {0, 0, 64, 48};
  }
  // Accepts a pointer image only when pointerImages_ was set and an image was given. Otherwise
  // SetCursor reports failure.
  bool SetCursor(const platform::Surface* image, int, int) override { return pointerImages_ && image; }
  void ShowCursor(bool) override {}

 private:
  bool pointerImages_;
  std::vector<uint32_t>& shown_;
  int& presents_;
  std::atomic<int>& offThreadQueries_;
  std::thread::id owner_ = std::this_thread::get_id();
};

class CursorTest : public DisplayTest {
 protected:
  // The cursor is set after the recording presenter is swapped in, so that presenter's SetCursor
  // answer applies to it.
  void SetUpCursor(bool pointerImages) {
    OpenDisplay(64, 48);
    display_->Device()->SetPresenter(
        std::make_unique<RecordingPresenter>(pointerImages, shown_, presents_, offThreadQueries_));
    SetGreenCursor();
  }
  // A 4 × 4 green cursor with its hotspot at (1, 1).
  void SetGreenCursor() {
    // Lock gives a pitch in pixels, hence the px[y * pitch + x] indexing.
    auto cursor = TTexture::CreateBlank(4, 4, true);
    uint32_t* px;
    int pitch;
    ASSERT_TRUE(cursor->Lock(px, pitch));
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) px[y * pitch + x] = 0xFF00FF00u;
    cursor->Unlock();
    display_->SetMouseImage(cursor, 1, 1, false);
  }
  // Posts the move and then drains the queue, so the move has been handled before the helper
  // returns.
  void MovePointer(int x, int y) {
    platform::NativeMessage move;
    move.kind = platform::MsgKind::MouseMove;
    move.x = x;
    move.y = y;
    data_.mainWindow->Post(move);
    platform::NativeMessage m;
    while (data_.mainWindow->PeekMessage(m)) {
    }
  }
  void DrawFrame() {
    TRenderer& r = TRenderer::Get();
    ASSERT_TRUE(r.BeginDraw(true));
    r.EndDraw(true);
  }
  uint32_t Shown(int x, int y) const { return shown_[size_t(y) * 64 + x]; }
  std::vector<uint32_t> shown_;
  int presents_ = 0;
  std::atomic<int> offThreadQueries_{0};
};

// The cursor is composed into the front buffer only. With the pointer at (20, 10) and hotspot (1,
// 1), the cursor covers (19..22, 9..12): (19, 9) is green and (18, 8) stays black. The back buffer
// keeps no cursor, and hiding the mouse removes it from the front buffer.
TEST_F(CursorTest, CursorIsDrawnOverPresentedFrames) {
  OpenDisplay(64, 48);
  SetGreenCursor();
  MovePointer(20, 10);
  DrawFrame();
  display_->UpdateCursor();
  const platform::Surface& front = display_->Device()->FrontBuffer();
  EXPECT_EQ(front.Row(9)[19], 0xFF00FF00u);  // the hotspot (1, 1) sits on the pointer
  EXPECT_EQ(front.Row(8)[18], 0xFF000000u);
  EXPECT_EQ(display_->Device()->BackBuffer().Row(9)[19], 0xFF000000u);  // not drawn into the frame
  display_->ShowMouse(false);
  display_->UpdateCursor();
  EXPECT_EQ(display_->Device()->FrontBuffer().Row(9)[19], 0xFF000000u);
}

// A cursor drawn in software moves without a new frame. A refresh on another thread composes the
// moved cursor, but it is presented only when the message thread next peeks its messages. A
// refresh with no movement presents nothing.
TEST_F(CursorTest, DrawnCursorFollowsThePointerBetweenFrames) {
  SetUpCursor(false);
  ASSERT_TRUE(display_->DrawsSoftwareCursor());
  MovePointer(20, 10);
  DrawFrame();
  EXPECT_EQ(Shown(19, 9), 0xFF00FF00u);
  int framesShown = presents_;

  // The refresh runs on another thread; what it composed is shown when the
  // message thread next looks at its messages.
  MovePointer(40, 30);
  // join() makes the refresh finish before presents_ is checked.
  std::thread([this] { display_->UpdateCursor(); }).join();
  EXPECT_EQ(presents_, framesShown);
  platform::NativeMessage m;
  data_.mainWindow->PeekMessage(m);
  ASSERT_EQ(presents_, framesShown + 1);
  EXPECT_EQ(Shown(39, 29), 0xFF00FF00u);
  EXPECT_EQ(Shown(19, 9), 0xFF000000u);

  // Nothing moved: nothing to show again.
  std::thread([this] { display_->UpdateCursor(); }).join();
  data_.mainWindow->PeekMessage(m);
  EXPECT_EQ(presents_, framesShown + 1);
  // The refresh thread placed the pointer without asking the window system.
  EXPECT_EQ(offThreadQueries_, 0);
}

// When the presenter accepts pointer images, frames are left without the cursor. Once hardware
// cursors fail and the image is set again, the cursor is drawn into frames.
TEST_F(CursorTest, PointerImageLeavesFramesWithoutCursor) {
  SetUpCursor(true);
  EXPECT_FALSE(display_->DrawsSoftwareCursor());
  MovePointer(20, 10);
  DrawFrame();
  EXPECT_EQ(Shown(19, 9), 0xFF000000u);

  // A window that cannot show pointer images gets the cursor in its frames.
  platform::Faults().noHardwareCursor = true;
  display_->RestoreMouseImage();
  EXPECT_TRUE(display_->DrawsSoftwareCursor());
  DrawFrame();
  EXPECT_EQ(Shown(19, 9), 0xFF00FF00u);
}

TEST_F(DisplayTest, ContextLockNamesAreUnique) {
  TDXContext a, b;
  // rfind(prefix, 0) == 0 tests that the name starts with the prefix. The second check needs two
  // contexts to get different names.
  EXPECT_EQ(a.LockName().rfind("TDXContextMouseMutex:", 0), 0u);
  EXPECT_NE(a.LockName(), b.LockName());
}

}  // namespace
