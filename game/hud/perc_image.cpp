/*
 * Defines an image window that shows a cut-out rectangle of its picture. SetSourceRect, SetFillV
 * and the 500 ms tick mark it dirty, and Rebuild then draws the picture through
 * DrawPartIntoNewTarget into a fresh render target, which becomes the window's texture. The
 * picture is read from the style in PostChildrenInit. A change in the global interruption count,
 * or an inactive app, forces a rebuild.
 */
#include "game/hud/perc_image.h"

#include "core/lua/window_style.h"
#include "core/render/texture.h"
#include "game/hud/target_drawing.h"
#include "game/session/app_state.h"
#include "game/ui/game_message.h"

namespace {

constexpr int32_t kTickPeriodMs = 500;

}  // namespace

TPercImage::TPercImage() = default;
TPercImage::~TPercImage() = default;

void TPercImage::Init(const RE50::TWindowStyle& style) {
  RE50::TImage::Init(style);
  StartAnimation(kTickPeriodMs, 1);
  offset = RE50::TPoint(0, 0);
  dirty = true;
  // Recording the current count means only interruptions after Init trigger a rebuild.
  interruptSeen = gInterruptCount;
}

void TPercImage::PostChildrenInit(const RE50::TWindowStyle& style) {
  const RE50::TString image = style.GetString("image", "");
  if (image.NotEmpty()) {
    sourceImage = RE50::TTexture::Get(image);
    if (sourceImage != nullptr) {
      sourceImage->EnsureReady();
    }
    // Without a picture the rectangle is (0,0,0,0); without an "image" key the rectangle stays as
    // it was.
    sourceRect = RE50::TRect(0, 0, GetImageWidth(), GetImageHeight());
  }
  RE50::TWindow::PostChildrenInit(style);
}

bool TPercImage::OnTaskAnimate() {
  // While the app is inactive every tick marks the image dirty, so it is rebuilt every 500 ms.
  if (!gAppActive || gInterruptCount != interruptSeen) {
    interruptSeen = gInterruptCount;
    dirty = true;
  }
  if (dirty) {
    Rebuild();
  }
  return true;
}

bool TPercImage::OnMessage(RE50::TMessage* message) {
  const TGeneralMsg* general = CastToGeneralMsg(message);
  if (general != nullptr && general->text == "set-fill-v") {
    SetFillV(general->value, general->value2);
  }
  return false;
}

void TPercImage::SetSourceRect(const RE50::TRect& newRect) {
  // An equal rectangle leaves dirty as it was, so no new target is drawn.
  if (newRect != sourceRect) {
    sourceRect = newRect;
    dirty = true;
  }
}

int32_t TPercImage::GetImageWidth() const {
  return sourceImage != nullptr ? static_cast<int32_t>(sourceImage->GetWidth()) : 0;
}

int32_t TPercImage::GetImageHeight() const {
  return sourceImage != nullptr ? static_cast<int32_t>(sourceImage->GetHeight()) : 0;
}

void TPercImage::SetFillV(int32_t amount, int32_t maximum) {
  const int32_t width = GetImageWidth();
  const int32_t height = GetImageHeight();
  // Without a maximum nothing is filled: the empty part is the whole picture.
  float fraction = maximum > 0 ? static_cast<float>(amount) / static_cast<float>(maximum) : 0.0f;
  fraction = fraction < 0.0f ? 0.0f : (fraction > 1.0f ? 1.0f : fraction);
  const float empty = (1.0f - fraction) * static_cast<float>(height);
  sourceRect = RE50::TRect(0, static_cast<int32_t>(empty), width, height);
  offset.y = static_cast<int32_t>(-empty);
  dirty = true;
}

void TPercImage::Rebuild() {
  if (!dirty) {
    return;
  }
  const int32_t width = GetImageWidth();
  const int32_t height = GetImageHeight();
  // Without a picture the texture is cleared and dirty is dropped, so nothing is retried until
  // something marks the image again.
  if (width <= 0 || height <= 0) {
    dirty = false;
    SetTexture(nullptr, 1.0f);
    return;
  }
  // Only the rectangle, as moved by the offset, stays visible.
  const RE50::TRect visible(sourceRect.left + offset.x, sourceRect.top + offset.y, sourceRect.right + offset.x,
                            sourceRect.bottom + offset.y);
  std::shared_ptr<RE50::TTexture> target = DrawPartIntoNewTarget(sourceImage, width, height, offset, visible);
  // The image stays dirty, so the next tick tries again.
  if (target == nullptr) {
    return;
  }
  dirty = false;
  // The old target goes with the texture it replaces.
  SetTexture(target, 1.0f);
}
