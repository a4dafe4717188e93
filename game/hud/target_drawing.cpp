/*
 * Builds a transparent render target of the given size and draws one picture into it, clipped. The
 * viewport, render-target and clip-rect calls are pushed and popped in matching pairs.
 */
#include "game/hud/target_drawing.h"

#include <algorithm>

#include "core/render/renderer.h"
#include "core/render/texture.h"

std::shared_ptr<RE50::TTexture> DrawPartIntoNewTarget(const std::shared_ptr<RE50::TTexture>& picture, int32_t width,
                                                      int32_t height, const RE50::TPoint& shift,
                                                      const RE50::TRect& visible) {
  RE50::TRenderer& renderer = RE50::TRenderer::Instance();
  if (width <= 0 || height <= 0 || renderer.IsDrawing()) {
    return nullptr;
  }
  std::shared_ptr<RE50::TTexture> target = RE50::TTexture::CreateTarget(
      static_cast<uint32_t>(width), static_cast<uint32_t>(height), true, RE50::kTextureRenderTarget);
  if (target == nullptr) {
    return nullptr;
  }
  // The clip is clamped to the target. For example, visible (0,-20,64,10) on a 64x32 target
  // becomes (0,0,64,10). With an empty clip or no picture, the target comes back blank.
  const RE50::TRect clip(std::max(visible.left, 0), std::max(visible.top, 0), std::min(visible.right, width),
                         std::min(visible.bottom, height));
  if (picture == nullptr || clip.left >= clip.right || clip.top >= clip.bottom) {
    return target;
  }
  picture->EnsureReady();
  renderer.PushViewport(RE50::TRect(0, 0, width, height));
  // If the target cannot be begun, the viewport is still popped and the blank target is returned.
  if (renderer.BeginRenderTarget(target)) {
    renderer.PushClipRect(clip);
    {
      RE50::T2dDrawScope scope;
      // For example, a 64x32 target with shift (0,-60) centres the picture at (32,-44).
      picture->DrawAt(static_cast<float>(width / 2 + shift.x), static_cast<float>(height / 2 + shift.y), 1.0f, 1.0f,
                      0.0f, 0);
    }
    renderer.PopClipRect();
    renderer.EndRenderTarget();
  }
  renderer.PopViewport();
  return target;
}
