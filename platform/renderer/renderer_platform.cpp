#include "platform/renderer/renderer_platform.h"

#include <SDL.h>

#include <memory>

#include "core/log/log.h"
#include "core/render/renderer.h"
#include "platform/host/framework/host_framework.h"
#include "platform/host/gfx/gl_gfx_device.h"
#include "platform/host/gfx/replay_gfx_device.h"
#include "platform/platform.h"
#include "platform/renderer/renderer_impl.h"
#include "platform/renderer/system_cursor_texture.h"

namespace RE50 {

namespace {

TGlGfxDevice::THost DeviceHost(THostFramework& framework) {
  TGlGfxDevice::THost host;
  host.bindBackBuffer = [&framework] { framework.Device().BindBackBuffer(); };
  host.backBufferDepth = [&framework](bool make) { return framework.Device().DepthPlanes(make); };
  host.backBufferSize = [&framework] {
    const TBackBufferDesc& buffer = framework.Device().BackBuffer();
    return TPoint(buffer.width, buffer.height);
  };
  host.setCursorImage = [&framework](const uint32_t* pixels, int32_t width, int32_t height,
                                     int32_t hotX, int32_t hotY) {
    return framework.Window().SetCursorImage(pixels, width, height, hotX, hotY);
  };
  return host;
}

void MakeDevice(TPlatform& platform) {
  auto device = std::make_unique<TGlGfxDevice>(DeviceHost(platform.Framework()));
  if (!device->Init()) {
    LogFormat("ERROR: the graphics device cannot draw: %s", device->LastError());
    return;
  }
  // The device lives from the created event to the destroyed event, like
  // the GL context it draws with. Frames reach it through the replaying
  // device, so a screen at rest is not drawn again.
  TRenderer::Instance().BackEnd().AdoptDevice(std::make_unique<TReplayGfxDevice>(std::move(device)));
}

TReplayGfxDevice* ReplayDevice() {
  return dynamic_cast<TReplayGfxDevice*>(TRenderer::Instance().BackEnd().GetDevice());
}

}  // namespace

void ConnectRendererToPlatform(TPlatform& platform) {
  TRenderer& renderer = TRenderer::Instance();
  TRendererImpl& backEnd = renderer.BackEnd();
  TPlatformHooks& hooks = platform.Hooks();
  hooks.deviceEvent = [&platform](int32_t kind) {
    TRendererImpl& impl = TRenderer::Instance().BackEnd();
    if (kind == kDeviceCreated) {
      MakeDevice(platform);
    }
    if (TReplayGfxDevice* replay = ReplayDevice()) {
      replay->Forget();
    }
    impl.OnDeviceEvent(kind);
    if (kind == kDeviceDestroyed) {
      impl.FreeDevice();
    }
  };
  hooks.setTargetSize = [](int32_t width, int32_t height) {
    TRenderer::Instance().BackEnd().SetTargetSize(width, height);
  };
  hooks.resetRenderState = [] { TRenderer::Instance().BackEnd().ResetAppliedState(); };
  hooks.lockRenderer = [] { TRenderer::Instance().Data().mutex.Lock(); };
  hooks.unlockRenderer = [] { TRenderer::Instance().Data().mutex.Unlock(); };
  hooks.setRendererOption = [](const TString& key, const TString& value) {
    TRenderer::Instance().SetOption(key, value);
  };
  hooks.setDeviceCursor = [](const std::shared_ptr<TTexture>& texture, int32_t hotX,
                             int32_t hotY) {
    TRenderer::Instance().BackEnd().SetCursor(texture, hotX, hotY);
  };
  hooks.loadSystemCursor = [] { return LoadSystemCursorTexture(); };
  // A context the device cannot draw with (too old a GL, shaders that do not
  // build) is turned down, so the game does not wait at a black window.
  hooks.whyDeviceCannotDraw = [&platform] {
    TGlGfxDevice probe(DeviceHost(platform.Framework()));
    return probe.Init() ? TString() : TString(probe.LastError());
  };
  hooks.toggleDebugOverlay = [] { TRenderer::Instance().ToggleDebugOverlay(); };
  hooks.resourceQuery = [](bool start) {
    TRenderer::Instance().BackEnd().CreateResourceQuery(start);
  };
  hooks.reportResourceStats = [] { TRenderer::Instance().BackEnd().ReportResourceStats(); };
  hooks.beginFrame = [](std::function<void()> clearBackBuffer) {
    TReplayGfxDevice* replay = ReplayDevice();
    if (replay == nullptr) {
      return false;
    }
    replay->BeginFrame(std::move(clearBackBuffer));
    return true;
  };
  hooks.endFrame = [] {
    TReplayGfxDevice* replay = ReplayDevice();
    if (replay == nullptr) {
      return true;
    }
    const bool changed = replay->EndFrame();
    // Errors of the calls played now, reported as if made at once (an
    // out-of-memory answer frees what the renderer can spare).
    TRenderer::Instance().BackEnd().ReportDeviceError(replay->LastPlayResult(), __LINE__);
    return changed;
  };

  // The framework's hot keys as the renderer sets them up: Pause stops time
  // and rendering (Alt+Enter is the platform's; Escape is no hot key).
  platform.Framework().SetPauseHotKey(true);

  TRendererHostHooks& host = backEnd.Hooks();
  host.letterboxOffset = [&platform] { return platform.GetLetterboxOffset(); };
  host.embedded = [&platform] { return platform.embedded; };
  host.getViewportScale = [&platform] { return platform.viewportScale; };
  host.setViewportScale = [&platform](float scale) { platform.viewportScale = scale; };
  host.clientSize = [&platform] { return platform.Framework().Window().DrawableSize(); };
  host.cursorPosition = [&platform] { return platform.Framework().CursorPosition(); };
  host.moveCursor = [&platform](int32_t x, int32_t y) {
    SDL_Window* window = platform.Framework().Window().Handle();
    if (window != nullptr) {
      SDL_WarpMouseInWindow(window, x, y);
    }
  };
  host.hasGraphics = [&platform] { return platform.Framework().IsInitialised(); };
}

void DisconnectRendererFromPlatform(TPlatform& platform) {
  platform.Framework().SetPauseHotKey(false);
  TPlatformHooks& hooks = platform.Hooks();
  hooks.deviceEvent = nullptr;
  hooks.setTargetSize = nullptr;
  hooks.resetRenderState = nullptr;
  hooks.lockRenderer = nullptr;
  hooks.unlockRenderer = nullptr;
  hooks.setRendererOption = nullptr;
  hooks.setDeviceCursor = nullptr;
  hooks.loadSystemCursor = nullptr;
  hooks.whyDeviceCannotDraw = nullptr;
  hooks.toggleDebugOverlay = nullptr;
  hooks.resourceQuery = nullptr;
  hooks.reportResourceStats = nullptr;
  hooks.beginFrame = nullptr;
  hooks.endFrame = nullptr;
}

}  // namespace RE50
