#pragma once
#include <cstdint>

namespace RE50 {

// The renderer's place in start-up, shutdown and the frame. The renderer
// (front end and back end) is built separately; until it is linked in these
// answer as an engine without a renderer does: nothing is created, the
// renderer is never ready, and the display size is the platform's game size.
// The renderer's creation slots into CreateRenderer.

// Makes sure the renderer exists (start-up, and every display change).
void CreateRenderer();
void DestroyRenderer();
// Whether the renderer can draw now.
bool IsRendererReady();
// The renderer's viewport size, against which the root screen is sized.
void GetDisplaySize(int32_t& width, int32_t& height);
// Start of the main loop: the current viewport goes on the viewport stack.
void PushCurrentViewport();

}  // namespace RE50
