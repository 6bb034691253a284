/*
 * Reads an actor's say settings from script tables, then shows its spoken lines either in a bubble
 * picture or in a plain box, and can render a shown line into an image. ReadSaySpec fills the
 * actor's saySpec: SetSaySpec starts it from Base, while ModifySaySpec edits it in place. Say
 * looks up the localized line and plays its voice before handing the line to SayRaw. SayRawEx
 * replaces the previous speech sprites, then either sends the line to the scene's choice window or
 * builds the bubble and text sprites and places them with PlaceSpeech, which uses PlaceBubble or
 * PlaceSayBox. RenderTextImage draws the current line into a render target, optionally taken from
 * a shared pool; ReloadTextures repeats that render with the stored padding.
 */
#include "game/adventure/scene/actor_speech.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "app/debug_flags.h"
#include "app/platform.h"
#include "app/settings.h"
#include "game/adventure/adventure_links.h"
#include "game/adventure/debug_trace.h"
#include "game/adventure/scene/actor.h"
#include "game/adventure/scene/scene.h"
#include "game/adventure/zv_lua.h"
#include "gfx/best_texture_ref.h"
#include "gfx/renderer.h"
#include "gfx/sprite/sprite.h"
#include "gfx/sprite/text_sprite.h"
#include "gfx/text/screen/renderer_text_target.h"
#include "gfx/text/text_box.h"
#include "gfx/texture.h"
#include "gfx/vertex.h"
#include "res/strings/string_table.h"
#include "res/strings/string_text.h"
#include "script/lang/lua.h"

namespace {

// Speech sprites in the scene's screen layer sit above every actor.
constexpr int kSpeechLayer = 1999;
// Largest side of a rendered text image.
constexpr int kMaxTextImage = 1024;
// Coordinates a script may give, in pixels; anything beyond is clamped.
constexpr float kMaxCoord = 1.0e6f;
// Thickest outline the say settings keep.
constexpr int kMaxOutline = 64;
// A say box or bubble box is never laid out wider or higher than this.
constexpr int kMaxBoxSide = 4096;

// NaN and infinities become `fallback`; any other value is clamped to ±kMaxCoord before it is
// narrowed, so 2e6 becomes 1e6 and later sums with screen positions stay finite.
float Finite(double v, float fallback = 0.0f) {
  if (!std::isfinite(v)) return fallback;
  return static_cast<float>(std::clamp(v, double(-kMaxCoord), double(kMaxCoord)));
}

// NaN becomes 0 and every other value is clamped into 0..1, so 1.5 becomes 1.
float Channel(float v) { return std::isfinite(v) ? std::clamp(v, 0.0f, 1.0f) : 0.0f; }

TColor FiniteColor(TColor c) { return {Channel(c.r), Channel(c.g), Channel(c.b), Channel(c.a)}; }

TVec2 FinitePoint(TVec2 p) { return {Finite(p.x), Finite(p.y)}; }

// Saturates instead of wrapping, so a left edge plus a width past INT32_MAX gives INT32_MAX.
int32_t Clamp32(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// Pushes table[key]; returns whether it is not nil (the value stays).
bool PushKey(lua_State* L, int table, const char* key) {
  // Uses lua_gettable, which is not raw, so a metatable can supply the field. `table` must be an
  // absolute index, because pushing the key shifts negative ones. When this returns true, the
  // caller pops the value.
  lua_pushstring(L, key);
  lua_gettable(L, table);
  if (lua_isnil(L, -1)) {
    lua_pop(L, 1);
    return false;
  }
  return true;
}

// `out` is untouched when the key is nil, so callers load it with the default first; the return
// value says whether it was set.
bool IntKey(lua_State* L, int table, const char* key, int32_t& out) {
  if (!PushKey(L, table, key)) return false;
  out = ToInteger(L, -1);
  lua_pop(L, 1);
  return true;
}

// Strings and numbers keep their full length, embedded zeros included; any other non-nil value
// empties `out` but still counts as present.
bool StringKey(lua_State* L, int table, const char* key, std::string& out) {
  if (!PushKey(L, table, key)) return false;
  int t = lua_type(L, -1);
  out = (t == LUA_TSTRING || t == LUA_TNUMBER) ? std::string(lua_tostring(L, -1), lua_strlen(L, -1)) : std::string();
  lua_pop(L, 1);
  return true;
}

// Only the keys present override the bubble; the mouth point is made finite, and the box is taken
// as read.
void ReadBubble(lua_State* L, int table, TBubbleSpec& bubble) {
  StringKey(L, table, "bubble_file", bubble.file);
  if (PushKey(L, table, "bubble_mouth")) {
    bubble.mouth = FinitePoint(ReadPointTable(L, -1));
    lua_pop(L, 1);
  }
  if (PushKey(L, table, "bubble_box")) {
    bubble.box = ReadRectTable(L, -1);
    lua_pop(L, 1);
  }
}

// A box's side as a text box may lay it out.
float BoxSide(int64_t side) { return static_cast<float>(std::clamp<int64_t>(side, 0, kMaxBoxSide)); }

// The colour's channels are made finite and clamped before conversion, so a script colour cannot
// carry NaN to the device.
uint32_t Argb(const TColor& c) { return FiniteColor(c).ToDevice(); }

// Render targets made for text images; AltTextToImage takes a free one of
// the right size before making another.
std::vector<std::shared_ptr<TTexture>>& TargetPool() {
  // A function-local static, made on first use. A texture whose use_count is 1 is held only by
  // this pool and counts as free.
  static std::vector<std::shared_ptr<TTexture>> pool;
  return pool;
}

}  // namespace

// ---- The say settings ----

TSaySpec TSaySpec::Base() {
  // Each entry gives the picture, the text box in picture pixels and the mouth point. Box 0 is 195
  // x 72 and box 1 is 265 x 88; ChooseBubble tries them in that order.
  TSaySpec s;
  s.bubbles[0] = {"quest/shared/bubble_a_small", {80, 47, 275, 119}, {170, 168}};
  s.bubbles[1] = {"quest/shared/bubble_a", {35, 27, 300, 115}, {170, 180}};
  return s;
}

// The default box is 400 x 160, centred on the actor's x and ending 40 pixels above its point.
TSaySpec TSaySpec::NewActor() {
  TSaySpec s = Base();
  s.box = {-200, -200, 200, -40};
  s.flags = 5;
  s.font = "fonts/arial.mvec";
  s.lineHeight = 20;
  s.color = {1, 1, 1, 1};
  s.bubble = BUBBLE_SHOW;
  return s;
}

// Keys missing from the table keep the values already in `s`; a non-table argument changes
// nothing.
void ReadSaySpec(lua_State* L, int index, TSaySpec& s) {
  if (index < 0) index = lua_gettop(L) + 1 + index;
  if (!lua_istable(L, index)) return;
  // The box: "w" and "h" default to the current size, "x" and "y" move it,
  // then a "box" rectangle replaces it.
  int32_t x = s.box.left, y = s.box.top;
  // The sizes are taken in 64 bits and then saturated, so extreme corners cannot overflow the
  // subtraction.
  int32_t w = Clamp32(int64_t(s.box.right) - s.box.left), h = Clamp32(int64_t(s.box.bottom) - s.box.top);
  bool boxChanged = IntKey(L, index, "x", x);
  boxChanged |= IntKey(L, index, "y", y);
  boxChanged |= IntKey(L, index, "w", w);
  boxChanged |= IntKey(L, index, "h", h);
  // For example, the box {-200, -200, 200, -40} with only "y" = -100 becomes {-200, -100, 200,
  // 60}: its size of 400 x 160 is kept.
  if (boxChanged) s.box = {x, y, Clamp32(int64_t(x) + w), Clamp32(int64_t(y) + h)};
  // Read after x, y, w and h, so a "box" rectangle overrides them.
  if (PushKey(L, index, "box")) {
    s.box = ReadRectTable(L, -1);
    lua_pop(L, 1);
  }
  IntKey(L, index, "flags", s.flags);
  StringKey(L, index, "font", s.font);
  IntKey(L, index, "lineheight", s.lineHeight);
  IntKey(L, index, "linepadding", s.linePadding);
  if (PushKey(L, index, "color")) {
    s.color = FiniteColor(ReadColorTable(L, -1, 0.0f));
    lua_pop(L, 1);
  }
  if (PushKey(L, index, "fixed")) {
    s.fixed = lua_toboolean(L, -1) != 0;
    lua_pop(L, 1);
  }
  // A boolean sets the whole mask to 1 or 0, and a number is taken as the mask itself; any other
  // type clears every bubble bit.
  if (PushKey(L, index, "bubble")) {
    if (lua_type(L, -1) == LUA_TBOOLEAN) {
      s.bubble = lua_toboolean(L, -1) ? 1 : 0;
    } else if (lua_type(L, -1) == LUA_TNUMBER) {
      s.bubble = static_cast<uint32_t>(ToInteger(L, -1));
    } else {
      DebugTrace("bubble field was neither boolean or number\n");
      s.bubble = 0;
    }
    lua_pop(L, 1);
  }
  // Reads the keys "bubble_0" and "bubble_1". A value that is not a table is ignored; ReadBubble
  // gets the table's absolute index.
  for (int i = 0; i < 2; ++i) {
    char key[16];
    std::snprintf(key, sizeof key, "bubble_%d", i);
    if (!PushKey(L, index, key)) continue;
    if (lua_istable(L, -1)) ReadBubble(L, lua_gettop(L), s.bubbles[i]);
    lua_pop(L, 1);
  }
  if (PushKey(L, index, "mouth_in_actor")) {
    s.mouthInActor = FinitePoint(ReadPointTable(L, -1));
    lua_pop(L, 1);
  }
  if (PushKey(L, index, "outline_color")) {
    s.outlineColor = FiniteColor(ReadColorTable(L, -1, 0.0f));
    lua_pop(L, 1);
  }
  // Each pixel of outline grows every glyph's image; a few dozen is plenty.
  if (IntKey(L, index, "outline_size", s.outlineSize)) s.outlineSize = std::clamp(s.outlineSize, 0, kMaxOutline);
  // These values are not checked here; a value matching no case in SayTextFlags or PlaceSayBox
  // leaves their defaults in force.
  IntKey(L, index, "clamp", s.clamp);
  IntKey(L, index, "anchor", s.anchor);
  IntKey(L, index, "halign", s.halign);
  if (PushKey(L, index, "angle")) {
    // The angle goes through Finite as well, so NaN gives 0 and it is clamped to ±kMaxCoord.
    s.angle = Finite(lua_tonumber(L, -1));
    lua_pop(L, 1);
  }
}

// Channels are truncated to bytes, so 0.5 gives 7f and 1.0 gives ff. The size has already been
// clamped to 0..64 by ReadSaySpec.
std::string OutlinePrefix(const TColor& color, int size) {
  TColor c = FiniteColor(color);
  auto byte = [](float v) { return static_cast<unsigned>(v * 255.0f); };
  char buf[96];
  std::snprintf(buf, sizeof buf, "<outline color=\"%02x%02x%02x\" size='%d'\\>", byte(c.r), byte(c.g), byte(c.b),
                size);
  return buf;
}

// Starts from spec.flags. A top anchor clears both vertical bits, while center and bottom only add
// their own bit; halign treats the horizontal bits the same way.
int SayTextFlags(const TSaySpec& spec) {
  int f = spec.flags;
  if (spec.anchor == kAnchorTop) f &= ~(kVAlignCenter | kVAlignBottom);
  if (spec.anchor == kAnchorCenter) f |= kVAlignCenter;
  if (spec.anchor == kAnchorBottom) f |= kVAlignBottom;
  if (spec.halign == kSayLeft) f &= ~(kHAlignCenter | kHAlignRight);
  if (spec.halign == kSayCenter) f |= kHAlignCenter;
  if (spec.halign == kSayRight) f |= kHAlignRight;
  return f;
}

// A fixed box is used as it stands. Otherwise it is relative to the actor's screen point: x is
// scaled about the box's centre and y at its top edge, and the size is not scaled. Example: box
// {-200, -200, 200, -40}, bgScale 0.5, top anchor, actor at (400, 300): centreX 0 gives left -200,
// refY is -100, and the box lands at (200, 200).
TRect PlaceSayBox(const TSaySpec& spec, TVec2 actorScreen, float bgScale, const TRect& screen) {
  double w = double(spec.box.right) - spec.box.left, h = double(spec.box.bottom) - spec.box.top;
  double left, top;
  if (spec.fixed) {
    left = spec.box.left;
    top = spec.box.top;
  } else {
    double s = std::isfinite(bgScale) ? bgScale : 1.0;
    double centreX = s * (spec.box.left + w / 2), refY = s * spec.box.top;
    left = centreX - w / 2;
    // A top anchor starts the box at refY, a bottom anchor ends it there, and any other anchor
    // centres it on refY.
    top = spec.anchor == kAnchorTop ? refY : spec.anchor == kAnchorBottom ? refY - h : refY - h / 2;
    left += Finite(actorScreen.x);
    top += Finite(actorScreen.y);
  }
  // On each axis only one edge is pushed back, the left or top one first, and the box is shifted
  // by just enough to fit.
  if (spec.clamp == kClampScreen) {
    if (left < screen.left)
      left = screen.left;
    else if (left + w > screen.right)
      left = screen.right - w;
    if (top < screen.top)
      top = screen.top;
    else if (top + h > screen.bottom)
      top = screen.bottom - h;
  }
  // Floors the value and bounds it to ±1e7 before the cast, so far-off boxes stay within int32.
  auto to32 = [](double v) { return static_cast<int32_t>(std::clamp(std::floor(v), -1.0e7, 1.0e7)); };
  TRect r;
  r.left = to32(left);
  r.top = to32(top);
  r.right = to32(left + w);
  r.bottom = to32(top + h);
  return r;
}

// An index other than 1 selects bubble 0. The auto flip applies only when the actor faces SW, W or
// NW; the force flip is XORed with it, so facing W with both bits set gives no flip.
TBubblePlacement PlaceBubble(const TSaySpec& spec, int bubbleIndex, TVec2 actorScreen, TVec2 scale, int facing) {
  const TBubbleSpec& b = spec.bubbles[bubbleIndex == 1 ? 1 : 0];
  TBubblePlacement p;
  bool facingLeft = facing == kDirSW || facing == kDirW || facing == kDirNW;
  p.hflip = ((spec.bubble & BUBBLE_AUTOFLIP) && facingLeft) != ((spec.bubble & BUBBLE_FORCEFLIP) != 0);
  // The mouth is the actor's screen point plus mouthInActor at the actor's drawn scale; a
  // non-finite scale counts as 1.
  p.mouth = {Finite(actorScreen.x + spec.mouthInActor.x * Finite(scale.x, 1)),
             Finite(actorScreen.y + spec.mouthInActor.y * Finite(scale.y, 1))};
  // The offset from the picture's mouth to its text box corner. For bubble 0 it is (-90, -121);
  // with the mouth at (400, 300) the text box starts at (310, 179).
  TVec2 o{float(b.box.left) - b.mouth.x, float(b.box.top) - b.mouth.y};
  // Auto vflip hangs the bubble below when the text box's top would fall above screen y 6.
  p.vflip = (spec.bubble & BUBBLE_FORCEVFLIP) || ((spec.bubble & BUBBLE_AUTOVFLIP) && o.y + p.mouth.y < 6);
  // Mirrors the offset about the mouth and takes off the box side, so the offset still points at
  // the box's left or top corner. In the bubble 0 example, x becomes 90 - 195 = -105, so the text
  // starts at 295.
  if (p.hflip) o.x = -o.x - BoxSide(int64_t(b.box.right) - b.box.left);
  if (p.vflip) o.y = -o.y - BoxSide(int64_t(b.box.bottom) - b.box.top);
  p.text = {Finite(p.mouth.x + o.x), Finite(p.mouth.y + o.y)};
  return p;
}

// ---- The actor's speech ----

void tGirl::SetSaySpec(TSaySpecArg arg) {
  // Fields missing from the table return to Base, not to the NewActor values.
  saySpec = TSaySpec::Base();
  ReadSaySpec(arg.L, arg.index, saySpec);
}

void tGirl::ModifySaySpec(TSaySpecArg arg) { ReadSaySpec(arg.L, arg.index, saySpec); }

// Sprites are detached before they are released, so their parents stop drawing them.
void tGirl::RemoveSpeechSprites() {
  if (speech.text) speech.text->RemoveFromParent();
  if (speech.bubble) speech.bubble->RemoveFromParent();
  speech.text.reset();
  speech.bubble.reset();
  speech.shownText.clear();
  if (speech.renderedText) {
    speech.renderedText->RemoveFromParent();
    // A still image showing the rendered line goes with the line, so no stale text stays on the
    // actor.
    if (stillImage == speech.renderedText) stillImage.reset();
    speech.renderedText.reset();
  }
  speech.renderedTexture.reset();
  speech.hasTextImage = false;
}

// An empty key ends the current speech instead of showing an empty line.
void tGirl::Say(std::string key, int32_t duration) {
  if (key.empty()) {
    EndSpeech();
    return;
  }
  std::string line = key;
  // The scene's strings (the shared and the scene's own on top of the
  // game's); without a loaded scene the game's.
  const TStringTable* table = scene ? scene->Strings() : nullptr;
  TPlatform* platform = TPlatform::Get();
  if (!table && platform) table = platform->GetStringTable();
  // Without any string table the key itself is shown and voiced as the line.
  if (table) line = LookupLocalizedText(*table, key);
  if (!(flags & AFLAG_NO_VOX)) GetAdventureChannels().PlayVox(key, line);
  SayRaw(line, duration);
}

// An emotion survives only when lastingEmotion is set. A speechEnd of 0 means no timed end is
// pending.
void tGirl::EndSpeech() {
  if (!emotion.empty() && !lastingEmotion) emotion.clear();
  RemoveSpeechSprites();
  speechEnd = 0;
  flags &= ~AFLAG_TALKING;
  ChooseAnimation();
}

// A line height of 0 or less becomes 20, and larger ones are capped at 400. The given width and
// height are the box the text is laid out in.
std::shared_ptr<TTextSprite> tGirl::MakeSpeechText(float width, float height, const std::string& text) const {
  auto sprite = std::make_shared<TTextSprite>(width, height, kSpeechLayer);
  int size = saySpec.lineHeight > 0 ? std::min(saySpec.lineHeight, 400) : 20;
  sprite->SetFont(saySpec.font, size, Argb(saySpec.color));
  sprite->SetAlignment(SayTextFlags(saySpec));
  sprite->SetText(text);
  return sprite;
}

// Lays the whole text out in each bubble's box and returns the first bubble with a picture whose
// box holds it. For text 250 wide, box 0 (195) fails and box 1 (265) fits. When none fits, the
// result is 0.
int tGirl::ChooseBubble(const std::string& text) const {
  for (int i = 0; i < 2; ++i) {
    const TBubbleSpec& b = saySpec.bubbles[i];
    if (b.file.empty()) continue;
    float bw = BoxSide(int64_t(b.box.right) - b.box.left), bh = BoxSide(int64_t(b.box.bottom) - b.box.top);
    auto probe = MakeSpeechText(bw, bh, text);
    float w = 0, h = 0;
    probe->TextBox().GetTextExtent(w, h);
    if (bw >= w && bh >= h) return i;
  }
  return 0;
}

// Without a scene there is no parent, and the speech sprites stay unattached.
TSprite* tGirl::SpeechParent() const {
  if (!scene) return nullptr;
  if (flags & AFLAG_TEXT_ON_ACTOR) return layer;
  return scene->ScreenLayer();
}

void tGirl::SayRawEx(std::string text, int32_t duration, bool background) {
  speech.background = background;
  RemoveSpeechSprites();
  // Any line closes the choices shown before it.
  if (scene) scene->CloseChoiceWindow();
  // Empty text only stops the mouth; speechEnd is still set below.
  if (text.empty()) {
    flags &= ~AFLAG_TALKING;
  } else if (scene && scene->ConversationActor() == this) {
    // The conversation actor's lines are the choices: they go to the
    // scene's choice window, nothing shows at the actor.
    if (saySpec.outlineSize > 0) text = OutlinePrefix(saySpec.outlineColor, saySpec.outlineSize) + text;
    scene->ShowChoices(text);
    speech.shownText = text;
    // A background line, or one of the two listed pause texts, leaves the mouth still.
    if (!background && text != "..." && text != "\xE2\x80\xA6")
      flags |= AFLAG_TALKING;
    else
      flags &= ~AFLAG_TALKING;
  } else {
    if (saySpec.outlineSize > 0) text = OutlinePrefix(saySpec.outlineColor, saySpec.outlineSize) + text;
    float w, h;
    // With bubbles on, the chosen bubble's box sets the text's layout width and height; otherwise
    // the say box does.
    if (saySpec.bubble & BUBBLE_SHOW) {
      speech.bubbleIndex = ChooseBubble(text);
      const TBubbleSpec& b = saySpec.bubbles[speech.bubbleIndex];
      w = BoxSide(int64_t(b.box.right) - b.box.left);
      h = BoxSide(int64_t(b.box.bottom) - b.box.top);
      speech.bubble = std::make_shared<TSprite>(kSpeechLayer);
      // A picture that does not load leaves the bubble empty: the text
      // still shows where the bubble would put it.
      if (!b.file.empty()) {
        std::string file = scene ? scene->ResolvePath(b.file) : b.file;
        if (std::shared_ptr<TTexture> picture = BestTextureRef(file))
          speech.bubble->SetDrawable(picture);
        else
          DebugTrace("tGirl[%s]: bubble picture %s did not load\n", name, file);
      }
      // Starts far off-screen; PlaceSpeech below gives the bubble its real place.
      speech.bubble->SetPosition(-1000, -1000);
    } else {
      w = BoxSide(int64_t(saySpec.box.right) - saySpec.box.left);
      h = BoxSide(int64_t(saySpec.box.bottom) - saySpec.box.top);
    }
    speech.text = MakeSpeechText(w, h, text);
    speech.shownText = text;
    if (TSprite* parent = SpeechParent()) {
      // Text on the actor takes the actor's depth so it sorts among the actor's sprites; other
      // text goes to kSpeechLayer, above them.
      int depth = (flags & AFLAG_TEXT_ON_ACTOR) ? depthValue : kSpeechLayer;
      if (speech.bubble) {
        speech.bubble->SetLayer(depth);
        parent->AddChild(speech.bubble);
      }
      speech.text->SetLayer(depth);
      parent->AddChild(speech.text);
      // Sorting after adding the sprites makes their layers take effect at once.
      parent->SortChildren();
    }
    PlaceSpeech();
    if (GetSettingFlag("verbosedebug"))
      DebugTrace("tGirl[%s] says \"%s\" in %s%s%s\n", name, text,
                 speech.bubble ? (speech.bubbleIndex ? "bubble 1" : "bubble 0") : "no bubble",
                 speech.hflip ? ", mirrored" : "", speech.vflip ? ", hanging below" : "");
    // A line that does not talk also stops the mouth of the line before.
    if (!background && text != "..." && text != "\xE2\x80\xA6")
      flags |= AFLAG_TALKING;
    else
      flags &= ~AFLAG_TALKING;
  }
  ChooseAnimation();
  // A duration below 1 gives no end frame. Otherwise the line ends at a frame count, so frame 500
  // with duration 90 ends at 590.
  speechEnd = duration >= 1 ? frameCounter + static_cast<uint32_t>(duration) : 0;
}

// The line stays on screen; only the talking flag, and with it the animation choice, changes.
void tGirl::StopMouth() {
  flags &= ~AFLAG_TALKING;
  ChooseAnimation();
}

// Without a scene the screen is taken as 800 x 600. textBox keeps the text's screen rectangle for
// DrawSpeechDebug.
void tGirl::PlaceSpeech() {
  if (!speech.text) return;
  TVec2 actorScreen = GetScreenPosition();
  TRect screen{0, 0, 800, 600};
  if (scene) screen = scene->ScreenRect();
  float w = speech.text->Width(), h = speech.text->Height();
  // A bubble sprite left over after the bubble bit was cleared falls back to box placement.
  if (speech.bubble && (saySpec.bubble & BUBBLE_SHOW)) {
    float s = SceneScaleAtY();
    TBubblePlacement p = PlaceBubble(saySpec, speech.bubbleIndex, actorScreen, {scale.x * s, scale.y * s}, facing);
    speech.mouth = p.mouth;
    speech.textPos = p.text;
    speech.hflip = p.hflip;
    speech.vflip = p.vflip;
  } else {
    TRect box = PlaceSayBox(saySpec, actorScreen, GetBGScale(), screen);
    speech.textPos = {float(box.left), float(box.top)};
    speech.mouth = actorScreen;
    speech.hflip = speech.vflip = false;
  }
  // Flooring rounds down, so -0.5 becomes -1.
  speech.textBox = {static_cast<int32_t>(std::floor(speech.textPos.x)), static_cast<int32_t>(std::floor(speech.textPos.y)),
                    static_cast<int32_t>(std::floor(speech.textPos.x + w)),
                    static_cast<int32_t>(std::floor(speech.textPos.y + h))};
  // Sprites in the world layer are placed in world coordinates.
  TVec2 shift{0, 0};
  // Positions are computed in screen coordinates; a parent in the world layer needs the camera
  // added back.
  if (scene && SpeechParent() == scene->WorldLayer()) shift = scene->Camera();
  if (speech.bubble) {
    const TBubbleSpec& b = saySpec.bubbles[speech.bubbleIndex];
    TDrawParams& bp = speech.bubble->Params();
    // Mirroring about the mouth point: the picture's mouth sits on the
    // sprite's position, and a negative scale turns the picture round it.
    bp.matrix = TMatrix3::Scale(speech.hflip ? -1.0f : 1.0f, speech.vflip ? -1.0f : 1.0f);
    bp.matrix.m[2][0] = speech.mouth.x + shift.x;
    bp.matrix.m[2][1] = speech.mouth.y + shift.y;
    // The picture's mouth point is the sprite's pivot, which the flips turn about.
    speech.bubble->SetCenter(b.mouth.x, b.mouth.y);
  }
  // Text on the actor keeps to the actor's depth as it changes.
  if ((flags & AFLAG_TEXT_ON_ACTOR) && speech.text->GetLayer() != depthValue) {
    if (speech.bubble) speech.bubble->SetLayer(depthValue);
    speech.text->SetLayer(depthValue);
  }
  // TextOrigin is added so the text box's corner lands on textPos.
  TVec2 origin = speech.text->TextOrigin();
  speech.text->SetRotation(saySpec.angle);
  speech.text->SetPosition(speech.textPos.x + origin.x + shift.x, speech.textPos.y + origin.y + shift.y);
}

// Without a bubble it fills the text box; with one it outlines the box and draws a line from the
// actor's screen point to the mouth.
void tGirl::DrawSpeechDebug(TVec2 origin) {
  if (!speech.text) return;
  TRenderer& r = TRenderer::Get();
  float x0 = origin.x + float(speech.textBox.left), y0 = origin.y + float(speech.textBox.top);
  float x1 = origin.x + float(speech.textBox.right), y1 = origin.y + float(speech.textBox.bottom);
  if (!speech.bubble) {
    // A translucent magenta box over the text area.
    TVertex q[6];
    // Two triangles cover the box.
    TVec2 corners[6] = {{x0, y0}, {x1, y0}, {x1, y1}, {x0, y0}, {x1, y1}, {x0, y1}};
    for (int i = 0; i < 6; ++i) {
      q[i].x = corners[i].x;
      q[i].y = corners[i].y;
      // The alpha byte 0x5A, out of 255, keeps the text readable below.
      q[i].diffuse = 0x5AFF00FFu;
    }
    r.SetTexture(nullptr);
    TVertexSet quad;
    quad.kind = 1;
    quad.vertices = q;
    quad.count = 6;
    r.DrawVertices(kPrimTriangleList, quad);
    return;
  }
  TVec2 actor = GetScreenPosition();
  const uint32_t magenta = 0xFFFF00FFu;
  TVertex v[10];
  // The first eight points make the four edges as line pairs; the last pair runs from the actor to
  // the mouth.
  TVec2 points[10] = {{x0, y0}, {x1, y0}, {x1, y0}, {x1, y1}, {x1, y1}, {x0, y1}, {x0, y1}, {x0, y0},
                      {origin.x + actor.x, origin.y + actor.y}, {origin.x + speech.mouth.x, origin.y + speech.mouth.y}};
  for (int i = 0; i < 10; ++i) {
    v[i].x = points[i].x;
    v[i].y = points[i].y;
    v[i].diffuse = magenta;
  }
  r.SetTexture(nullptr);
  TVertexSet set;
  set.kind = 1;
  set.vertices = v;
  set.count = 10;
  r.DrawVertices(kPrimLineList, set);
}

// The image size is the text extent rounded up plus the padding: 300.2 x 41 with padding 10 x 6
// gives 311 x 47. Each side must lie in 1..1024, and nothing is rendered while a frame is being
// drawn.
bool tGirl::RenderTextImage(int padW, int padH, bool reuseTarget) {
  if (!speech.text || speech.shownText.empty()) {
    DebugTrace("tGirl[%s]::TextToImage: there is no text to render\n", name);
    return false;
  }
  if (padW < 0 || padH < 0) {
    DebugTrace("tGirl[%s]::TextToImage(%d, %d): the padding cannot be negative\n", name, padW, padH);
    return false;
  }
  float tw = 0, th = 0;
  speech.text->TextBox().GetTextExtent(tw, th);
  int64_t w = static_cast<int64_t>(std::ceil(tw)) + padW, h = static_cast<int64_t>(std::ceil(th)) + padH;
  if (w < 1 || h < 1 || w > kMaxTextImage || h > kMaxTextImage) {
    DebugTrace("tGirl[%s]::TextToImage: an image of %d x %d is not possible (1 to %d on a side)\n", name, int(w), int(h),
               kMaxTextImage);
    return false;
  }
  TRenderer& r = TRenderer::Get();
  if (r.InDraw()) {
    DebugTrace("tGirl[%s]::TextToImage: cannot render while a frame is drawn\n", name);
    return false;
  }
  std::shared_ptr<TTexture> target;
  if (reuseTarget) {
    // A pooled target is reused only when nothing but the pool holds it and its size matches
    // exactly.
    for (const auto& t : TargetPool())
      if (t.use_count() == 1 && int64_t(t->GetWidth()) == w && int64_t(t->GetHeight()) == h) {
        DebugTrace("Matched existing target texture of %d x %d\n", int(w), int(h));
        target = t;
        break;
      }
  }
  if (!target) target = TTexture::CreateBlank(static_cast<unsigned>(w), static_cast<unsigned>(h), true);
  if (!target || !r.BeginRenderTarget(target, 4)) {
    DebugTrace("tGirl[%s]::TextToImage: no render target of %d x %d\n", name, int(w), int(h));
    return false;
  }
  if (r.Begin2d()) {
    // A box exactly as wide as the laid-out text wraps the same lines; the
    // padding is shared out on both sides.
    TTextBox box;
    int size = saySpec.lineHeight > 0 ? std::min(saySpec.lineHeight, 400) : 20;
    box.SetFont(saySpec.font, size, Argb(saySpec.color));
    // Only the horizontal alignment bits are kept, since the box is exactly the text's height.
    box.SetAlignment(SayTextFlags(saySpec) & (kHAlignCenter | kHAlignRight));
    box.SetSize(std::ceil(tw) + 1, std::ceil(th));
    box.SetText(speech.shownText);
    TTextDrawParams at;
    // Integer halves: a padding of 7 puts 3 before the text and leaves 4 after it.
    at.x = float(padW / 2);
    at.y = float(padH / 2);
    TRendererTextTarget out(r);
    box.Draw(out, at);
    out.Flush();
    r.End2d();
  }
  r.EndRenderTarget();
  // Only the reuse path adds its target to the pool, which then keeps it for later calls.
  if (reuseTarget && std::find(TargetPool().begin(), TargetPool().end(), target) == TargetPool().end())
    TargetPool().push_back(target);

  // The padding is stored for AltTextToImage and ReloadTextures.
  textImageSize[0] = padW;
  textImageSize[1] = padH;
  speech.hasTextImage = true;
  speech.renderedTexture = target;
  if (speech.renderedText) {
    speech.renderedText->RemoveFromParent();
    if (stillImage == speech.renderedText) stillImage.reset();
  }
  // The new image becomes the actor's still image, replacing one detached just before;
  // AttachSprites then hangs it.
  speech.renderedText = MakeStillImage(target);
  if (stillImage) stillImage->RemoveFromParent();
  stillImage = speech.renderedText;
  AttachSprites();
  return true;
}

// Always makes a fresh target, which stays out of the pool.
void tGirl::TextToImage(int32_t padW, int32_t padH) { RenderTextImage(padW, padH, false); }

void tGirl::AltTextToImage() { RenderTextImage(textImageSize[0], textImageSize[1], true); }

// Re-renders only when a text image exists, with the stored padding and a fresh target.
void tGirl::ReloadTextures() {
  DebugTrace("tGirl[%s]::ReloadTextures() m_bTextImage %d m_sprRenderedText %d m_sprText %d\n", name,
             int(speech.hasTextImage), int(speech.renderedText != nullptr), int(speech.text != nullptr));
  if (speech.hasTextImage) RenderTextImage(textImageSize[0], textImageSize[1], false);
}

// Covers the actors of both the main and the sub scene, whichever exist.
void ReloadSpeechTextImages() {
  for (tScene* scene : {tScene::Main(), tScene::Sub()})
    if (scene)
      for (const auto& actor : scene->Actors()) actor->ReloadTextures();
}

// Each script method name maps to the tGirl method of the same name.
void RegisterSpeechMethods(lua_State* L) {
  RegisterObjectMethod(L, "SetSaySpec", &tGirl::SetSaySpec);
  RegisterObjectMethod(L, "ModifySaySpec", &tGirl::ModifySaySpec);
  RegisterObjectMethod(L, "Say", &tGirl::Say);
  RegisterObjectMethod(L, "SayRaw", &tGirl::SayRaw);
  RegisterObjectMethod(L, "SayRawBG", &tGirl::SayRawBG);
  RegisterObjectMethod(L, "SayRawEx", &tGirl::SayRawEx);
  RegisterObjectMethod(L, "StopMouth", &tGirl::StopMouth);
  RegisterObjectMethod(L, "TextToImage", &tGirl::TextToImage);
  RegisterObjectMethod(L, "AltTextToImage", &tGirl::AltTextToImage);
}
