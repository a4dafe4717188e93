#include "core/engine/renderer_seam.h"

#include "core/engine/engine.h"
#include "platform/platform.h"

namespace RE50 {

void CreateRenderer() {}

void DestroyRenderer() {}

bool IsRendererReady() {
  return false;
}

void GetDisplaySize(int32_t& width, int32_t& height) {
  TEngine* engine = GetEngine();
  TPlatform* platform = engine != nullptr ? engine->GetPlatform() : nullptr;
  width = platform != nullptr ? platform->gameWidth : 0;
  height = platform != nullptr ? platform->gameHeight : 0;
}

void PushCurrentViewport() {}

}  // namespace RE50
