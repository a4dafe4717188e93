#pragma once
#include <cstdint>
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

}  // namespace RE50
