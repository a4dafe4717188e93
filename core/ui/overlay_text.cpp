/*
 * Supplies the renderer's debug overlay text as a rich text in a fixed 512-unit box. SetText lays
 * it out again, and Draw paints it at the origin relative to the viewport, clipped at 512, at
 * scale 1 and full alpha.
 */
#include "core/ui/overlay_text.h"

#include "core/ui/rich_text.h"

namespace RE50 {
namespace {

constexpr int32_t kOverlayBox = 512;

class TRichOverlayText final : public TOverlayText {
 public:
  TRichOverlayText() : text_("", kOverlayBox, kOverlayBox, 0, "", 16, TColor(1.0f, 0.0f, 0.0f, 1.0f)) {}
  void SetText(const TString& text) override { text_.SetText(text); }
  void Draw() override { text_.Draw(TVec2(0.0f, 0.0f), kOverlayBox, 1.0f, 1.0f, false); }

 private:
  TRichText text_;
};

}  // namespace

std::unique_ptr<TOverlayText> MakeRichOverlayText() {
  return std::make_unique<TRichOverlayText>();
}

}  // namespace RE50
