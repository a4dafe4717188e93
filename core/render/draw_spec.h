#pragma once
#include <cstdint>

#include "core/base/math_types.h"

namespace RE50 {

// Flag bits of a draw specification.
enum TDrawFlags : int32_t {
  kDrawFlipHorizontal = 0x01,
  kDrawFlipVertical = 0x02,
  kDrawSourceRect = 0x04,    // draw only sourceRect of the image
  kDrawOffset = 0x08,        // offset is the image point put at the origin
  kDrawFlipInPlace = 0x10,   // flips swap corners instead of mirroring about the origin
  kDrawQuarterTurn = 0x20,   // the source rectangle lies turned a quarter in its texture
};

// What every textured draw takes: where (a 2D transform, row vectors, row 2
// the position), which part of the image, how opaque and tinted, flips and
// the blend mode (-1 keeps the renderer's current one).
struct TDrawSpec {
  explicit TDrawSpec(const TVec2& position = TVec2(), float alpha = 1.0f, float scale = 1.0f,
                     int32_t flags = 0)
      : alpha(alpha), flags(flags) {
    if (scale != 1.0f) {
      transform.Scale(scale);
    }
    transform.rows[2] = TVec3(position.x, position.y, 1.0f);
  }

  TMat3 transform;
  TVec2 offset;
  TColor colour = TColor(1.0f, 1.0f, 1.0f, 1.0f);
  float alpha = 1.0f;
  TRect sourceRect;
  int32_t flags = 0;
  int32_t blendMode = -1;
};

}  // namespace RE50
