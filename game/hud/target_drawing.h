#pragma once
#include <cstdint>
#include <memory>

#include "core/base/math_types.h"

namespace RE50 {
class TTexture;
}

// A new render target, transparent but for the part of the picture that
// falls inside the visible rectangle: the picture is drawn at scale 1 with
// its centre at the target's centre moved by the shift, clipped to the
// rectangle. A fresh target each time, because a target starts transparent
// and is not cleared reliably once drawn into. Null while a frame is being
// drawn (render-target blocks may not nest in a drawing block) or when no
// target can be made.
std::shared_ptr<RE50::TTexture> DrawPartIntoNewTarget(const std::shared_ptr<RE50::TTexture>& picture, int32_t width,
                                                      int32_t height, const RE50::TPoint& shift,
                                                      const RE50::TRect& visible);
