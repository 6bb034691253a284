/*
 * Drives the inventory strip. tIconStrip makes its tIcon slots once in Init from the layout keys.
 * Each Step then reads the bag from the game state, advances its scroll, and pushes position,
 * picture, caption, overtext, empty flag and visibility into every slot. Step runs from the
 * strip's own 16 ms timer until the first Update call; after that only Update runs it. A tIcon
 * keeps only what it was last given plus its hover state. Mouse moves and presses set hover, and
 * leaving clears it. Hover both enlarges the picture and shows the caption box in DrawOverlay, and
 * a release on a hovered slot runs the Lua function that "icongen" gave it.
 */
#include "game/windows/icon_strip.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <cstdint>

#include "game/adventure/adventure_links.h"
#include "game/adventure/debug_trace.h"
#include "game/adventure/game_bindings.h"
#include "game/front/gamestate.h"
#include "gfx/best_texture_ref.h"
#include "gfx/draw_params.h"
#include "gfx/sprite/sprite.h"
#include "gfx/sprite/text_sprite.h"
#include "gfx/text/text_layout.h"
#include "gfx/texture.h"
#include "script/lang/lua.h"
#include "script/lua_handles.h"
#include "ui/modal_window.h"
#include "ui/widgets/widget_numbers.h"
#include "ui/window_manager.h"
#include "ui/window_renderer.h"
#include "ui/window_style.h"

namespace {

// The sound is played only when a slot changes from not hovered to hovered, not on every move over
// it.
constexpr char kRolloverSound[] = "audio/sfx/inv_rollover";
// The picture of the hovered slot grows by this much.
constexpr float kHoverScale = 1.2f;
// Space between the caption text and its box's edge.
constexpr int kCaptionMargin = 2;

// Requests a full redraw; does nothing when no window manager exists.
void Invalidate() {
  if (TWindowManager* m = TWindowManager::Get()) m->Invalidate();
}

// A full-screen movie over the game (the game screen knows).
bool MoviePlaying() { return GetAdventureGameScreen().MoviePlaying(); }

// The error value on top of `L` as text.
std::string ErrorText(lua_State* L) {
  // Strings and numbers are read directly. Any other error value is described by its type name, so
  // the error box always gets some text.
  if (lua_type(L, -1) == LUA_TSTRING || lua_type(L, -1) == LUA_TNUMBER) return lua_tostring(L, -1);
  return std::string("(error object is a ") + lua_typename(L, lua_type(L, -1)) + " value)";
}

// What the window tree would clip `window`'s parent to: the screen
// rectangles of every ancestor intersected.
TWindowRect AncestorClip(const TWindow* window, TWindowRect clip) {
  // Starts at the parent, so the window's own rectangle does not narrow the clip; each ancestor's
  // screen rectangle then narrows it further.
  for (const TWindow* w = window->GetParent(); w; w = w->GetParent()) clip = Intersect(clip, w->GetScreenRect());
  return clip;
}

// The layout colour array is read in the order r, g, b, a and turned into the device colour word
// the text sprites take.
uint32_t Argb(const std::array<float, 4>& c) { return TColor{c[0], c[1], c[2], c[3]}.ToDevice(); }

// Restores the renderer's clip rectangle when it goes.
class ClipScope {
 public:
  // The current clip is saved before the new one is set, and the destructor puts it back, so any
  // way out of the drawing scope leaves the renderer's clip as it found it.
  ClipScope(TWindowRenderer* r, const TWindowRect& clip) : r_(r), saved_(r->GetClipRect()) { r_->SetClipRect(clip); }
  ~ClipScope() { r_->SetClipRect(saved_); }
  ClipScope(const ClipScope&) = delete;
  ClipScope& operator=(const ClipScope&) = delete;

 private:
  TWindowRenderer* r_;
  TWindowRect saved_;
};

}  // namespace

// ---- tIcon -------------------------------------------------------------------

tIcon::tIcon()
    : captionSprite_(std::make_shared<TTextSprite>(0.0f, 0.0f)), overtext_(std::make_shared<TTextSprite>(0.0f, 0.0f)) {
  // Gives the caption sprite the default face, size and colour, so a slot can be drawn before the
  // strip's Init sets its real font.
  SetFont(fontFace_, fontSize_, fontColor_);
}

// Undoes the Track that OnMouseMove did when the pointer entered, for a slot destroyed while
// hovered.
tIcon::~tIcon() {
  if (hovered_)
    if (TWindowManager* m = TWindowManager::Get()) m->Untrack(this);
}

// Only a function value is kept. Anything else is popped and any earlier click function is
// dropped, so a generator that returns nil leaves the slot with no action.
void tIcon::SetClickFunction(lua_State* L) {
  if (lua_isfunction(L, -1)) {
    click_ = std::make_unique<TLuaFunction>(L);
  } else {
    lua_pop(L, 1);
    click_.reset();
  }
}

// The name is stored even when no picture came, so Step sees the same combined name next time and
// does not look the picture up again every step.
void tIcon::SetPicture(const std::string& name, std::shared_ptr<TTexture> picture) {
  pictureName_ = name;
  if (!picture) {
    picture_.reset();
    return;
  }
  picture_ = std::make_shared<TSprite>();
  picture_->SetDrawable(std::move(picture));
}

// An unchanged caption returns early, so the text is not laid out again on every step.
void tIcon::SetCaption(const std::string& text) {
  if (text == caption_) return;
  caption_ = text;
  captionSprite_->SetText(text);
}

void tIcon::SetOvertext(const std::string& text, const float (&color)[4], int flags) {
  if (overtext_->GetText() != text) overtext_->SetText(text);
  // Overtext uses the caption face at three quarters of its size; the text
  // is laid out again only when something changed.
  uint32_t argb = TColor{color[0], color[1], color[2], color[3]}.ToDevice();
  // Restyled on the first call after SetFont or on a colour change. The size is three quarters,
  // floored at 1: size 20 gives 15, size 3 gives 2, and size 1 gives 0, which becomes 1.
  if (!overtextStyled_ || argb != overtextColor_) {
    overtext_->SetFont(fontFace_, std::max(1, fontSize_ * 3 / 4), argb);
    overtextColor_ = argb;
    overtextStyled_ = true;
  }
  if (overtext_->GetAlignment() != flags) overtext_->SetAlignment(flags);
}

// Clearing overtextStyled_ makes the next SetOvertext apply the new face and size even when the
// overtext colour is unchanged.
void tIcon::SetFont(const std::string& face, int size, uint32_t argb) {
  fontFace_ = face;
  fontSize_ = size;
  fontColor_ = argb;
  captionSprite_->SetFont(face, size, argb);
  overtextStyled_ = false;
}

void tIcon::Draw() {
  TWindowRenderer* r = GetWindowRenderer();
  if (!r) return;
  TWindowPoint o = r->GetOrigin();
  // The centre of the slot in renderer coordinates; the picture is drawn centred there.
  float cx = float(o.x) + float(Width()) / 2, cy = float(o.y) + float(Height()) / 2;
  // An empty slot (its item is in use or hidden) skips the picture but still draws its overtext.
  if (!empty_ && picture_) {
    // The enlarged picture may reach past the slot; the strip still clips.
    ClipScope clip(r, AncestorClip(this, TWindowRect{INT32_MIN / 2, INT32_MIN / 2, INT32_MAX / 2, INT32_MAX / 2}));
    picture_->Draw(TDrawParams(cx, cy, 1, hovered_ ? kHoverScale : 1.0f));
  }
  if (!overtext_->GetText().empty()) {
    // The overtext box is resized only when the slot's size differs, which avoids laying the text
    // out again on every draw.
    if (overtext_->Width() != float(Width()) || overtext_->Height() != float(Height()))
      overtext_->SetSize(float(Width()), float(Height()));
    TVec2 at = overtext_->TextOrigin();
    overtext_->Draw(TDrawParams(float(o.x) + at.x, float(o.y) + at.y, 1));
  }
}

void tIcon::DrawOverlay() {
  if (!hovered_ || caption_.empty()) return;
  TWindowRenderer* r = GetWindowRenderer();
  if (!r) return;
  // A box of width 0 lays the caption out on one line.
  float w = 0, h = 0;
  // The box is reset to 0 x 0 only when it is not already that size.
  if (captionSprite_->Width() != 0 || captionSprite_->Height() != 0) captionSprite_->SetSize(0, 0);
  captionSprite_->TextBox().GetTextExtent(w, h);
  // Example: an extent of 37.2 x 14.1 rounds up to 38 x 15, which makes a box of 42 x 19. Over a
  // slot 64 wide, the box's left edge is o.x + 11 and its bottom edge is the slot's top edge o.y.
  int textW = int(std::ceil(w)), textH = int(std::ceil(h));
  TWindowPoint o = r->GetOrigin();
  int boxW = textW + 2 * kCaptionMargin, boxH = textH + 2 * kCaptionMargin;
  // Centred above the slot.
  TWindowRect box{o.x + (Width() - boxW) / 2, o.y - boxH, 0, o.y};
  box.right = box.left + boxW;
  // The caption lies outside the slot and the strip: only the layer clips.
  TModalWindow* layer = GetModal();
  // With no modal layer, the clip that is already set is kept.
  ClipScope clip(r, layer ? layer->GetScreenRect() : r->GetClipRect());
  const GameWideValues& colours = GetGameWideValues();
  const TColor& fill = colours.captionFill;
  const TColor& edge = colours.captionEdge;
  r->FillRect(box, fill.r, fill.g, fill.b, fill.a);
  // Four edge lines one pixel wide are drawn over the fill. The top and bottom lines span the full
  // width, and the side lines run only between them, so the corners are drawn once.
  r->FillRect({box.left, box.top, box.right, box.top + 1}, edge.r, edge.g, edge.b, edge.a);
  r->FillRect({box.left, box.bottom - 1, box.right, box.bottom}, edge.r, edge.g, edge.b, edge.a);
  r->FillRect({box.left, box.top + 1, box.left + 1, box.bottom - 1}, edge.r, edge.g, edge.b, edge.a);
  r->FillRect({box.right - 1, box.top + 1, box.right, box.bottom - 1}, edge.r, edge.g, edge.b, edge.a);
  captionSprite_->Draw(TDrawParams(float(box.left + kCaptionMargin), float(box.top + kCaptionMargin), 1));
}

bool tIcon::OnMouseMove(TWindowPoint) {
  // While a movie plays, the slot never becomes hovered: no sound, no enlargement, no caption, and
  // no click on release. The event is still consumed.
  if (!hovered_ && !MoviePlaying()) {
    hovered_ = true;
    if (TWindowManager* m = TWindowManager::Get()) m->Track(this);
    GetAdventureChannels().PlaySFX(kRolloverSound, false);
    Invalidate();
  }
  return true;
}

bool tIcon::OnMouseLeave() {
  // Returns true whether or not the slot was hovered.
  if (hovered_) {
    hovered_ = false;
    if (TWindowManager* m = TWindowManager::Get()) m->Untrack(this);
    Invalidate();
  }
  return true;
}

// The press belongs to the slot (it must not reach the scene below) and
// counts as entering it when no move came first; the click runs on the
// release.
bool tIcon::OnMouseDown(TWindowPoint p) { return OnMouseMove(p); }

bool tIcon::OnMouseUp(TWindowPoint) {
  // A release counts only on a hovered slot. A press with no move before it already set hover
  // through OnMouseDown.
  if (!hovered_) return true;
  if (!click_) {
    DebugTrace("tIcon with NO FUNCTION!\n");
    return true;
  }
  lua_State* L = click_->State();
  // The stack height is saved and put back after the call, so a success or an error value left by
  // lua_pcall leaves the stack as it was.
  int top = lua_gettop(L);
  click_->Push();
  if (lua_pcall(L, 0, 0, 0) != 0) ShowGlobalScriptError("tIcon::OnMouseUp", ErrorText(L));
  lua_settop(L, top);
  return true;
}

// ---- tIconStrip --------------------------------------------------------------

tIconStrip::tIconStrip() = default;
tIconStrip::~tIconStrip() = default;

void tIconStrip::Init(const TWindowStyle& style) {
  zvWindow::Init(style);
  // "maxicons" is read with the range 0..INT32_MAX and then capped at kMaxIcons. A request over
  // the cap still gets the log line below.
  int requested = TruncatedInt(style.GetNumber("maxicons", 0), 0, INT32_MAX, 0);
  maxIcons_ = std::min(requested, kMaxIcons);
  if (requested > kMaxIcons)
    DebugTrace("tIconStrip %s: maxicons %d is more than %d; %d slots made\n", GetName(), requested, kMaxIcons,
               kMaxIcons);
  iconBase_ = style.GetString("iconbase", "");
  baseX_ = TruncatedInt(style.GetNumber("ibase_x", 0), -100000, 100000, 0);
  gap_ = TruncatedInt(style.GetNumber("igap_x", 0), 0, 4096, 0);
  bag_ = TruncatedInt(style.GetNumber("bag", 0), INT32_MIN, INT32_MAX, 0);
  visibleIcons_ = TruncatedInt(style.GetNumber("visibleicons", 0), 0, kMaxIcons, 0);
  std::string face = "fonts/arial.mvec";
  int size = 20;
  std::array<float, 4> colour{1, 1, 1, 1};
  if (std::unique_ptr<TLuaTable> font = style.GetTable("font")) {
    face = font->GetString(1.0, face);
    size = TruncatedInt(font->GetNumber(2.0, size), 0, 400, size);
    colour = font->GetFloat4(3.0, colour);
  }
  // A font size of 0 falls back to 20.
  if (size == 0) size = 20;

  // Example: ibase_x 10, 8 slots and igap_x 64 make the strip 10 + 8 × 64 = 522 wide.
  SetSize(baseX_ + maxIcons_ * gap_, Height());
  std::unique_ptr<TLuaFunction> generator = style.GetFunction("icongen");
  lua_State* L = style.State();
  // Each slot is named "<iconbase>_<i>". It starts at x = baseX_ + i × gap_ and is one gap wide
  // and as tall as the strip. When the generator exists, it is called with (bag number, slot
  // index).
  for (int i = 0; i < maxIcons_; ++i) {
    auto icon = std::make_unique<tIcon>();
    icon->SetName(iconBase_ + "_" + std::to_string(i));
    icon->MoveTo(baseX_ + i * gap_, 0);
    icon->SetSize(gap_, Height());
    icon->SetFont(face, size, Argb(colour));
    if (generator && L) {
      int top = lua_gettop(L);
      generator->Push(L);
      lua_pushnumber(L, bag_);
      lua_pushnumber(L, i);
      // On an error the stack is reset, and the slot keeps no click function.
      if (lua_pcall(L, 2, 1, 0) != 0) {
        ShowGlobalScriptError("tIconStrip::icongen", ErrorText(L));
        lua_settop(L, top);
      } else {
        icon->SetClickFunction(L);
      }
    }
    AddChild(std::move(icon), false);
  }
  // Starts the 16 ms timer that steps the strip until Update takes over.
  Animate(kStepMs, true, true, false);
}

bool tIconStrip::OnTimer() {
  // Once Update has been called, the timer neither steps nor redraws.
  if (!updatesItself_) return false;
  Step();
  Invalidate();
  return true;
}

std::string tIconStrip::Update() {
  // The flag is cleared before stepping, so from this call on, only the caller drives the strip.
  updatesItself_ = false;
  return Step();
}

tInventory* tIconStrip::Bag() const {
  auto* game = dynamic_cast<tGamestate*>(GetGameGlobalObjects().game);
  // Null when the game object is not a tGamestate or when the bag number is outside
  // 0..kBagCount-1.
  if (!game || bag_ < 0 || bag_ >= tGamestate::kBagCount) return nullptr;
  return &game->Bag(bag_);
}

// Turns a point in strip coordinates into screen coordinates by adding the strip's screen top-left
// corner; the bag uses this through tInventoryStripView.
TVec2 tIconStrip::StripToScreen(TVec2 p) const {
  TWindowRect screen = GetScreenRect();
  return {float(screen.left) + p.x, float(screen.top) + p.y};
}

std::string tIconStrip::Step() {
  tInventory* bag = Bag();
  // With no bag, Step changes no slot and returns "".
  if (!bag) return std::string();
  bag->SetVisibleSlots(visibleIcons_, gap_);
  bag->StepScroll();
  auto* game = dynamic_cast<tGamestate*>(GetGameGlobalObjects().game);
  // The item in use matters only when the game's usage bag is the bag this strip shows.
  std::string inUse = game && game->UsageBag() == bag_ ? game->UsageItem() : std::string();
  // Example: a gap of 64 and a scroll of 2.5 give an offset of 160, so slot 3 moves from baseX_ +
  // 192 to baseX_ + 32.
  int offset = int(std::lround(double(gap_) * bag->ScrollPosition().x));
  int count = bag->Count();
  std::string slotBase = bag->Name() + "_obj_";
  bool hoverFound = false;
  std::string hoverCaption;
  for (int i = 0; i < maxIcons_; ++i) {
    auto* icon = dynamic_cast<tIcon*>(FindChild(slotBase + std::to_string(i), 1));
    if (!icon) {
      // A missing slot is reported only once for the strip's lifetime, and every missing slot is
      // skipped.
      if (!missingSlotReported_) {
        missingSlotReported_ = true;
        DebugTrace("tIconStrip %s: no slot %s%d (\"iconbase\" must be \"%s_obj\")\n", GetName(), slotBase, i,
                   bag->Name());
      }
      continue;
    }
    icon->MoveTo(baseX_ + i * gap_ - offset, 0);
    // Slots at or past the item count get no name and are hidden below.
    std::string name = i < count ? bag->NameAt(i) : std::string();
    const tInventoryItem* item = name.empty() ? nullptr : bag->Find(name);
    if (!item) {
      icon->ClearFlags(kWindowVisible);
      continue;
    }
    icon->SetEmpty(name == inUse || !item->shown);
    // The picture: "bar_anim" first, then "anim"; loaded again only when
    // the item's pictures change.
    std::string pictures = item->barAnim + "\n" + item->anim;
    if (icon->PictureName() != pictures) {
      std::shared_ptr<TTexture> picture = item->barAnim.empty() ? nullptr : BestTextureRef(item->barAnim);
      if (!picture && !item->anim.empty()) picture = BestTextureRef(item->anim);
      // insert(...).second is true only the first time a name goes in, so each item's missing
      // picture is logged once.
      if (!picture && missingReported_.insert(name).second)
        DebugTrace("Couldn't find Inventory Anim %s\n", item->barAnim);
      icon->SetPicture(pictures, std::move(picture));
    }
    icon->AddFlags(kWindowVisible);
    icon->SetSize(gap_, Height());
    icon->SetOvertext(item->overtext, item->overtextColor, item->overtextFlags);
    icon->SetCaption(item->text);
    // When several slots report hover, the first one in slot order supplies the caption.
    if (icon->IsHovered() && !hoverFound) {
      hoverFound = true;
      hoverCaption = item->text;
    }
  }
  // The hovered item's caption wins; otherwise the caption of the item in use in this bag is
  // returned; otherwise "".
  if (hoverFound) return hoverCaption;
  const tInventoryItem* used = inUse.empty() ? nullptr : bag->Find(inUse);
  return used ? used->text : std::string();
}
