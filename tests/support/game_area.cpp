#include "tests/support/game_area.h"

#include "core/engine/engine.h"
#include "core/render/renderer.h"
#include "platform/host/gfx/gfx_device.h"
#include "platform/platform.h"
#include "platform/renderer/renderer_impl.h"

namespace RE50 {

TRect GameAreaInBackBuffer() {
  TEngine* engine = GetEngine();
  TPlatform* platform = engine != nullptr ? engine->GetPlatform() : nullptr;
  if (platform == nullptr) {
    return TRect();
  }
  const TPoint origin = platform->GetLetterboxOffset();
  return TRect(origin.x, origin.y, origin.x + platform->gameWidth, origin.y + platform->gameHeight);
}

std::vector<uint32_t> ReadGameArea() {
  std::vector<uint32_t> pixels;
  const TRect area = GameAreaInBackBuffer();
  TGfxDevice* device = TRenderer::HasInstance() ? TRenderer::Instance().BackEnd().GetDevice() : nullptr;
  if (device == nullptr || area.Width() <= 0 || device->ReadPixels(area, pixels) != 0) {
    pixels.clear();
  }
  return pixels;
}

}  // namespace RE50
