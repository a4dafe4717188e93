/*
 * Keeps one OpenGL window for the whole program and starts the engine's renderer in it. DeviceHost
 * gives the GL device callbacks into the window's framework. StartBenchRenderer builds that
 * device, hands it to the renderer and sets the renderer's target and clip to the window.
 */
#include "bench/support/bench_window.h"

#include <memory>
#include <utility>

#include "core/render/renderer.h"
#include "platform/renderer/renderer_impl.h"

namespace RE50 {

TBenchWindow& TBenchWindow::Get(const char* title, int32_t width, int32_t height) {
  // A function-local static: the first call's title and size win, and every later call gets that
  // same window.
  static TBenchWindow window(title, width, height);
  return window;
}

TBenchWindow::TBenchWindow(const char* title, int32_t width, int32_t height) : width(width), height(height) {
  if (!framework.Init() || !framework.CreateWindow(title)) {
    // Each failed step returns with ready still false; StartBenchRenderer then skips the
    // benchmark.
    return;
  }
  TDeviceSettings settings;
  settings.width = width;
  settings.height = height;
  if (!framework.ChangeDevice(settings)) {
    return;
  }
  framework.Device().BindBackBuffer();
  ready = true;
}

TGlGfxDevice::THost TBenchWindow::DeviceHost() {
  TGlGfxDevice::THost host;
  // The callbacks hold this, which the static window in Get keeps alive for the whole run.
  host.bindBackBuffer = [this] { framework.Device().BindBackBuffer(); };
  host.backBufferDepth = [this](bool make) { return framework.Device().DepthPlanes(make); };
  host.backBufferSize = [this] { return TPoint(width, height); };
  return host;
}

TGlGfxDevice* StartBenchRenderer(benchmark::State& state, TBenchWindow& window) {
  if (!window.Ready()) {
    state.SkipWithError("no display or graphics device");
    return nullptr;
  }
  auto device = std::make_unique<TGlGfxDevice>(window.DeviceHost());
  if (!device->Init()) {
    state.SkipWithError(device->LastError());
    return nullptr;
  }
  TGlGfxDevice* gfx = device.get();
  TRenderer& renderer = TRenderer::Instance();
  renderer.BackEnd().AdoptDevice(std::move(device));
  renderer.BackEnd().SetTargetSize(window.Width(), window.Height());
  renderer.BackEnd().OnDeviceEvent(2);
  renderer.BackEnd().OnDeviceEvent(1);
  renderer.BackEnd().OnDeviceEvent(0);
  renderer.SetOption("initcache", "1");
  renderer.SetOption("fps", "0");
  renderer.PushClipRect(TRect(0, 0, window.Width(), window.Height()));
  return gfx;
}

}  // namespace RE50
