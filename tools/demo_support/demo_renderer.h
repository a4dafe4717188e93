#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/host/framework/host_framework.h"

namespace RE50 {

// Fills the device callbacks so that the renderer's back end draws on an
// OpenGL device made on the framework's context: created, reset (with the
// draw cache and the back buffer's size), lost and destroyed. releaseScene
// runs before the device goes, so the demo can drop its textures. A device
// that cannot start prints "<program>: <reason>" and quits with 1. Closing
// the window quits with 0.
void ConnectDemoRenderer(THostFramework& framework, THostCallbacks& callbacks, const char* program,
                         std::function<void()> releaseScene);

// Saves the back buffer's top-left width x height pixels as an opaque PNG,
// then quits with 0, or with 1 after "<program>: cannot write <path>".
void SaveDemoScreenshotAndQuit(THostFramework& framework, const std::string& path, int32_t width,
                               int32_t height, const char* program);

// Writes 32-bit pixels (bytes blue, green, red, alpha; rows top down) as a
// PNG, replacing the file atomically; opaque sets every alpha to 255 first.
bool WriteDemoPng(const std::string& path, std::vector<uint32_t> pixels, int32_t width, int32_t height,
                  bool opaque);

}  // namespace RE50
