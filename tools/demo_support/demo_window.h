#pragma once
#include <cstdint>
#include <functional>

#include "platform/host/framework/host_framework.h"
#include "tools/demo_support/demo_renderer.h"

namespace RE50 {

class TGfxDevice;

// What a drawing demo draws. build makes the scene on the first frame with a
// device, and again after release dropped it; draw steps and draws one frame
// (time in seconds); release drops the scene's textures before the device
// goes. build or draw answering false ends the demo with exit code 1.
struct TDemoHooks {
  std::function<bool()> build;
  std::function<bool(TGfxDevice& device, double time)> draw;
  std::function<void()> release;
};

// A drawing demo's window and main loop: the framework's window with the
// renderer on an OpenGL device behind it, the clip rectangle and viewport on
// the whole picture, --screenshot taken after each frame. The renderer goes
// with the window, so whatever still holds its resources (an asset manager,
// the scene) is made after the window.
class TDemoWindow {
 public:
  // Opens the window; Ok() is false after "<program>: no display".
  TDemoWindow(const char* program, const char* title, int32_t width, int32_t height);
  ~TDemoWindow();
  TDemoWindow(const TDemoWindow&) = delete;
  TDemoWindow& operator=(const TDemoWindow&) = delete;

  bool Ok() const { return open; }
  // Runs the main loop until the demo quits; answers its exit code.
  int32_t Run(TDemoOptions options, TDemoHooks scene);

 private:
  THostFramework framework;
  const char* program;
  int32_t width;
  int32_t height;
  bool open = false;
};

}  // namespace RE50
