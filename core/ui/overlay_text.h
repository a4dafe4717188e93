#pragma once
#include <memory>

#include "core/render/renderer.h"

namespace RE50 {

// The renderer's debug overlay text as rich text: an empty 512 by 512 box,
// the built-in font at size 16, red. The engine gives the renderer this
// maker at start-up.
std::unique_ptr<TOverlayText> MakeRichOverlayText();

}  // namespace RE50
