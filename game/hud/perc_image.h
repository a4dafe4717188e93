#pragma once
#include <cstdint>
#include <memory>

#include "core/base/math_types.h"
#include "core/ui/image.h"

namespace RE50 {
class TTexture;
}

// An image window (window type "PercImage") that shows only a rectangle of
// its picture, shifted by an offset, rebuilt into a render target of its own
// whenever the rectangle changes. Gauges set the rectangle directly; the
// message "set-fill-v" sets it from a fraction.
class TPercImage : public RE50::TImage {
 public:
  RE50_WINDOW_CLASS(TPercImage, RE50::TImage)

  TPercImage();
  ~TPercImage() override;

  void Init(const RE50::TWindowStyle& style) override;
  // The picture (style key "image") is taken once the window exists, and
  // the whole of it is shown at first.
  void PostChildrenInit(const RE50::TWindowStyle& style) override;
  // Every 500 ms: a rebuild when something changed, after each interruption
  // of play (a display change may lose render targets), and on every tick
  // while the game is inactive.
  bool OnTaskAnimate() override;
  // "set-fill-v" is acted on but left for others to see too.
  bool OnMessage(RE50::TMessage* message) override;

  // Marks the image for a rebuild only when the rectangle is new.
  void SetSourceRect(const RE50::TRect& newRect);
  const RE50::TRect& GetSourceRect() const { return sourceRect; }
  RE50::TPoint GetOffset() const { return offset; }
  bool IsDirty() const { return dirty; }
  int32_t GetImageWidth() const;
  int32_t GetImageHeight() const;
  // Draws the shown texture anew when it is dirty. Refused (and left dirty
  // for the next tick) while a frame is being drawn, since render-target
  // blocks may not nest in a drawing block.
  void Rebuild();
  // Shows the lower amount/maximum part of the picture at the window's top;
  // a maximum of 0 or less shows nothing.
  void SetFillV(int32_t amount, int32_t maximum);

 private:
  int32_t interruptSeen = 0;
  std::shared_ptr<RE50::TTexture> sourceImage;
  RE50::TRect sourceRect;
  RE50::TPoint offset;
  bool dirty = true;
};
