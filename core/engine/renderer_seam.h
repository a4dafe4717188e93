#pragma once
#include <cstdint>

namespace RE50 {

// The renderer's place in start-up, shutdown and the frame: the engine and
// the window manager reach the renderer only through these.

// Makes the renderer when it does not exist yet (start-up, and every display
// change) and plugs it into the engine's platform and asset loader.
void CreateRenderer();
// Unplugs the renderer from the platform and the assets, then destroys it.
void DestroyRenderer();
// Whether the renderer exists and has a working device to draw with.
bool IsRendererReady();
// The renderer's viewport size (the platform's game size without a
// renderer), against which the root screen is sized.
void GetDisplaySize(int32_t& width, int32_t& height);
// Start of the main loop: the current viewport goes on the viewport stack.
void PushCurrentViewport();
// A display was applied: the renderer's cache, size and base clip follow it.
void ApplyDisplayToRenderer(int32_t width, int32_t height);

}  // namespace RE50
