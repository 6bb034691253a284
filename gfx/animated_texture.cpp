/*
 * Loads animated textures from an XML or binary description and a sprite sheet, caches them in the
 * asset manager, and draws the current frame. Get resolves the file, hands parsing to
 * TAnimationData, sets the folder and overrides, and then loads the sheet with alpha on and
 * automatic alpha off. Draw folds the frame's registration point, transform, sheet rectangle and
 * alpha into a copy of the caller's draw parameters before the base quad draw. RegisterLoaders
 * lets the asset map build these for "xml" and "anm" files.
 */
#include "gfx/animated_texture.h"

#include <algorithm>
#include <cctype>

#include "app/log.h"
#include "res/asset_loader.h"
#include "res/asset_manager.h"
#include "res/file.h"
#include "res/file_system.h"
#include "res/xml/xml_node.h"

namespace {

bool ContainsNoCase(const std::string& s, const char* part) {
  std::string l = s;
  std::transform(l.begin(), l.end(), l.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return l.find(part) != std::string::npos;
}

}  // namespace

TAssetClassId TAnimatedTexture::ClassId() {
  // The address of this function-local static is the class identity; its value is never read.
  static const char id = 0;
  return &id;
}

std::shared_ptr<TAnimatedTexture> TAnimatedTexture::Get(const std::string& name, const std::string& imageOverride,
                                                        const std::string& maskOverride) {
  // Example: "hero", "" and "m.png" give "hero::m.png".
  std::string key = name + ":" + imageOverride + ":" + maskOverride;
  TAssetManager* manager = GetAssetManager();
  if (manager)
    if (auto found = AssetCast<TAnimatedTexture>(manager->Find(key))) return found;
  std::shared_ptr<TAnimatedTexture> t(new TAnimatedTexture());
  t->anim_.fileName = name;
  if (manager) manager->Register(key, t);

  std::string resolved;
  // Candidates are tried in this order and the first existing one wins, so a file named exactly
  // "hero" is chosen over "hero.xml".
  for (const std::string& candidate : {name, name + ".xml", name + ".anm"}) {
    if (Exists(candidate)) {
      resolved = candidate;
      break;
    }
  }
  if (resolved.empty()) return nullptr;
  // The format is chosen by a case-insensitive search for ".xml" or ".anm" anywhere in the path,
  // not just at its end; "Walk.XML" reads as XML.
  if (ContainsNoCase(resolved, ".xml")) {
    TXmlNode doc;
    if (!doc.ParseFile(resolved) || !t->anim_.ReadXml(doc)) return nullptr;
  } else if (ContainsNoCase(resolved, ".anm")) {
    std::string bytes;
    if (!ReadWholeFile(resolved, bytes)) {
      Log("Animation %s cannot be read", resolved.c_str());
      return nullptr;
    }
    if (!t->anim_.ReadAnm(bytes)) {
      Log("Animation %s is damaged: not a complete animation description", resolved.c_str());
      return nullptr;
    }
  } else {
    return nullptr;
  }
  size_t slash = resolved.find_last_of("/\\");
  // The folder keeps its trailing separator so image names can be appended directly:
  // "anims/hero.xml" gives "anims/", and a bare "hero.xml" gives "".
  t->anim_.folder = slash == std::string::npos ? std::string() : resolved.substr(0, slash + 1);
  if (!imageOverride.empty()) t->anim_.imageName = imageOverride;
  if (!maskOverride.empty()) t->anim_.maskName = maskOverride;

  const TAnimationData& a = t->anim_;
  t->data_->options = uint8_t((t->data_->options | kTextureAlpha) & ~kTextureAutoAlpha);
  std::string mask = a.maskName.empty() ? std::string() : a.folder + a.maskName;
  // The sheet is first looked up in the description's folder and then under the names as written;
  // both tries set the same options first.
  if (!t->data_->Load(a.folder + a.imageName, mask)) {
    t->data_->options = uint8_t((t->data_->options | kTextureAlpha) & ~kTextureAutoAlpha);
    if (!t->data_->Load(a.imageName, a.maskName)) return nullptr;
  }
  return t;
}

void TAnimatedTexture::RegisterLoaders() {
  TAssetLoader loader;
  loader.classId = TAnimatedTexture::ClassId();
  // For a file without a query this is the same key Get builds when no overrides are given:
  // "a.xml" gives "a.xml::".
  loader.cacheKey = [](const std::string& file, const std::string&) { return file + "::"; };
  loader.load = [](const std::string& file) -> std::shared_ptr<TAsset> {
    // Everything from the first '?' on is dropped before loading.
    return TAnimatedTexture::Get(file.substr(0, file.find('?')));
  };
  RegisterAssetLoader("xml anm", loader);
}

unsigned TAnimatedTexture::GetWidth() const {
  // A negative frame width reports 0 rather than wrapping to a huge unsigned value.
  return Valid(anim_.currentFrame) ? unsigned(std::max(0, anim_.frames[anim_.currentFrame].w)) : 0;
}

unsigned TAnimatedTexture::GetHeight() const {
  return Valid(anim_.currentFrame) ? unsigned(std::max(0, anim_.frames[anim_.currentFrame].h)) : 0;
}

void TAnimatedTexture::SetCurrentFrame(int n) {
  // -1 is accepted and makes Draw draw nothing.
  if (n >= -1 && n < anim_.frameCount) anim_.currentFrame = n;
}

int TAnimatedTexture::FindFrame(const std::string& name) const {
  for (size_t i = 0; i < anim_.frames.size(); ++i)
    if (anim_.frames[i].name == name) return int(i);
  return -1;
}

TVec2 TAnimatedTexture::FrameRegistration(int n) const {
  if (!Valid(n)) return {};
  return {float(anim_.frames[n].regX), float(anim_.frames[n].regY)};
}

TRect TAnimatedTexture::FrameBounds(int n) const {
  if (!Valid(n)) return {};
  const TAnimationFrame& f = anim_.frames[n];
  // Example: w = 10, h = 20 and registration (4, 5) give (-4, -5, 6, 15).
  return {-f.regX, -f.regY, f.w - f.regX, f.h - f.regY};
}

TRect TAnimatedTexture::FrameRect(int n) const {
  if (!Valid(n)) return {};
  const TAnimationFrame& f = anim_.frames[n];
  return {f.x, f.y, f.x + f.w, f.y + f.h};
}

void TAnimatedTexture::Draw(const TDrawParams& params) {
  if (!Valid(anim_.currentFrame)) return;
  const TAnimationFrame& f = anim_.frames[anim_.currentFrame];
  TDrawParams p = params;
  // Without a caller-given center the registration point is the center; mirroring measures it from
  // the other edge, so w = 10 and regX = 4 give 6 when mirrored in x.
  if (!(p.flags & kDrawCenter)) {
    p.center = {float(f.regX), float(f.regY)};
    p.flags |= kDrawCenter;
    if (p.flags & kDrawMirrorX) p.center.x = float(f.w - f.regX);
    if (p.flags & kDrawMirrorY) p.center.y = float(f.h - f.regY);
  }
  // The six values fill columns 0 and 1 of rows 0 to 2, and the frame matrix is multiplied in
  // ahead of the caller's matrix.
  if (f.HasTransform()) {
    TMatrix3 F;
    F.m[0][0] = f.xform[0];
    F.m[0][1] = f.xform[1];
    F.m[1][0] = f.xform[2];
    F.m[1][1] = f.xform[3];
    F.m[2][0] = f.xform[4];
    F.m[2][1] = f.xform[5];
    p.matrix = F * p.matrix;
  }
  // A caller's source rectangle is frame-relative: it is moved by the frame's sheet origin and
  // clipped to the frame, so frame (100, 0, 132, 32) and (8, 8, 16, 16) give (108, 8, 116, 16). A
  // zero-width frame leaves the source untouched.
  if (f.w != 0) {
    TRect frame = FrameRect(anim_.currentFrame);
    if (p.flags & kDrawSourceRect) {
      TRect s = p.sourceRect;
      p.sourceRect = IntersectRect({s.left + f.x, s.top + f.y, s.right + f.x, s.bottom + f.y}, frame);
    } else {
      p.sourceRect = frame;
      p.flags |= kDrawSourceRect;
    }
  }
  // The frame alpha scales the caller's alpha: 0.5 times 0.5 draws at 0.25.
  p.alpha *= f.alpha;
  DrawQuad(p);
}
