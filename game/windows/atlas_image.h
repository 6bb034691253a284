#pragma once
// tAtlasImage ("tAtlasImage"): shows one frame of the main scene's picture
// atlases, named by the layout key "frame". The window takes the frame's
// size; the frame's top-left corner sits at the window's. A frame the scene
// does not have is logged once and nothing is drawn; the lookup is tried
// again while drawing, since the scene may load its atlases later.
#include <memory>
#include <string>

#include "game/windows/zv_window.h"

class TAnimatedTexture;
class TAnimatedSprite;

class tAtlasImage : public zvWindow {
 public:
  tAtlasImage();
  ~tAtlasImage() override;
  static std::unique_ptr<TWindow> Create() { return std::make_unique<tAtlasImage>(); }
  const char* GetClassName() const override { return "tAtlasImage"; }
  bool IsKindOf(TWindowClassId id) const override { return id == &tAtlasImage::Create || zvWindow::IsKindOf(id); }

  void Init(const TWindowStyle& style) override;
  void Draw() override;

  const std::string& FrameName() const { return frameName_; }
  bool Found() const { return atlas_ != nullptr; }

 private:
  bool Find();

  std::string frameName_;
  std::shared_ptr<TAnimatedTexture> atlas_;
  std::shared_ptr<TAnimatedSprite> sprite_;
  int frame_ = -1;
  bool reported_ = false;
};
