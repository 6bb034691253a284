#pragma once
// Speech of actors: the say settings that decide how a line looks and
// where it goes, the speech state an actor keeps while a line shows, and the
// geometry of text and bubble placement (kept free of sprites so it can be
// checked on its own).
//
// A line is a text sprite of a fixed box, usually inside one of two bubble
// pictures whose mouth points at the actor. The text and bubble live in the
// scene's screen layer (or, with AFLAG_TEXT_ON_ACTOR, in the actor's own
// layer at its depth) and are placed again before every draw.
#include <cstdint>
#include <memory>
#include <string>

#include "game/adventure/dispatch.h"
#include "gfx/geometry.h"

struct lua_State;
class TSprite;
class TTextSprite;
class TTexture;

enum BubbleBits : uint32_t {
  BUBBLE_NONE = 0,
  BUBBLE_SHOW = 1,
  BUBBLE_AUTOFLIP = 2,
  BUBBLE_FORCEFLIP = 4,
  BUBBLE_FORCEVFLIP = 8,
  BUBBLE_AUTOVFLIP = 16,
};
enum SayClamp : int { kClampNone = 0, kClampScreen = 1 };
enum SayAnchor : int { kAnchorTop = 0, kAnchorCenter = 1, kAnchorBottom = 2 };
enum SayHAlign : int { kSayLeft = 0, kSayCenter = 1, kSayRight = 2 };

// One bubble picture: its file, the text box inside the picture and the
// point of the picture that touches the speaker.
struct TBubbleSpec {
  std::string file;
  TRect box;
  TVec2 mouth;
};

struct TSaySpec {
  TRect box;  // relative to the actor's screen position unless `fixed`
  int flags = 0;
  std::string font;
  int lineHeight = 0;
  int linePadding = 0;
  TColor color{0, 0, 0, 0};
  bool fixed = false;
  uint32_t bubble = 0;
  TBubbleSpec bubbles[2];
  TVec2 mouthInActor{0, -120};
  TColor outlineColor{0, 0, 0, 0};
  int outlineSize = 0;
  int clamp = kClampNone;
  int anchor = kAnchorCenter;
  int halign = kSayCenter;
  float angle = 0;

  // What SetSaySpec starts from.
  static TSaySpec Base();
  // What a new actor starts with.
  static TSaySpec NewActor();
};

// Reads the table at `index` of `L` over `spec`: only the keys present
// change anything. Any script value is taken: numbers are made finite and
// kept in range, so nothing a script writes reaches the renderer as NaN.
void ReadSaySpec(lua_State* L, int index, TSaySpec& spec);

// The markup put in front of a line when the outline size is above 0.
std::string OutlinePrefix(const TColor& color, int size);

// The text flags of a line: the settings' flags with the anchor's and the
// horizontal alignment's bits.
int SayTextFlags(const TSaySpec& spec);

// Where the say box goes on screen (no bubble): `actorScreen` is the
// actor's screen position, `bgScale` its background scale, `screen` the
// scene's screen rectangle (for CLAMP_SCREEN). Returns the box's left/top
// and size.
TRect PlaceSayBox(const TSaySpec& spec, TVec2 actorScreen, float bgScale, const TRect& screen);

// Placement of a bubble: the mouth point on screen, whether the picture is
// mirrored each way, and the text box's top-left on screen.
struct TBubblePlacement {
  TVec2 mouth;
  bool hflip = false, vflip = false;
  TVec2 text;
};
// `facing` is the actor's current DIR, `scale` its scale (both axes).
TBubblePlacement PlaceBubble(const TSaySpec& spec, int bubbleIndex, TVec2 actorScreen, TVec2 scale, int facing);

// The say-settings parameter kind of script methods: the table at
// `index` of `L`, read by the method over the values it starts from.
struct TSaySpecArg {
  lua_State* L = nullptr;
  int index = 0;
};
namespace zvdispatch {
template <>
struct Param<TSaySpecArg> {
  static TSaySpecArg Get(lua_State* L, int i) { return {L, i}; }
};
}  // namespace zvdispatch

// What an actor keeps while it speaks.
struct TActorSpeech {
  std::shared_ptr<TTextSprite> text;
  std::shared_ptr<TSprite> bubble;
  // The rendered text image (TextToImage) and whether one was made.
  std::shared_ptr<TSprite> renderedText;
  std::shared_ptr<TTexture> renderedTexture;
  bool hasTextImage = false;
  bool background = false;
  int bubbleIndex = 0;
  TVec2 mouth;     // screen
  TVec2 textPos;   // screen, the text box's top-left
  TRect textBox;   // screen, where the text box was placed last
  bool hflip = false, vflip = false;
  std::string shownText;  // the text as handed to the text sprite
};

// Re-renders the text images of every actor of the live scenes after the
// display device lost its surfaces; the device-loss reload calls it once the
// device is back (the scenes' own ReloadTextures does the same per scene).
void ReloadSpeechTextImages();

// Registers the speech methods of tGirl.
void RegisterSpeechMethods(lua_State* L);
