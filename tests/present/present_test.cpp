// Frames drawn by the device reach an X window pixel for pixel, and the
// cursor image becomes the window's pointer. Reads the window back through
// its own X connection, as another program on the desktop would see it.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/draw_device.h"
#include "platform/native_window.h"
#include "platform/raster_surface.h"
// Last: Xlib's macros (None, Status, Bool) would clash with the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

class PresentTest : public ::testing::Test {
 protected:
  // One reading connection for the whole suite: an X server may reset when
  // its last client leaves, and refuses connections while it does.
  static void SetUpTestSuite() {
    if (getenv("DISPLAY")) x_ = XOpenDisplay(nullptr);
  }
  static void TearDownTestSuite() {
    if (x_) XCloseDisplay(x_);
    x_ = nullptr;
  }

  void SetUp() override {
    if (!getenv("DISPLAY")) GTEST_SKIP() << "needs an X server (run through ctest, which starts xvfb-run)";
    ASSERT_NE(x_, nullptr);
    std::string error;
    window_ = platform::CreateSdlWindow("present", kW, kH, error);
    ASSERT_TRUE(window_) << error;
    window_->Show();
    platform::DeviceStatus status;
    device_ = platform::DrawDevice::Open(window_.get(), false, kW, kH, 32, status, error);
    ASSERT_TRUE(device_) << error;
  }
  void TearDown() override {
    device_.reset();
    window_.reset();
  }

  // Lets the window's own messages run, then reads its pixels.
  uint32_t WindowPixel(int x, int y) {
    platform::NativeMessage m;
    while (window_->PeekMessage(m)) {
    }
    XWindowAttributes attrs;
    if (!XGetWindowAttributes(x_, static_cast<Window>(window_->NativeId()), &attrs)) return 0xDEADBEEFu;
    if (x >= attrs.width || y >= attrs.height) return 0xDEADBEEFu;
    XImage* image = XGetImage(x_, static_cast<Window>(window_->NativeId()), 0, 0, attrs.width, attrs.height,
                              AllPlanes, ZPixmap);
    if (!image) return 0xDEADBEEFu;
    uint32_t p = uint32_t(XGetPixel(image, x, y)) & 0xFFFFFFu;
    XDestroyImage(image);
    return p;
  }

  static constexpr int kW = 64, kH = 48;
  std::unique_ptr<platform::NativeWindow> window_;
  std::unique_ptr<platform::DrawDevice> device_;
  static inline Display* x_ = nullptr;
};

TEST_F(PresentTest, PresentedFrameIsWhatTheWindowShows) {
  platform::Surface& back = device_->BackBuffer();
  back.Fill({0, 0, kW / 2, kH}, 0xFFFF0000u);
  back.Fill({kW / 2, 0, kW, kH}, 0xFF0000FFu);
  back.Fill({10, 10, 20, 20}, 0xFF00FF00u);
  ASSERT_EQ(device_->Present(), platform::DeviceStatus::kOk);
  // Presenting is asynchronous on the server side; a couple of rounds make
  // sure the copy landed before it is read back.
  for (int i = 0; i < 2; ++i) ASSERT_EQ(device_->Present(), platform::DeviceStatus::kOk);
  XSync(x_, False);
  EXPECT_EQ(WindowPixel(2, 2), 0xFF0000u);
  EXPECT_EQ(WindowPixel(kW - 3, kH - 3), 0x0000FFu);
  EXPECT_EQ(WindowPixel(15, 15), 0x00FF00u);
  EXPECT_EQ(WindowPixel(kW / 2 - 1, 30), 0xFF0000u);
  EXPECT_EQ(WindowPixel(kW / 2, 30), 0x0000FFu);
}

TEST_F(PresentTest, CursorImageBecomesThePointerNotPartOfTheFrame) {
  auto cursor = std::make_shared<platform::Surface>(8, 8, platform::PixelFormat::kARGB8888);
  cursor->Fill(cursor->Bounds(), 0xFF00FF00u);
  device_->SetCursor(cursor, 1, 1);
  device_->ShowCursor(true);
  // The X server has the cursor extension Xvfb offers: the pointer image is
  // the window's, so frames are shown without a drawn cursor.
  EXPECT_FALSE(device_->DrawsSoftwareCursor());
  device_->BackBuffer().Fill(device_->BackBuffer().Bounds(), 0xFF000000u);
  device_->SetCursorPosition(5, 5);
  ASSERT_EQ(device_->Present(), platform::DeviceStatus::kOk);
  ASSERT_EQ(device_->Present(), platform::DeviceStatus::kOk);
  XSync(x_, False);
  EXPECT_EQ(WindowPixel(5, 5), 0x000000u);

  // Without pointer images the cursor is drawn into what is shown.
  platform::Faults().noHardwareCursor = true;
  device_->SetCursor(cursor, 1, 1);
  EXPECT_TRUE(device_->DrawsSoftwareCursor());
  ASSERT_EQ(device_->Present(), platform::DeviceStatus::kOk);
  ASSERT_EQ(device_->Present(), platform::DeviceStatus::kOk);
  XSync(x_, False);
  EXPECT_EQ(WindowPixel(5, 5), 0x00FF00u);
  platform::ResetFaults();
}

}  // namespace
