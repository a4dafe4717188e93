/*
 * Starts the renderer on a recording device and puts a screen of the given size on the window
 * manager. Teardown clears the windows before destroying the renderer.
 */
#include "bench/support/bench_screen.h"

#include "core/render/renderer.h"
#include "core/ui/modal_window.h"
#include "platform/renderer/renderer_impl.h"

namespace RE50 {

TBenchScreen::TBenchScreen(int32_t width, int32_t height) : device(width, height) {
  StartRendererOnDevice(device, width, height);
  screen = new TScreen();
  manager.SetScreen(screen);
  screen->SetSize(width, height);
}

TBenchScreen::~TBenchScreen() {
  manager.DestroyAll();
  TRenderer::DestroyInstance();
}

void TBenchScreen::ClearDevice() {
  device.Calls().clear();
  device.Draws().clear();
}

}  // namespace RE50
