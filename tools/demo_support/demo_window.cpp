/*
 * Owns the framework window and drives a demo through its hooks: Run connects the renderer, then
 * each frame sets the clip rectangle and viewport once, builds the scene when needed, draws it and
 * lets the options take the screenshot.
 */
#include "tools/demo_support/demo_window.h"

#include <cstdio>
#include <utility>

#include "core/render/renderer.h"
#include "platform/renderer/renderer_impl.h"

namespace RE50 {

TDemoWindow::TDemoWindow(const char* program, const char* title, int32_t width, int32_t height)
    : program(program), width(width), height(height) {
  // The window is only made after Init succeeds.
  open = framework.Init() && framework.CreateWindow(title);
  if (!open) {
    std::fprintf(stderr, "%s: no display\n", program);
  }
}

TDemoWindow::~TDemoWindow() {
  if (open) {
    TRenderer::DestroyInstance();
  }
}

int32_t TDemoWindow::Run(TDemoOptions options, TDemoHooks scene) {
  TRenderer& renderer = TRenderer::Instance();
  TRendererImpl& backEnd = renderer.BackEnd();
  bool framed = false;
  bool built = false;
  bool failed = false;
  THostCallbacks callbacks;
  // Clearing built makes the next frame with a new device build the scene again.
  ConnectDemoRenderer(framework, callbacks, program, [&] {
    built = false;
    if (scene.release) {
      scene.release();
    }
  });
  callbacks.frameRender = [&](double time, float) {
    if (backEnd.GetDevice() == nullptr || failed) {
      return;
    }
    if (!framed) {
      framed = true;
      renderer.PushClipRect(TRect(0, 0, width, height));
      renderer.SetViewport(TRect(0, 0, width, height));
    }
    if (!built) {
      built = true;
      // A missing build hook counts as success.
      failed = scene.build && !scene.build();
    }
    // draw is called without a check, so each demo must supply it.
    failed = failed || !scene.draw(*backEnd.GetDevice(), time);
    if (failed) {
      framework.PostQuit(1);
      return;
    }
    options.AfterFrame(framework, width, height, program);
  };
  const int32_t exitCode = RunDemoLoop(framework, std::move(callbacks), width, height, program);
  // release can run here a second time after the device's destroy callback, so it must cope with
  // an already dropped scene.
  if (scene.release) {
    scene.release();
  }
  return exitCode;
}

}  // namespace RE50
