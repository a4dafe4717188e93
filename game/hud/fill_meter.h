#pragma once
#include <array>
#include <cstdint>
#include <memory>

#include "core/ui/window.h"

namespace RE50 {
class TSprite;
class TTexture;
}  // namespace RE50

// A meter of up to five stacked pictures (window types "WidgetFillMeter" and
// "FillMeter"): background, the fill cut at a level, an animated layer, the
// fill's own background cut the other way, and a foreground. The fill is
// tinted green from 45 seconds up and red below.
class TWidgetFillMeter : public RE50::TWindow {
 public:
  RE50_WINDOW_CLASS(TWidgetFillMeter, RE50::TWindow)

  enum TLayer : int32_t { kBackground = 0, kFill = 1, kAnimated = 2, kFillBackground = 3, kForeground = 4 };
  static constexpr int32_t kLayerCount = 5;
  // The amount (ms of time) from which the fill shows green.
  static constexpr int32_t kGreenFrom = 45000;

  TWidgetFillMeter();
  ~TWidgetFillMeter() override;

  // Reads "meterY1", "meterY2", "meterX1", "meterX2" and the "layers" table.
  void Init(const RE50::TWindowStyle& style) override;
  void Draw() override;
  bool OnTaskAnimate() override;
  // Takes "set-fill"; leaves every other message.
  bool OnMessage(RE50::TMessage* message) override;

  // The fill of amount out of maximum; a maximum of 0 or less fills nothing.
  void SetFill(int32_t amount, int32_t maximum);
  // Shows the fill from the cut for p percent down, tinted by the amount.
  void RenderFill(int32_t percent, int32_t amount);

  const std::shared_ptr<RE50::TSprite>& GetLayerSprite(int32_t layer) const { return layerSprites[layer]; }
  // The fill layers' drawables are new targets after each fill.
  const std::shared_ptr<RE50::TTexture>& GetLayerDrawable(int32_t layer) const { return layerDrawables[layer]; }
  int32_t GetMeterY1() const { return meterY1; }
  int32_t GetMeterY2() const { return meterY2; }

 private:
  void ReadLayers(const RE50::TWindowStyle& style);
  // Redraws a fill layer with the picture's part above or below the cut.
  void ShowPart(int32_t layer, const std::shared_ptr<RE50::TTexture>& picture, bool aboveCut, int32_t cut);

  std::shared_ptr<RE50::TTexture> fillImage;
  std::shared_ptr<RE50::TTexture> fillBackImage;
  std::array<std::shared_ptr<RE50::TTexture>, kLayerCount> layerDrawables;
  std::array<std::shared_ptr<RE50::TSprite>, kLayerCount> layerSprites;
  std::shared_ptr<RE50::TSprite> meterRoot;
  int32_t meterY1 = 0;
  int32_t meterY2 = 0;
  int32_t meterX1 = 0;
  int32_t meterX2 = 0;
};
