/*
 * Finds the running game's rectangle in the back buffer from the platform's letterbox offset and
 * game size, reads that rectangle's pixels through the renderer's device, and writes such a read
 * as a PNG file.
 */
#include "tests/support/game_area.h"

#include <fstream>

#include "core/image/image_codecs.h"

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
  // For example, offset (160,0) with a 640x480 game gives the rect from (160,0) to (800,480).
  const TPoint origin = platform->GetLetterboxOffset();
  return TRect(origin.x, origin.y, origin.x + platform->gameWidth, origin.y + platform->gameHeight);
}

std::vector<uint32_t> ReadGameArea() {
  std::vector<uint32_t> pixels;
  const TRect area = GameAreaInBackBuffer();
  TGfxDevice* device = TRenderer::HasInstance() ? TRenderer::Instance().BackEnd().GetDevice() : nullptr;
  // A nonzero ReadPixels result counts as failure, and any pixels it left are cleared, so callers
  // get either an empty vector or the whole area.
  if (device == nullptr || area.Width() <= 0 || device->ReadPixels(area, pixels) != 0) {
    pixels.clear();
  }
  return pixels;
}

void SaveGameAreaShot(std::vector<uint32_t> pixels, int32_t width, int32_t height, const std::filesystem::path& file) {
  for (uint32_t& pixel : pixels) {
    // Alpha is forced to 0xff so the PNG is opaque, as on screen, whatever alpha the back buffer
    // held.
    pixel |= 0xff000000u;
  }
  std::vector<uint8_t> bytes;
  // The size is compared as size_t products, so a picture read from an area of another size writes
  // no file.
  if (width <= 0 || height <= 0 || pixels.size() != static_cast<size_t>(width) * static_cast<size_t>(height) ||
      !EncodePng(pixels.data(), static_cast<uint32_t>(width), static_cast<uint32_t>(height),
                 static_cast<uint32_t>(width) * sizeof(uint32_t), bytes)) {
    return;
  }
  std::filesystem::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace RE50
