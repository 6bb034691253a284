/*
 * Fills TAnimationData from an XML "sequence" element or from the tagged little-endian binary
 * form. Both readers replace the frame list, raise the largest frame width and height, set
 * frameCount from the frames read, and build the default script when the description has none. The
 * binary reader goes through Reader, whose ok flag turns false on the first short or bad read and
 * stays false, so a run of reads can be checked once. HasTransform tests the first transform value
 * against the sentinel bit pattern.
 */
#include "gfx/animation_data.h"

#include <cstdlib>
#include <cstring>

#include "app/log.h"
#include "res/xml/xml_node.h"

bool TAnimationFrame::HasTransform() const {
  uint32_t bits;
  // The bit pattern is compared instead of the float, so only the exact sentinel means no
  // transform.
  std::memcpy(&bits, &xform[0], 4);
  return bits != kNoTransformBits;
}

void TAnimationData::MakeDefaultScript() {
  script = "function DoAnim()\n";
  script += "    delay(60);\n";
  if (frameCount > 0) {
    script += "    frames{";
    // Frames are listed from 1: frameCount 3 gives "frames{1,2,3};".
    for (int i = 1; i <= frameCount; ++i) script += (i == 1 ? "" : ",") + std::to_string(i);
    script += "};\n";
  }
  script += "end\n";
}

namespace {

// atoi gives 0 for a missing or non-numeric attribute.
int Int(const TXmlNode& n, const char* attr) { return std::atoi(n.GetAttribute(attr).c_str()); }

}  // namespace

bool TAnimationData::ReadXml(TXmlNode& document) {
  TXmlNode* seq = document.FindChild("sequence");
  if (!seq) {
    Log("Animation %s does not contain a sequence node", fileName.c_str());
    return false;
  }
  name = seq->GetAttribute("name");
  source = seq->GetAttribute("source");
  // A missing img element is logged and remembered, but frames and script are still read; the
  // method then returns false at the end.
  bool ok = true;
  if (TXmlNode* img = seq->FindChild("img")) {
    // regy is read only when regx is present; otherwise the image registration keeps its current
    // value.
    if (!img->GetAttribute("regx").empty()) {
      imageRegX = Int(*img, "regx");
      imageRegY = Int(*img, "regy");
    }
    imageW = Int(*img, "w");
    imageH = Int(*img, "h");
    imageName = img->GetAttribute("name");
    maskName = img->GetAttribute("mask");
  } else {
    Log("Animation %s does not contain an img node", fileName.c_str());
    ok = false;
  }
  TXmlNode* list = seq->FindChild("framelist");
  if (!list) {
    Log("Animation %s does not contain a framelist node", fileName.c_str());
    return false;
  }
  frames.clear();
  for (size_t i = 0; i < list->ChildCount(); ++i) {
    TXmlNode* f = list->Child(i);
    if (f->Name() != "frame") continue;
    TAnimationFrame fr;
    fr.x = Int(*f, "x");
    fr.y = Int(*f, "y");
    fr.w = Int(*f, "w");
    fr.h = Int(*f, "h");
    fr.name = f->GetAttribute("name");
    std::string alpha = f->GetAttribute("alpha");
    // A missing alpha means opaque; "0.5" gives 0.5.
    fr.alpha = alpha.empty() ? 1.0f : float(std::atof(alpha.c_str()));
    // The previously stored frame supplies the registration point and transform for a frame that
    // omits them, so a run of frames can share one value.
    const TAnimationFrame* prev = frames.empty() ? nullptr : &frames.back();
    if (!f->GetAttribute("regx").empty()) {
      fr.regX = Int(*f, "regx");
      fr.regY = Int(*f, "regy");
    } else if (prev) {
      fr.regX = prev->regX;
      fr.regY = prev->regY;
    }
    std::string xform = f->GetAttribute("xform");
    if (!xform.empty()) {
      // Up to six values, each read from the next space on.
      const char* p = xform.c_str();
      // Reading stops at six values or when no space is left: "1 0 0 1 5 7" fills all six, "2 0"
      // fills two and leaves the rest at their defaults.
      for (int k = 0; k < 6 && p; ++k) {
        fr.xform[k] = float(std::atof(p));
        p = std::strchr(p, ' ');
        if (p) ++p;
      }
    } else if (prev) {
      std::memcpy(fr.xform, prev->xform, sizeof fr.xform);
    }
    for (size_t a = 0; a < f->ChildCount(); ++a) {
      TXmlNode* an = f->Child(a);
      if (an->Name() != "anchor") continue;
      fr.anchors.push_back({an->GetAttribute("name"), Int(*an, "x"), Int(*an, "y")});
    }
    if (fr.w > maxFrameWidth) maxFrameWidth = fr.w;
    if (fr.h > maxFrameHeight) maxFrameHeight = fr.h;
    frames.push_back(std::move(fr));
  }
  frameCount = int(frames.size());
  if (frameCount == 0) {
    Log("Animation %s does not contain any frames!", fileName.c_str());
    return false;
  }
  if (TXmlNode* s = seq->FindChild("script")) {
    script = s->GetAttribute("luascript");
    // The luascript attribute wins; the element's text is used only when that attribute is empty.
    if (script.empty()) script = s->GetText();
  } else {
    MakeDefaultScript();
  }
  return ok;
}

namespace {

// Little-endian reader that refuses to run past the end.
struct Reader {
  const std::string& b;
  size_t pos = 0;
  bool ok = true;
  size_t Left() const { return b.size() - pos; }
  int32_t I32() {
    if (Left() < 4) {
      ok = false;
      return 0;
    }
    // Assembling the bytes one by one makes the result independent of host byte order: 01 00 00 00
    // gives 1.
    uint32_t v = uint8_t(b[pos]) | uint32_t(uint8_t(b[pos + 1])) << 8 | uint32_t(uint8_t(b[pos + 2])) << 16 |
                 uint32_t(uint8_t(b[pos + 3])) << 24;
    pos += 4;
    return int32_t(v);
  }
  float F32() {
    int32_t i = I32();
    float f;
    std::memcpy(&f, &i, 4);
    return f;
  }
  std::string Str() {
    int32_t n = I32();
    // A negative length or one longer than the bytes left fails without reading.
    if (!ok || n < 0 || size_t(n) > Left()) {
      ok = false;
      return {};
    }
    std::string s = b.substr(pos, size_t(n));
    pos += size_t(n);
    return s;
  }
  bool Tag(const char* t) {
    // Fewer than four bytes left fails before comparing, so a short input never reads past the
    // end.
    if (Left() < 4 || b.compare(pos, 4, t) != 0) {
      ok = false;
      return false;
    }
    pos += 4;
    return true;
  }
};

}  // namespace

bool TAnimationData::ReadAnm(const std::string& bytes) {
  Reader r{bytes};
  if (!r.Tag("ANIM")) return false;
  // The four bytes after "ANIM" are read and ignored.
  r.I32();
  int version = r.I32();
  name = r.Str();
  source = r.Str();
  if (!r.ok || !r.Tag("IMGN")) return false;
  imageRegX = r.I32();
  imageRegY = r.I32();
  imageW = r.I32();
  imageH = r.I32();
  if (version == 1)
    for (int i = 0; i < 4; ++i) r.F32();
  imageName = r.Str();
  maskName = r.Str();
  if (!r.ok || !r.Tag("FRMS")) return false;
  int32_t count = r.I32();
  // Each frame takes at least 52 bytes (6 ints, 6 floats, 2 counts).
  if (!r.ok || count < 0 || size_t(count) > r.Left() / 52) return false;
  frames.clear();
  frames.reserve(size_t(count));
  for (int32_t i = 0; i < count && r.ok; ++i) {
    TAnimationFrame f;
    f.regX = r.I32();
    f.regY = r.I32();
    f.x = r.I32();
    f.y = r.I32();
    f.w = r.I32();
    f.h = r.I32();
    // Frame alpha is stored only after version 1; earlier files draw frames opaque.
    f.alpha = version > 1 ? r.F32() : 1.0f;
    for (float& v : f.xform) v = r.F32();
    f.name = r.Str();
    int32_t anchors = r.I32();
    // Each anchor needs at least 12 bytes: two ints and a string length.
    if (!r.ok || anchors < 0 || size_t(anchors) > r.Left() / 12) return false;
    for (int32_t a = 0; a < anchors && r.ok; ++a) {
      TAnimationAnchor an;
      an.x = r.I32();
      an.y = r.I32();
      an.name = r.Str();
      f.anchors.push_back(std::move(an));
    }
    if (f.w > maxFrameWidth) maxFrameWidth = f.w;
    if (f.h > maxFrameHeight) maxFrameHeight = f.h;
    frames.push_back(std::move(f));
  }
  if (!r.ok) return false;
  frameCount = int(frames.size());
  // The script block is optional: without an "SCRP" tag the default script is built, and any bytes
  // left over are ignored.
  if (r.Left() >= 4 && bytes.compare(r.pos, 4, "SCRP") == 0) {
    r.pos += 4;
    script = r.Str();
    if (!r.ok) return false;
  } else {
    MakeDefaultScript();
  }
  return true;
}
