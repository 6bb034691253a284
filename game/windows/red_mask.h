#pragma once
// tRedMask: a click mask made from a picture. A pixel blocks when its red
// component is not zero. Points outside the picture never block.
#include <cstdint>
#include <string>
#include <vector>

class tRedMask {
 public:
  // Loads the picture as a plain pixel surface. False, with the log line
  // "Failed to load intercept mask %s", when it cannot be loaded; the mask
  // is empty then.
  bool Load(const std::string& name);
  void Clear();
  bool Empty() const { return width_ == 0 || height_ == 0; }
  bool Blocks(int x, int y) const;
  int Width() const { return width_; }
  int Height() const { return height_; }

 private:
  std::vector<uint8_t> bytes_;
  int width_ = 0, height_ = 0;
};
