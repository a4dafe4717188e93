#pragma once
#include <cstdint>
#include <filesystem>
#include <vector>

#include "core/base/math_types.h"

namespace RE50 {

// Where the running game's area lies in the back buffer: at the letterbox
// offset of a letterboxed full screen, else at its top left. Empty while
// there is no engine.
TRect GameAreaInBackBuffer();
// The game area's pixels as the last frame drew them (0xAARRGGBB, top row
// first); empty without a device.
std::vector<uint32_t> ReadGameArea();
// A picture read so (width by height) as the screen shows it, the back
// buffer's alpha left out, written as a PNG file for a person to look at
// (its folder made when missing); nothing for a picture of another size.
void SaveGameAreaShot(std::vector<uint32_t> pixels, int32_t width, int32_t height, const std::filesystem::path& file);

}  // namespace RE50
