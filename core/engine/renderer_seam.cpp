#include "core/engine/renderer_seam.h"

#include "core/assets/asset_manager.h"
#include "core/assets/loader.h"
#include "core/engine/engine.h"
#include "core/render/renderer.h"
#include "core/settings/settings.h"
#include "platform/platform.h"
#include "platform/renderer/renderer_impl.h"
#include "platform/renderer/renderer_platform.h"

namespace RE50 {

namespace {

TPlatform* EnginePlatform() {
  TEngine* engine = GetEngine();
  return engine != nullptr ? engine->GetPlatform() : nullptr;
}

}  // namespace

void CreateRenderer() {
  if (TRenderer::HasInstance()) {
    return;
  }
  TRenderer& renderer = TRenderer::Instance();
  TEngine* engine = GetEngine();
  if (engine == nullptr) {
    return;
  }
  ConnectRendererToPlatform(*engine->GetPlatform());
  // The command line may still change it (the platform passes "fps" on).
  renderer.SetOption("fps", IsEnabled("fps") ? "1" : "0");
  // The back end holds the loader still while the device is lost or reset,
  // so that no texture is made for a device that is going away.
  TRendererHostHooks& host = renderer.BackEnd().Hooks();
  host.pauseLoader = [] {
    if (TLoader* loader = TLoader::Get()) {
      loader->Pause();
    }
  };
  host.resumeLoader = [] {
    if (TLoader* loader = TLoader::Get()) {
      loader->Resume();
    }
  };
  if (TAssetManager* assets = engine->GetAssetManager()) {
    assets->SetRendererMutex(&renderer.Data().mutex);
    assets->SetNullDeviceQuery([] {
      const TRendererHostHooks& hooks = TRenderer::Instance().BackEnd().Hooks();
      return hooks.hasGraphics && !hooks.hasGraphics();
    });
  }
}

void DestroyRenderer() {
  if (!TRenderer::HasInstance()) {
    return;
  }
  // Nothing may make a new renderer on the way down: the platform's device
  // callbacks and the assets forget this one first.
  if (TPlatform* platform = EnginePlatform()) {
    DisconnectRendererFromPlatform(*platform);
  }
  if (TAssetManager* assets = GetAssetManager()) {
    assets->SetRendererMutex(nullptr);
    assets->SetNullDeviceQuery(nullptr);
  }
  TRenderer::DestroyInstance();
}

bool IsRendererReady() {
  if (!TRenderer::HasInstance()) {
    return false;
  }
  TRendererImpl& backEnd = TRenderer::Instance().BackEnd();
  return backEnd.GetDevice() != nullptr && backEnd.IsDeviceOk();
}

void GetDisplaySize(int32_t& width, int32_t& height) {
  if (TRenderer::HasInstance()) {
    const TRect viewport = TRenderer::Instance().GetViewport();
    width = viewport.Width();
    height = viewport.Height();
    return;
  }
  TPlatform* platform = EnginePlatform();
  width = platform != nullptr ? platform->gameWidth : 0;
  height = platform != nullptr ? platform->gameHeight : 0;
}

void PushCurrentViewport() {
  if (TRenderer::HasInstance()) {
    TRenderer& renderer = TRenderer::Instance();
    renderer.PushViewport(renderer.GetViewport());
  }
}

void ApplyDisplayToRenderer(int32_t width, int32_t height) {
  if (!TRenderer::HasInstance()) {
    return;
  }
  TRenderer& renderer = TRenderer::Instance();
  renderer.SetOption("initcache", "1");
  renderer.SetOption("width", TString::Format("%d", width));
  renderer.SetOption("height", TString::Format("%d", height));
  renderer.PopClipRect();
  renderer.PushClipRect(TRect(0, 0, width, height));
}

}  // namespace RE50
