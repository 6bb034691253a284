#pragma once
// TSlider ("Slider", "TSlider"): a rail drawn from three pictures (top or
// left end, stretched middle, bottom or right end) with a thumb that is
// dragged along it. The value runs from 0 to 1. The parent is told at once
// (routed messages named after the slider): kSliderValChanged when the
// value changes, kSliderMouseUp when a drag ends, kSliderPageUp/Down for a
// click on the rail before or after the thumb.
#include <memory>
#include <string>

#include "ui/window.h"

class TImage;
class TTexture;

class TSlider : public TWindow {
 public:
  TSlider();
  ~TSlider() override;
  static std::unique_ptr<TWindow> Create();
  const char* GetClassName() const override { return "TSlider"; }
  bool IsKindOf(TWindowClassId id) const override { return id == &TSlider::Create || TWindow::IsKindOf(id); }

  // The base geometry every time; the slider's own keys only the first
  // time: "hslider", "railtop", "railmid", "railbot", "sliderimage",
  // "sliderrollimage", "scale", "yoffset", "value".
  void Init(const TWindowStyle& style) override;
  void Draw() override;
  bool OnMouseDown(TWindowPoint p) override;
  bool OnMouseUp(TWindowPoint p) override;
  bool OnMouseMove(TWindowPoint p) override;
  bool OnMouseLeave() override;

  // Clamped to 0..1 (NaN gives 0); unless silent the parent is told.
  void SetValue(float value, bool silent = false);
  float GetValue() const { return value_; }
  void SetRailImages(std::shared_ptr<TTexture> top, std::shared_ptr<TTexture> middle,
                     std::shared_ptr<TTexture> bottom);
  void SetThumbImages(std::shared_ptr<TTexture> normal, std::shared_ptr<TTexture> rollover);
  void SetHorizontal(bool on) { horizontal_ = on; }
  bool IsHorizontal() const { return horizontal_; }
  bool IsDragging() const { return dragging_; }
  int Thickness() const { return thickness_; }
  TImage* Thumb() const { return thumb_; }

 private:
  void PlaceThumb();
  void UpdateThickness();
  void AttachThumb();
  void ShowRollover(bool on);
  void Notify(int kind);
  TWindowRect ThumbRect() const;

  bool dragging_ = false;
  bool initialised_ = false;
  std::unique_ptr<TImage> detachedThumb_;  // until it becomes a child
  TImage* thumb_;
  std::shared_ptr<TTexture> thumbImage_, thumbRolloverImage_;
  std::shared_ptr<TTexture> railTop_, railMid_, railBottom_;
  float value_ = 0;
  float scale_ = 1;
  int crossOffset_ = 0;
  int thickness_ = 0;
  bool horizontal_ = false;
};
