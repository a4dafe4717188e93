#pragma once
#include <benchmark/benchmark.h>

#include <cstdint>

#include "platform/host/framework/host_framework.h"
#include "platform/host/gfx/gl_gfx_device.h"

namespace RE50 {

// One window with its OpenGL back buffer for a whole benchmark program, made
// on first use.
class TBenchWindow {
 public:
  static TBenchWindow& Get(const char* title, int32_t width, int32_t height);

  bool Ready() const { return ready; }
  THostFramework& Framework() { return framework; }
  int32_t Width() const { return width; }
  int32_t Height() const { return height; }
  // A device host over the window's back buffer.
  TGlGfxDevice::THost DeviceHost();

 private:
  TBenchWindow(const char* title, int32_t width, int32_t height);

  THostFramework framework;
  int32_t width;
  int32_t height;
  bool ready = false;
};

// Starts the renderer on a new OpenGL device over the window, as a device
// reset does, with the draw cache made, no frame report and the clip set to
// the whole back buffer. Null, with the benchmark skipped for the reason,
// when there is no window or the device does not start.
TGlGfxDevice* StartBenchRenderer(benchmark::State& state, TBenchWindow& window);

}  // namespace RE50
