#pragma once
#include <cstdint>
#include <memory>

#include "core/base/engine_string.h"
#include "core/base/math_types.h"
#include "core/ui/window.h"

namespace RE50 {

class TImage;
class TTexture;

// A horizontal or vertical slider with a value from 0 to 1 (window type
// "Slider"): a rail drawn from three upright strips (two caps and a
// stretched middle) and a draggable thumb, a child image with a normal and
// a roll-over picture. Dragging reports kSliderValChanged, releasing
// kSliderMouseUp; a click on the rail beside the thumb only reports
// kSliderPageUp or kSliderPageDown and leaves the step to the parent, which
// receives every message, unless the slider jumps ("jump"): then the thumb
// goes to the click, as a drag there would take it, and the drag goes on.
class TSlider : public TWindow {
 public:
  RE50_WINDOW_CLASS(TSlider, TWindow)

  TSlider();
  ~TSlider() override;

  // The window base's keys, then (first time only) "hslider", the rail and
  // thumb pictures, "scale", "yoffset", "jump" and the initial "value",
  // which is set without a message.
  void Init(const TWindowStyle& style) override;
  void Draw() override;
  bool OnMouseDown(const TPoint& point) override;
  bool OnMouseUp(const TPoint& point) override;
  bool OnMouseMove(const TPoint& point) override;
  bool OnMouseLeave() override;

  float GetValue() const { return value; }
  // Clamps to 0..1, places the thumb and, unless silent, tells the parent.
  void SetValue(float newValue, bool silent);
  void SetRail(const std::shared_ptr<TTexture>& top, const std::shared_ptr<TTexture>& middle,
               const std::shared_ptr<TTexture>& bottom);
  void SetThumb(const std::shared_ptr<TTexture>& normal, const std::shared_ptr<TTexture>& rollOver);
  void SetHorizontal(bool on) { horizontal = on; }
  void SetJumpToClick(bool on) { jumpToClick = on; }
  bool IsHorizontal() const { return horizontal; }
  void SetThumbScale(float newScale) { scale = newScale; }
  void SetCrossOffset(int32_t offset) { crossOffset = offset; }
  void SetRailAlpha(float alpha) { railAlpha = alpha; }
  bool IsDragging() const { return dragging; }
  TImage* GetThumb() const { return thumb; }
  int32_t GetThickness() const { return thickness; }

  // The value a drag to the point gives: the point along the slider over
  // its length, both in the slider's own coordinates; the current value
  // for a slider of no length.
  static float DragValue(int32_t along, int32_t length, float current);

 private:
  bool HasThumb() const { return thumbNormal != nullptr; }
  void PlaceThumb();
  void UpdateThickness();
  void ShowThumbPicture(bool rollOver);
  void Tell(int32_t type);
  void DrawRailPiece(const std::shared_ptr<TTexture>& piece, float start, float length) const;

  bool dragging = false;
  bool initialised = false;
  // Owned: a child from the first SetThumb on, deleted here until then.
  TImage* thumb;
  std::shared_ptr<TTexture> thumbNormal;
  std::shared_ptr<TTexture> thumbRollOver;
  std::shared_ptr<TTexture> railTop;
  std::shared_ptr<TTexture> railMiddle;
  std::shared_ptr<TTexture> railBottom;
  float value = 0.0f;
  float scale = 1.0f;
  float railAlpha = 1.0f;
  int32_t crossOffset = 0;
  int32_t thickness = 0;
  bool horizontal = false;
  bool jumpToClick = false;
};

}  // namespace RE50
