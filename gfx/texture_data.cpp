/*
 * Loads image files into device surfaces and manages those surfaces. TTextureData::Load reads
 * options from a "?" query, tries missing extensions and mask files by calling itself, decodes
 * image and mask, merges the mask into the alpha byte, checks the size, then calls Create and
 * Upload. TDxTextureData owns the platform surface: Create picks its format and padded size, Lock
 * and Unlock edit pixels in place or through a shadow copy, Copy moves pixels to another texture
 * or the back buffer, and Restore rebuilds the surface from the remembered file names or as a
 * cleared blank. Creating or releasing a surface republishes texture memory use as settings.
 */
#include "gfx/texture_data.h"

#include <algorithm>
#include <cctype>
#include <cstring>

#include "app/log.h"
#include "app/settings.h"
#include "gfx/display.h"
#include "gfx/image_codec.h"
#include "platform/draw_device.h"
#include "platform/raster_surface.h"
#include "res/file.h"
#include "res/file_system.h"

namespace {

bool Contains(const std::string& s, const char* part) { return s.find(part) != std::string::npos; }

// File types are told by their extensions in any case ("Hero.PNG").
std::string Lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return s;
}

enum class ImageType { kNone, kPng, kJpeg, kJp2 };

// The extension is found anywhere in the name and checked in this order, so "a.png.jpg" counts as
// PNG.
ImageType TypeOf(const std::string& name) {
  std::string l = Lower(name);
  if (Contains(l, ".png")) return ImageType::kPng;
  if (Contains(l, ".jpg")) return ImageType::kJpeg;
  if (Contains(l, ".jp2")) return ImageType::kJp2;
  return ImageType::kNone;
}

const char* TypeName(ImageType type) {
  switch (type) {
    case ImageType::kPng: return "PNG";
    case ImageType::kJpeg: return "JPEG";
    case ImageType::kJp2: return "JPEG-2000";
    default: return "image";
  }
}

// Decodes an existing file; a file that cannot be read or decoded is
// logged with the reason, since probing callers stay silent.
bool DecodeFile(const std::string& name, ImageType type, TDecodedImage& out, const char* role) {
  std::string bytes;
  if (!ReadWholeFile(name, bytes)) {
    Log("Cannot load %s %s: the file cannot be read", role, name.c_str());
    return false;
  }
  bool ok = type == ImageType::kPng ? DecodePng(bytes, out)
            : type == ImageType::kJpeg ? DecodeJpeg(bytes, out)
            : type == ImageType::kJp2 ? DecodeJp2(bytes, out)
                                       : false;
  if (!ok) Log("Cannot load %s %s: not a valid %s file", role, name.c_str(), TypeName(type));
  return ok;
}

// Doubles from `minimum` until at least v, stopping at 2^30: NextPow2(100, 2) = 128, NextPow2(1,
// 2) = 2.
unsigned NextPow2(unsigned v, unsigned minimum) {
  unsigned p = minimum;
  while (p < v && p < (1u << 30)) p <<= 1;
  return p;
}

void DxError(platform::DeviceStatus st, int line) {
  Log("DX Error: %s (0x%x), File %s, Line %d", "", platform::DeviceStatusCode(st), __FILE__, line);
}

}  // namespace

void PublishTextureMemory() {
  // Current and peak bytes of all surfaces, stored as text settings.
  SetSetting("texture_ram_allocated", std::to_string(platform::SurfaceBytesInUse()));
  SetSetting("max_texture_ram_allocated", std::to_string(platform::SurfaceBytesPeak()));
}

bool TTextureData::Load(const std::string& requested, const std::string& maskName) {
  // Option query.
  std::string base = requested, query;
  // The query keeps its '?': "hero.png?alpha" splits into "hero.png" and "?alpha". Options are
  // found as substrings anywhere in it.
  size_t q = requested.find('?');
  if (q != std::string::npos) {
    base = requested.substr(0, q);
    query = requested.substr(q);
    // A slow texture is also simple.
    if (Contains(query, "slow")) options |= kTextureSlow | kTextureSimple;
    if (Contains(query, "simple")) options |= kTextureSimple;
    if (Contains(query, "alpha")) {
      options |= kTextureAlpha;
      options &= uint8_t(~kTextureAutoAlpha);
    }
    if (Contains(query, "mipmap")) options |= kTextureMipmap;
  }
  std::string mask = maskName;
  bool hasMask = !mask.empty();

  // A missing file with a known extension fails; one without tries ".png", ".jpg" and ".jp2" in
  // turn with the query put back, so "hero?alpha" tries "hero.png?alpha", and the inner call reads
  // the query again.
  if (!Exists(base)) {
    if (TypeOf(base) != ImageType::kNone) return false;
    for (const char* ext : {".png", ".jpg", ".jp2"})
      if (Load(base + ext + query, mask)) return true;
    return false;
  }
  // A missing mask that already names a JPEG or PNG fails; otherwise its ".jpg" and then ".png"
  // forms are tried with the same base and query.
  if (hasMask && !Exists(mask)) {
    std::string m = Lower(mask);
    if (Contains(m, ".jpg") || Contains(m, ".png")) return false;
    // The first mask file that merges wins.
    if (Load(base + query, mask + ".jpg")) return true;
    return Load(base + query, mask + ".png");
  }

  TDecodedImage image;
  ImageType type = TypeOf(base);
  if (type == ImageType::kNone) {
    Log("Cannot load image %s: not a PNG, JPEG or JPEG-2000 file name", base.c_str());
    return false;
  }
  if (!DecodeFile(base, type, image, "image")) return false;
  bool isJpeg = type == ImageType::kJpeg;
  // A JPEG gets its transparency from a ".mask.png" beside it.
  if (isJpeg && !hasMask && GetSettingFlag("automergemask")) {
    // The ".jpg" found in the lower-cased name marks where to cut, so "Pic.JPG" looks for
    // "Pic.mask.png".
    std::string candidate = base.substr(0, Lower(base).rfind(".jpg")) + ".mask.png";
    if (Exists(candidate)) {
      mask = candidate;
      hasMask = true;
      options |= kTextureAlpha;
      options &= uint8_t(~kTextureAutoAlpha);
    }
  }
  // Automatic alpha follows the decoded image, except for JPEG, whose alpha comes only from a mask
  // or the options.
  if (!isJpeg && (options & kTextureAutoAlpha)) {
    if (image.hasAlpha)
      options |= kTextureAlpha;
    else
      options &= uint8_t(~kTextureAlpha);
  }
  if (hasMask) {
    TDecodedImage m;
    ImageType maskType = TypeOf(mask);
    if (maskType != ImageType::kPng && maskType != ImageType::kJpeg) {
      Log("Cannot load mask %s: not a PNG or JPEG file name", mask.c_str());
      return false;
    }
    if (!DecodeFile(mask, maskType, m, "mask")) return false;
    // Bits 16–23 of each mask pixel become the image pixel's alpha; a mask whose side differs from
    // the image's is left out.
    if (m.side == image.side) {
      for (size_t i = 0; i < image.canvas.size(); ++i)
        image.canvas[i] = (image.canvas[i] & 0x00FFFFFFu) | ((m.canvas[i] >> 16) & 0xFF) << 24;
    }
  }

  // Size check.
  bool square = true;
  // Without a display, square textures are assumed.
  if (TDisplay* d = TDisplay::Get()) square = d->RequiresSquareTextures();
  unsigned textureHeight = image.side;
  // For simple textures or displays without the square rule, the height is the image height
  // rounded up to a power of two; otherwise it is the square side.
  if ((options & kTextureSimple) || !square) textureHeight = NextPow2(image.height, 1);
  // The side limit applies only without the slow option; the log names the option that lifts it.
  if (!(options & kTextureSlow) && (image.side > kMaxTextureSide || textureHeight > kMaxTextureSide)) {
    Log("Cannot load image %s: %ux%u pixels is over %u on a side (add \"?slow\" for a plain surface)", base.c_str(),
        image.width, image.height, kMaxTextureSide);
    return false;
  }

  // The requested name, query included, is kept so that Restore can load the same variant again.
  fileName = requested;
  maskFileName = hasMask ? mask : std::string();
  if (!Create(image.side, textureHeight, false)) return false;
  width = image.width;
  height = image.height;
  // The image is centred in the texture; these values replace any padding Create set.
  padX = int(image.side - image.width) / 2;
  padY = int(textureHeight - image.height) / 2;
  // The canvas is read with a pitch of image.side pixels, and no more than that many rows are
  // uploaded.
  return Upload(int(image.side), int(std::min(textureHeight, image.side)), image.canvas.data());
}

TDxTextureData::~TDxTextureData() { Release(); }

// Memory use is republished only when a surface was actually freed.
void TDxTextureData::Release() {
  shadow_.clear();
  shadowLocked_ = false;
  if (surface_) {
    surface_.reset();
    PublishTextureMemory();
  }
}

bool TDxTextureData::Create(unsigned w, unsigned h, bool clear) {
  Release();
  TDisplay* display = TDisplay::Get();
  platform::DrawDevice* dev = display ? display->Device() : nullptr;
  // Without a device no surface exists: sizes are rounded to powers of two (at least 2) and only
  // blank textures count this as success.
  if (!dev) {
    width = NextPow2(w, 2);
    height = NextPow2(h, 2);
    return (options & kTextureBlank) != 0;
  }
  width = w;
  height = h;
  unsigned sw = w, sh = h;
  // A non-square texture on a display that needs squares gets a square surface on the larger
  // rounded side with the image centred: 100 × 30 gives 128 × 128, padX 14 and padY 49.
  if (display->RequiresSquareTextures() && !(options & kTextureSimple) && w != h) {
    sw = std::max(NextPow2(w, 2), NextPow2(h, 2));
    sh = sw;
    padX = int(sw - w) / 2;
    padY = int(sh - h) / 2;
  }
  // Devices of 16 bits or less get 4444 or 565 surfaces, others 8888 ones.
  bool sixteen = dev->BitDepth() <= 16;
  bool alpha = (options & kTextureAlpha) != 0;
  platform::PixelFormat f = alpha ? (sixteen ? platform::PixelFormat::kARGB4444 : platform::PixelFormat::kARGB8888)
                                  : (sixteen ? platform::PixelFormat::kRGB565 : platform::PixelFormat::kXRGB8888);
  platform::DeviceStatus st;
  surface_ = dev->CreateSurface(int(sw), int(sh), f, st);
  if (!surface_) {
    // Lack of video memory is reported to the display before the error is logged.
    if (st == platform::DeviceStatus::kOutOfVideoMemory) display->OutOfVideoMemory();
    DxError(st, __LINE__);
    return false;
  }
  createdByUtility = !(options & (kTextureRenderTarget | kTextureSimple));
  mipLevels = (options & kTextureMipmap) ? -1 : 0;
  surfaceWidth = sw;
  surfaceHeight = sh;
  if (clear) Clear();
  PublishTextureMemory();
  return true;
}

bool TDxTextureData::Upload(int pitchPixels, int rows, const uint32_t* pixels) {
  if (!surface_ || !pixels || pitchPixels <= 0 || rows < 0) return false;
  // Writes are clipped to the surface in both directions.
  int w = std::min(pitchPixels, surface_->Width());
  int h = std::min(rows, surface_->Height());
  bool alpha = (options & kTextureAlpha) != 0;
  for (int y = 0; y < h; ++y) {
    const uint32_t* src = pixels + size_t(y) * pitchPixels;
    uint32_t* dst = surface_->Row(y);
    // Opaque textures get alpha 0xFF whatever the source held.
    if (alpha) {
      std::memcpy(dst, src, sizeof(uint32_t) * w);
    } else {
      for (int x = 0; x < w; ++x) dst[x] = src[x] | 0xFF000000u;
    }
  }
  surface_->Quantize({0, 0, w, h});
  return true;
}

void TDxTextureData::Clear() {
  // The full pitch of every row is cleared, padding included.
  if (surface_) std::fill(surface_->Pixels(), surface_->Pixels() + size_t(surface_->Pitch()) * surface_->Height(), 0u);
}

bool TDxTextureData::Copy(int x, int y, const TRect& r, TTextureData* destination) {
  if (!surface_) return false;
  platform::Surface* to = nullptr;
  if (destination) {
    // A destination that is not a TDxTextureData or has no surface fails without copying.
    auto* d = dynamic_cast<TDxTextureData*>(destination);
    if (!d || !d->surface_) return false;
    to = d->surface_.get();
  } else {
    TDisplay* display = TDisplay::Get();
    if (!display || !display->Device()) return false;
    to = &display->Device()->BackBuffer();
  }
  platform::CopyPixels(*surface_, {r.left, r.top, r.right, r.bottom}, *to, x, y);
  return true;
}

bool TDxTextureData::Lock(uint32_t*& pixels, int& pitch) {
  if (!surface_ || shadowLocked_) return false;
  // 8888 surfaces are edited in place and no shadow lock is taken, so Unlock then does nothing;
  // other formats go through a 32-bit shadow copy.
  if (surface_->Format() == platform::PixelFormat::kARGB8888) {
    pixels = surface_->Pixels();
    pitch = surface_->Pitch();
    return true;
  }
  shadow_.assign(surface_->Pixels(), surface_->Pixels() + size_t(surface_->Pitch()) * surface_->Height());
  if (!(options & kTextureAlpha))
    for (uint32_t& p : shadow_) p |= 0xFF000000u;
  // While the shadow is held, a second Lock fails until Unlock.
  shadowLocked_ = true;
  pixels = shadow_.data();
  pitch = surface_->Pitch();
  return true;
}

void TDxTextureData::Unlock() {
  if (!shadowLocked_) return;
  shadowLocked_ = false;
  // If the surface went away during the lock, the edits are dropped and the display is marked
  // broken.
  if (!surface_) {
    if (TDisplay* d = TDisplay::Get()) d->MarkBroken();
    shadow_.clear();
    return;
  }
  // The whole shadow goes back to the surface, and then the whole surface is quantized.
  std::memcpy(surface_->Pixels(), shadow_.data(), shadow_.size() * sizeof(uint32_t));
  surface_->Quantize();
  shadow_.clear();
}

bool TDxTextureData::Restore() {
  // A name counts as present if, with its query removed, it exists as is or with one of the image
  // extensions.
  auto probe = [](const std::string& name) {
    std::string base = name.substr(0, name.find('?'));
    for (const char* ext : {"", ".jp2", ".png", ".jpg"})
      if (Exists(base + ext)) return true;
    return false;
  };
  if (!fileName.empty()) {
    std::string file = fileName, mask = maskFileName;
    if (!mask.empty()) {
      // Load reads the stored name's query again, so the texture gets its options back.
      if (Load(file, mask)) return true;
      Log("TDxTextureData::Restore: Failed to restore from file %s and %s.", file.c_str(), mask.c_str());
    } else {
      if (Load(file, "")) return true;
      Log("TDxTextureData::Restore: Failed to restore from file %s.", file.c_str());
    }
    // Content that is gone is not the device's fault.
    if (!probe(file) || (!mask.empty() && !probe(mask))) return false;
    if (TDisplay* d = TDisplay::Get()) d->MarkBroken();
    return false;
  }
  // Textures without a file, such as blanks, are rebuilt at their old size with cleared pixels.
  unsigned w = width, h = height;
  if (Create(w, h, true)) return true;
  Log("TDxTextureData::Restore: Failed to restore %dx%d texture (%d,%d)", int(w), int(h), int(surfaceWidth),
      int(surfaceHeight));
  if (TDisplay* d = TDisplay::Get()) d->MarkBroken();
  return false;
}
