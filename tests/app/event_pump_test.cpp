// GetNextEvent on a headless window fed with system messages.
#include <gtest/gtest.h>

#include "app/game_state.h"
#include "app/platform.h"
#include "app/platform_data.h"
#include "app/platform_time.h"
#include "app/settings.h"
#include "platform/native_window.h"
#include "platform/time.h"

namespace {

using platform::MsgKind;
using platform::NativeMessage;
namespace vk = platform::vk;

// The fixture drives TPlatform over a headless window with virtual time on, so the test controls
// both the posted messages and the clock.
class EventPumpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform::UseVirtualTime(true);
    platform::SetVirtualTime(5000);
    // The platform's time base is set to the same reading as the virtual clock.
    SetPlatformTimeBase(5000);
    // With utf8mode on, characters arrive as wide-char events; the surrogate test switches it off
    // to get byte events.
    SetSetting("utf8mode", "1");
    data_.mainWindow = platform::CreateHeadlessWindow("test", 800, 600);
    // Marking the first event as done skips the startup announcements and their half-second delay,
    // which only FirstCallAnnouncesLoadAndSessionHalfASecondApart exercises.
    data_.firstEventDone = true;
    platform_ = std::make_unique<TPlatform>(&data_);
  }
  void TearDown() override {
    // The platform is released before the game-state singleton and settings are cleared, and
    // virtual time is switched off last so later tests use the real clock.
    platform_.reset();
    TGameState::Destroy();
    ClearSettings();
    platform::UseVirtualTime(false);
  }
  void Post(MsgKind kind, int x = 0, int y = 0) {
    NativeMessage m;
    m.kind = kind;
    m.x = x;
    m.y = y;
    data_.mainWindow->Post(m);
  }
  // Posts only a KeyDown; the modifier flags travel inside the message itself.
  void PostKey(int code, bool shift = false, bool ctrl = false, bool alt = false, bool extended = false) {
    NativeMessage m;
    m.kind = MsgKind::KeyDown;
    m.vk = code;
    m.shift = shift;
    m.ctrl = ctrl;
    m.alt = alt;
    m.extended = extended;
    data_.mainWindow->Post(m);
  }
  void PostChar(uint32_t unit) {
    NativeMessage m;
    m.kind = MsgKind::Char;
    m.charCode = unit;
    data_.mainWindow->Post(m);
  }
  // Each call returns one event; some messages, such as Close and ActivateApp, give kEventNone on
  // the call that consumes them and their event on the next call.
  TPlatformEvent Next() { return platform_->GetNextEvent(); }

  TPlatformData data_;
  std::unique_ptr<TPlatform> platform_;
};

// Arrow and page keys map to negative codes, numpad and OEM keys to their characters, letters to
// themselves, Return to 13, and F12 (F1 + 11) to 123.
TEST_F(EventPumpTest, KeyCodesAreMappedAndModifiersPacked) {
  struct Case {
    int vk;
    int code;
  } cases[] = {{vk::kUp, -128},     {vk::kDown, -127},     {vk::kLeft, -126},       {vk::kRight, -125},
               {vk::kPrior, -123},  {vk::kNext, -122},     {vk::kDelete, -1},       {vk::kNumpad0 + 7, '7'},
               {vk::kMultiply, '*'}, {vk::kAdd, '+'},      {vk::kOemPlus, '+'},     {vk::kSeparator, '\n'},
               {vk::kSubtract, '-'}, {vk::kOemMinus, '-'}, {vk::kDecimal, '.'},     {vk::kOemPeriod, '.'},
               {vk::kDivide, '/'},  {vk::kOem2, '/'},      {vk::kOem1, ';'},        {vk::kOemComma, ','},
               {vk::kOem3, '`'},    {vk::kOem4, '['},      {vk::kOem5, '\\'},       {vk::kOem6, ']'},
               {vk::kOem7, '\''},   {'Q', 'Q'},            {vk::kReturn, 13},       {vk::kF1 + 11, 123}};
  for (const Case& c : cases) {
    PostKey(c.vk);
    TPlatformEvent e = Next();
    EXPECT_EQ(e.type, kEventKeyDown);
    EXPECT_EQ(e.code, c.code) << "vk " << c.vk;
  }
  // Shift, control and extended are combined by OR into one modifiers value.
  PostKey('A', true, true, false, true);
  TPlatformEvent e = Next();
  EXPECT_EQ(e.modifiers, kModShift | kModControl | kModExtended);
  PostKey('A', false, false, true);
  e = Next();
  EXPECT_EQ(e.type, kEventKeyDown);
  EXPECT_EQ(e.modifiers, kModAlt);
}

// Insert gives an event only with shift alone; it is dropped when pressed plain or with shift and
// control.
TEST_F(EventPumpTest, InsertOnlyWithShiftAlone) {
  PostKey(vk::kInsert);
  EXPECT_EQ(Next().type, kEventNone);
  PostKey(vk::kInsert, true, true);
  EXPECT_EQ(Next().type, kEventNone);
  PostKey(vk::kInsert, true);
  TPlatformEvent e = Next();
  EXPECT_EQ(e.type, kEventKeyDown);
  EXPECT_EQ(e.code, kKeyInsert);
}

// Alt+F1 flips overlayOn without an event. Alt+Enter reports the new full-screen state in code, 1
// for on and 0 for off. An embedded window ignores Alt+Enter unless pageHosted is also set.
TEST_F(EventPumpTest, AltF1TogglesOverlayAndAltEnterFullScreenUnlessEmbedded) {
  PostKey(vk::kF1, false, false, true);
  EXPECT_EQ(Next().type, kEventNone);
  EXPECT_TRUE(data_.overlayOn);
  PostKey(vk::kReturn, false, false, true);
  TPlatformEvent e = Next();
  EXPECT_EQ(e.type, kEventFullScreenToggled);
  EXPECT_EQ(e.code, 1);
  EXPECT_TRUE(data_.mainWindow->IsFullScreen());
  data_.embedded = true;
  PostKey(vk::kReturn, false, false, true);
  EXPECT_EQ(Next().type, kEventNone);
  EXPECT_TRUE(data_.mainWindow->IsFullScreen());
  data_.pageHosted = true;  // a page host still toggles
  PostKey(vk::kReturn, false, false, true);
  e = Next();
  EXPECT_EQ(e.type, kEventFullScreenToggled);
  EXPECT_EQ(e.code, 0);
}

// A high surrogate is held until its low half arrives. 0xD83D then 0xDE00 give 0x10000 + (0x3D <<
// 10) + 0x200 = 0x1F600.
TEST_F(EventPumpTest, SurrogatePairsJoinAndNarrowWindowsGiveBytes) {
  PostChar(0xD83D);
  EXPECT_EQ(Next().type, kEventNone);
  PostChar(0xDE00);
  TPlatformEvent e = Next();
  EXPECT_EQ(e.type, kEventWideChar);
  EXPECT_EQ(e.code, 0x1F600);
  PostChar(0xDE00);  // a low half on its own is dropped
  EXPECT_EQ(Next().type, kEventNone);
  PostChar(0xE9);
  e = Next();
  EXPECT_EQ(e.type, kEventWideChar);
  EXPECT_EQ(e.code, 0xE9);
  // The setting takes effect on the next event without rebuilding the platform.
  SetSetting("utf8mode", "0");
  PostChar('x');
  e = Next();
  EXPECT_EQ(e.type, kEventChar);
  EXPECT_EQ(e.code, 'x');
}

// A click that activates the window is swallowed, both its down and its up. A down arriving 400 ms
// later comes through as kEventMouseDown with its coordinates.
TEST_F(EventPumpTest, ActivatingClickIsSwallowedAndALaterClickArrives) {
  Post(MsgKind::MouseActivate);
  EXPECT_EQ(Next().type, kEventNone);
  Post(MsgKind::LButtonDown, 10, 20);
  EXPECT_EQ(Next().type, kEventNone);
  Post(MsgKind::LButtonUp, 10, 20);
  EXPECT_EQ(Next().type, kEventNone);
  platform::AdvanceVirtualTime(400);
  Post(MsgKind::LButtonDown, 10, 20);
  TPlatformEvent e = Next();
  EXPECT_EQ(e.type, kEventMouseDown);
  EXPECT_EQ(e.x, 10);
  EXPECT_EQ(e.y, 20);
}

// The suppression window counts from the activation: a press at 399 ms is still dropped, and one
// at 400 ms passes.
TEST_F(EventPumpTest, SuppressionEndsAfter400MsEvenWithoutButtonUp) {
  Post(MsgKind::MouseActivate);
  Next();
  platform::AdvanceVirtualTime(399);
  Post(MsgKind::RButtonDown);
  EXPECT_EQ(Next().type, kEventNone);
  platform::AdvanceVirtualTime(1);
  Post(MsgKind::RButtonDown);
  TPlatformEvent e = Next();
  EXPECT_EQ(e.type, kEventMouseButton);
  EXPECT_EQ(e.code, kMouseRightDown);
}

// X buttons 1 and 2 map to the extra codes and 3 is ignored. A wheel of +120 means away and -120
// means toward. A left-button up carries code 0.
TEST_F(EventPumpTest, ButtonCodesAndBlockedInput) {
  struct Case {
    MsgKind kind;
    int wheel, xbutton, type, code;
  } cases[] = {{MsgKind::RButtonUp, 0, 0, kEventMouseButton, kMouseRightUp},
               {MsgKind::MButtonDown, 0, 0, kEventMouseButton, kMouseMiddleDown},
               {MsgKind::MButtonUp, 0, 0, kEventMouseButton, kMouseMiddleUp},
               {MsgKind::XButtonDown, 0, 1, kEventMouseButton, kMouseExtra1Down},
               {MsgKind::XButtonDown, 0, 2, kEventMouseButton, kMouseExtra2Down},
               {MsgKind::XButtonDown, 0, 3, kEventNone, 0},
               {MsgKind::Wheel, 120, 0, kEventMouseButton, kMouseWheelAway},
               {MsgKind::Wheel, -120, 0, kEventMouseButton, kMouseWheelToward},
               {MsgKind::LButtonUp, 0, 0, kEventMouseUp, 0}};
  for (const Case& c : cases) {
    NativeMessage m;
    m.kind = c.kind;
    m.wheel = c.wheel;
    m.xbutton = c.xbutton;
    data_.mainWindow->Post(m);
    TPlatformEvent e = Next();
    EXPECT_EQ(e.type, c.type);
    EXPECT_EQ(e.code, c.code);
  }
  // While the inputBlocked hook returns true, button presses are dropped.
  data_.hooks.inputBlocked = [] { return true; };
  Post(MsgKind::LButtonDown);
  EXPECT_EQ(Next().type, kEventNone);
  Post(MsgKind::MouseMove, 3, 4);  // moves still pass
  EXPECT_EQ(Next().type, kEventMouseMove);
}

// Close calls the closing hook, then reports a quit request on the following call. Deactivation
// likewise reports kEventActivate with code 0 one call later. An empty queue gives kEventIdle, and
// a Quit message gives kEventQuit.
TEST_F(EventPumpTest, CloseRequestActivationAndIdle) {
  bool closing = false;
  data_.hooks.closing = [&] { closing = true; };
  Post(MsgKind::Close);
  EXPECT_EQ(Next().type, kEventNone);
  EXPECT_EQ(Next().type, kEventQuitRequest);
  EXPECT_TRUE(closing);

  NativeMessage deactivate;
  deactivate.kind = MsgKind::ActivateApp;
  deactivate.active = false;
  data_.mainWindow->Post(deactivate);
  EXPECT_EQ(Next().type, kEventNone);
  TPlatformEvent e = Next();
  EXPECT_EQ(e.type, kEventActivate);
  EXPECT_EQ(e.code, 0);

  EXPECT_EQ(Next().type, kEventIdle);
  Post(MsgKind::Quit);
  EXPECT_EQ(Next().type, kEventQuit);
}

// With firstEventDone cleared, the first call spends 500 ms of virtual time before its idle wait
// and sets loadbroadcast and sessionready to "0". The difference is exact because the clock only
// moves under the platform's own waits.
TEST_F(EventPumpTest, FirstCallAnnouncesLoadAndSessionHalfASecondApart) {
  data_.firstEventDone = false;
  uint32_t before = platform::TimeGetTime();
  Next();
  EXPECT_EQ(platform::TimeGetTime() - before, 501u);  // 500 ms, then the idle wait
  EXPECT_EQ(TGameState::Get().GetState("loadbroadcast"), "0");
  EXPECT_EQ(TGameState::Get().GetState("sessionready"), "0");
}

// A User message stores its param as the "windowmessage" game state and produces no event.
TEST_F(EventPumpTest, UserMessageSetsWindowMessageState) {
  NativeMessage m;
  m.kind = MsgKind::User;
  m.param = 42;
  data_.mainWindow->Post(m);
  EXPECT_EQ(Next().type, kEventNone);
  EXPECT_EQ(TGameState::Get().GetState("windowmessage"), "42");
}

}  // namespace
