#pragma once
// The description of an animated texture: its frames (rectangles in the
// sprite sheet, registration points, alpha, optional transforms, named
// anchors), the sheet image and mask names and the animation script. Read
// from XML or from the binary ".anm" form.
#include <cstdint>
#include <string>
#include <vector>

class TXmlNode;

struct TAnimationAnchor {
  std::string name;
  int x = 0, y = 0;
};

// A first transform value with this bit pattern (−10000000.0) marks a frame
// without transform.
constexpr uint32_t kNoTransformBits = 0xCB189680u;

struct TAnimationFrame {
  std::string name;
  int x = 0, y = 0, w = 0, h = 0;
  int regX = 0, regY = 0;
  std::vector<TAnimationAnchor> anchors;
  float xform[6] = {-10000000.0f, 0, 0, 0, 0, 0};
  float alpha = 1.0f;
  bool HasTransform() const;
};

struct TAnimationData {
  std::string name;
  std::string source;
  std::string fileName;
  std::string imageName;
  std::string maskName;
  std::string folder;
  std::string script;
  int maxFrameWidth = 0, maxFrameHeight = 0;
  int frameCount = 0;
  int currentFrame = 0;
  int imageRegX = 0, imageRegY = 0, imageW = 0, imageH = 0;
  std::vector<TAnimationFrame> frames;

  // Reads the document's "sequence" element; false (with one log line naming
  // `fileName`) when a required part is missing.
  bool ReadXml(TXmlNode& document);
  // Reads the binary form; false when a tag does not match or the data ends
  // early. Counts and string lengths are checked against what is left.
  bool ReadAnm(const std::string& bytes);
  // "function DoAnim()\n    delay(60);\n    frames{1,...,N};\nend\n".
  void MakeDefaultScript();
};
