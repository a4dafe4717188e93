#pragma once
#include <cstdint>

#include "core/ui/window_manager.h"
#include "platform/host/gfx/recording_gfx_device.h"

namespace RE50 {

class TScreen;

// A window manager with a screen of the size, the renderer started on the
// recording device: the window tree's own work measured without a display.
// Gone with it: the windows, then the renderer.
class TBenchScreen {
 public:
  TBenchScreen(int32_t width, int32_t height);
  ~TBenchScreen();
  TBenchScreen(const TBenchScreen&) = delete;
  TBenchScreen& operator=(const TBenchScreen&) = delete;

  TWindowManager& Manager() { return manager; }
  TScreen* Screen() { return screen; }
  // Forgets what the device recorded (between timed frames).
  void ClearDevice();

 private:
  TRecordingGfxDevice device;
  TWindowManager manager;
  TScreen* screen = nullptr;
};

}  // namespace RE50
