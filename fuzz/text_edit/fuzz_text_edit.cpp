// Run: mkdir -p /tmp/text-edit-corpus && build-fuzz/bin/fuzz_text_edit -max_total_time=600 /tmp/text-edit-corpus fuzz/text_edit/seeds
//
// Input: a header (mode bits, length, ignore string), then steps. After
// every step the edit must keep its caret on a character boundary inside
// the content, utf8 content must be well-formed, and the length limit and
// the ignored characters must hold.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "app/platform.h"
#include "app/platform_data.h"
#include "app/platform_event.h"
#include "platform/native_window.h"
#include "res/asset_manager.h"
#include "ui/modal_window.h"
#include "ui/widgets/text_edit.h"
#include "ui/widgets/utf8_text.h"
#include "ui/window_manager.h"
#include "ui/window_style.h"

namespace {

// The process-wide setup, built once because the entry point holds it in a static: the asset
// manager is registered, a headless 320 by 240 main window is made, then the platform over that
// data and a window manager whose screen is a modal layer that each input's edit joins.
struct World {
  World() {
    SetAssetManager(&assets);
    data.headless = true;
    data.mainWindow = platform::CreateHeadlessWindow("fuzz", 320, 240);
    platform = std::make_unique<TPlatform>(&data);
    manager = std::make_unique<TWindowManager>();
    auto screen = std::make_unique<TModalWindow>();
    manager->SetScreen(std::move(screen));
  }
  TAssetManager assets;
  TPlatformData data;
  std::unique_ptr<TPlatform> platform;
  std::unique_ptr<TWindowManager> manager;
};

// Reads the fuzz bytes front to back; past the end Byte gives 0 and Bytes gives a shorter or empty
// string, so a cut-off input still decodes.
class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool Empty() const { return at_ >= size_; }
  uint8_t Byte() { return at_ < size_ ? data_[at_++] : 0; }
  std::string Bytes(size_t n) {
    // Clamps n to the bytes left, and min(at_, size_) keeps the subtraction from wrapping; with
    // size_ 10, at_ 8 and n 5, n becomes 2.
    n = std::min(n, size_ - std::min(at_, size_));
    std::string s(reinterpret_cast<const char*>(data_ + at_), n);
    at_ += n;
    return s;
  }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t at_ = 0;
};

// The rules every step must keep; any break aborts, so the fuzzer records the input as a crash.
void Check(const TTextEdit& edit, const std::string& ignore) {
  const std::string& content = edit.GetText();
  size_t cursor = edit.Cursor();
  if (cursor > content.size()) abort();
  if (edit.IsUtf8()) {
    // Checking the prefix before the caret as well proves the caret sits on a character boundary.
    if (!IsValidUtf8(content) || !IsValidUtf8(content.substr(0, cursor))) abort();
    // The limit counts characters in utf8 mode and bytes otherwise, and a negative MaxLength
    // counts as 0.
    if (static_cast<long long>(Utf8CharCount(content)) > std::max(edit.MaxLength(), 0)) abort();
    for (size_t pos = 0; pos < content.size();) {
      size_t n = Utf8CharLength(content, pos);
      // Each character's whole byte sequence must not occur anywhere in the ignore string.
      if (ignore.find(content.substr(pos, n)) != std::string::npos) abort();
      pos += n;
    }
  } else {
    if (static_cast<long long>(content.size()) > std::max(edit.MaxLength(), 0)) abort();
    // In byte mode only bytes below 0x80 are held against the ignore string.
    for (char c : content)
      if (static_cast<unsigned char>(c) < 0x80 && ignore.find(c) != std::string::npos) abort();
  }
  // No byte below 32 may be in the text in either mode, so the tab, backspace and carriage return
  // sent by steps 4 and 5 must never be stored.
  for (char c : content)
    if (static_cast<unsigned char>(c) < 32) abort();
}

}  // namespace

// Byte 0 holds mode bits (1 utf8, 2 password, 4 large limit), byte 1 the length, byte 2 the ignore
// string's length mod 5 before its bytes; each later byte picks a step by op % 7, and some steps
// read more bytes.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static World world;
  Input in(data, size);
  uint8_t mode = in.Byte();
  uint8_t lengthByte = in.Byte();
  std::string ignore = in.Bytes(in.Byte() % 5);

  TModalWindow* layer = world.manager->GetScreen();
  auto owned = std::make_unique<TTextEdit>();
  owned->SetSize(200, 30);
  // The layer owns the edit from here; the raw pointer stays valid until RemoveChild below.
  TTextEdit* edit = static_cast<TTextEdit*>(layer->AddChild(std::move(owned), true));
  edit->Init(TWindowStyle());
  edit->SetUtf8(mode & 1);
  edit->SetPassword(mode & 2);
  // Mostly small limits; sometimes 0 or a large one.
  edit->SetMaxLength((mode & 4) ? lengthByte * 97 : lengthByte % 24);
  edit->SetIgnore(ignore);
  world.manager->SetFocus(edit);

  while (!in.Empty()) {
    uint8_t op = in.Byte();
    switch (op % 7) {
      case 0:
        edit->OnText(in.Bytes(1 + in.Byte() % 4));
        break;
      case 1:
        edit->OnChar(in.Byte());
        break;
      case 2: {
        static const int kKeys[] = {kKeyLeft, kKeyRight, kKeyDelete, kKeyInsert, 'V', 'A', kKeyUp, 200};
        int key = kKeys[in.Byte() % 8];
        // The modifier set is the low four bits of the next byte.
        edit->OnKeyDown(key, in.Byte() & 15);
        break;
      }
      case 3:
        // Puts up to 39 bytes on the clipboard, then pastes with Shift+Insert when op has bit 8
        // set, else with Control+V.
        world.data.mainWindow->SetClipboardText(in.Bytes(in.Byte() % 40));
        edit->OnKeyDown((op & 8) ? kKeyInsert : 'V', (op & 8) ? kModShift : kModControl);
        break;
      case 4:
        edit->OnText("\t");
        break;
      case 5:
        edit->OnText(std::string(1, (op & 8) ? '\b' : '\r'));
        break;
      case 6:
        edit->UpdateDisplay();
        break;
    }
    Check(*edit, ignore);
  }
  // The edit is taken back from the layer and queued for deletion, and an idle event is then sent
  // to the manager, so the static layer keeps no edit from one input to the next.
  world.manager->QueueDelete(layer->RemoveChild(edit));
  TPlatformEvent idle;
  idle.type = kEventIdle;
  world.manager->HandlePlatformEvent(idle);
  return 0;
}
