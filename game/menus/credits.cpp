/*
 * Implements the credits roll. Init reads the layout keys, parses the credits file into three
 * columns, builds one tall text sprite per column and starts a periodic timer. Each timer tick
 * only invalidates the window manager. Draw works out the scroll offset from the layer clock,
 * measured from the first draw, and draws all three sprites shifted up by it, so the position
 * comes from elapsed time alone and is not added up frame by frame. The file also registers every
 * menu window type and its script functions.
 */
#include "game/menus/credits.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "app/log.h"
#include "game/menus/choose_player.h"
#include "game/menus/choose_scene.h"
#include "game/menus/credits_text.h"
#include "game/menus/custom_text_edit.h"
#include "game/menus/main_menu.h"
#include "game/menus/menu_party.h"
#include "game/menus/options.h"
#include "game/menus/rollover_window.h"
#include "game/menus/start_modes.h"
#include "gfx/draw_params.h"
#include "gfx/sprite/text_sprite.h"
#include "res/file.h"
#include "ui/widgets/slider.h"
#include "ui/window_anim.h"
#include "ui/window_manager.h"
#include "ui/window_renderer.h"
#include "ui/window_script.h"
#include "ui/window_style.h"

namespace {

// The roll moves often enough to look smooth.
constexpr int32_t kFramePeriodMs = 16;

// Components are 0..1 floats in RGBA order. NaN and anything not above 0 give 0, 1 and above give
// 255, and 0.5 rounds to 128. The result is packed as 0xAARRGGBB.
uint32_t Argb(const std::array<float, 4>& c) {
  auto channel = [](float v) {
    if (!(v > 0)) return 0u;
    return v >= 1 ? 255u : unsigned(std::lround(v * 255));
  };
  return channel(c[3]) << 24 | channel(c[0]) << 16 | channel(c[1]) << 8 | channel(c[2]);
}

int StyleInt(const TWindowStyle& style, const char* key, int def, int low, int high) {
  double v = style.GetNumber(key, def);
  // A NaN from the style fails the self-comparison and falls back to the default instead of being
  // clamped.
  if (!(v == v)) return def;
  return int(std::clamp(v, double(low), double(high)));
}

}  // namespace

TCredits::TCredits() = default;
TCredits::~TCredits() = default;

std::unique_ptr<TWindow> TCredits::Create() { return std::make_unique<TCredits>(); }

void TCredits::Init(const TWindowStyle& style) {
  TWindow::Init(style);
  // The low bound of -1 lets a negative time through; ScrollAt treats any period at or below 0 as
  // no scrolling.
  period_ = StyleInt(style, "time", 0, -1, 1 << 30);
  introPause_ = StyleInt(style, "intropause", 0, 0, 1 << 30);
  int gap = StyleInt(style, "columngap", 0, 0, 100000);
  int columnWidth = StyleInt(style, "columnwidth", 0, 0, 100000);
  int fontSize = StyleInt(style, "fontsize", 16, -1, 400);
  // A size of 0 or less would stack every line on the first.
  if (fontSize <= 0) fontSize = 16;
  std::string face = style.GetString("font", "__DEFAULT");
  const std::array<float, 4> white{1, 1, 1, 1};
  uint32_t fontColor = Argb(style.GetQuad("fontcolor", white));
  uint32_t headerColor = Argb(style.GetQuad("headercolor", white));

  std::string file = style.GetString("file", "");
  std::string text;
  // A missing or unreadable file is logged once and leaves a roll made only of padding.
  if (file.empty() || !ReadWholeFile(file, text, kFileReadText)) {
    Log("TCredits '%s': cannot read the credits file \"%s\"", GetName().c_str(), file.c_str());
    text.clear();
  }
  CreditsColumns columns = ReadCreditsText(text, headerColor);
  // Enough empty lines for the text to scroll out of the window entirely.
  PadCredits(columns, (Height() + fontSize - 1) / fontSize);
  rollHeight_ = float(columns.Lines()) * float(fontSize);

  auto make = [&](const std::vector<std::string>& lines, float width, int alignment, float x) {
    auto sprite = std::make_shared<TTextSprite>(width, rollHeight_);
    sprite->SetFont(face, fontSize, fontColor);
    sprite->SetAlignment(alignment);
    sprite->SetText(CreditsMarkup(lines));
    sprite->SetPosition(x, 0);
    return sprite;
  };
  // A text sprite sits at the point of its box its alignment names: the
  // right edge of the right-aligned left column, the middle of the centred
  // one, the left edge of the right column.
  float centreX = Width() / 2.0f;
  left_ = make(columns.left, float(columnWidth), kHAlignRight, centreX - gap / 2.0f);
  right_ = make(columns.right, float(columnWidth), 0, centreX + gap / 2.0f);
  centre_ = make(columns.centre, float(Width()), kHAlignCenter, centreX);
  Animate(kFramePeriodMs, true, true, false);
}

float TCredits::ScrollAt(int32_t elapsedMs) const {
  // Without a period there is no scrolling.
  if (period_ <= 0 || elapsedMs < introPause_) return 0;
  // For example, with time 20000 and intropause 1000, 11000 ms after the first draw gives 10000,
  // half the roll height; at 21000 ms it wraps back to 0.
  int32_t s = (elapsedMs - introPause_) % period_;
  return rollHeight_ * float(s) / float(period_);
}

bool TCredits::OnTimer() {
  if (TWindowManager* m = TWindowManager::Get()) m->Invalidate();
  return true;
}

void TCredits::Draw() {
  TWindowRenderer* r = GetWindowRenderer();
  if (!r || !centre_) return;
  // Without an animation clock the time stays 0 and the roll stays at the top.
  int32_t now = GetAnim() ? GetAnim()->Now() : 0;
  if (!drawn_) {
    drawn_ = true;
    firstDraw_ = now;
  }
  TWindowPoint origin = r->GetOrigin();
  // Subtracting the scroll moves the sprites up from the window's origin.
  TDrawParams params(float(origin.x), float(origin.y) - ScrollAt(now - firstDraw_), 1.0f);
  for (const auto& sprite : {left_, centre_, right_}) sprite->Draw(params);
}

void RegisterMenuWindowCreators(TWindowScript& script) {
  script.RegisterCreator("TCredits", &TCredits::Create);
  // The name field replaces the plain text edit; the slider is registered
  // again after the game's types.
  script.RegisterCreator("TextEdit", &TCustomTextEdit::Create);
  script.RegisterCreator("TSlider", &TSlider::Create);
  script.RegisterCreator("TOptions", &TOptions::Create);
  script.RegisterCreator("TChoosePlayer", &TChoosePlayer::Create);
  RegisterOptionsFunctions(script);
  RegisterChoosePlayerFunctions(script);
  script.RegisterCreator("TMainMenu", &TMainMenu::Create);
  script.RegisterCreator("RolloverWindow", &TRolloverWindow::Create);
  script.RegisterCreator("tMenuParty", &tMenuParty::Create);
  script.RegisterCreator("TChooseScene", &TChooseScene::Create);
  RegisterMainMenuFunctions(script);
  RegisterSceneChooserFunctions(script);
  RegisterStartModeFunctions(script);
}
