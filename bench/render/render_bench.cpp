// 10,000 coloured quads a frame: through the renderer front end (effects,
// draw cache, back end state diff, GL device) against the same quads in one
// hand-written OpenGL draw. Needs a display: run under xvfb-run.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "core/render/effect.h"
#include "core/render/renderer.h"
#include "platform/host/framework/host_framework.h"
#include "platform/host/gfx/gl_gfx_device.h"
#include "platform/host/gfx/gl_reference_draw.h"
#include "platform/renderer/renderer_impl.h"

namespace RE50 {
namespace {

constexpr int32_t kWidth = 800;
constexpr int32_t kHeight = 600;
constexpr int kQuads = 10000;

// One window and device for the whole program.
struct TScene {
  TScene() {
    if (!framework.Init() || !framework.CreateWindow("render_bench")) {
      return;
    }
    TDeviceSettings settings;
    settings.width = kWidth;
    settings.height = kHeight;
    if (!framework.ChangeDevice(settings)) {
      return;
    }
    framework.Device().BindBackBuffer();
    // Quads as the texture code builds them: four-vertex fans of kind 2.
    quads.resize(static_cast<size_t>(kQuads) * 4);
    triangles.resize(static_cast<size_t>(kQuads) * 6);
    for (int i = 0; i < kQuads; ++i) {
      const float x = static_cast<float>((i * 37) % (kWidth - 16));
      const float y = static_cast<float>((i * 53) % (kHeight - 16));
      const TVec2 corners[4] = {{x, y}, {x + 16, y}, {x + 16, y + 16}, {x, y + 16}};
      const TVec2 uv[2] = {{0, 0}, {1, 1}};
      const TColor color(static_cast<float>(i % 7) / 7.0f, static_cast<float>(i % 5) / 5.0f,
                         static_cast<float>(i % 3) / 3.0f, 0.5f);
      MakeQuad(&quads[static_cast<size_t>(i) * 4], corners, uv, 0.5f, color);
      static constexpr int kOrder[6] = {0, 1, 2, 0, 2, 3};
      for (int k = 0; k < 6; ++k) {
        triangles[static_cast<size_t>(i) * 6 + k] = quads[static_cast<size_t>(i) * 4 + kOrder[k]];
      }
    }
    ready = true;
  }

  THostFramework framework;
  std::vector<TColorVertex> quads;
  std::vector<TColorVertex> triangles;
  bool ready = false;
};

TScene& Scene() {
  static TScene scene;
  return scene;
}

void BM_FrontEnd10000Quads(benchmark::State& state) {
  TScene& scene = Scene();
  if (!scene.ready) {
    state.SkipWithError("no display or graphics device");
    return;
  }
  TGlGfxDevice::THost host;
  host.bindBackBuffer = [&scene] { scene.framework.Device().BindBackBuffer(); };
  host.backBufferSize = [] { return TPoint(kWidth, kHeight); };
  auto device = std::make_unique<TGlGfxDevice>(host);
  if (!device->Init()) {
    state.SkipWithError(device->LastError());
    return;
  }
  TGlGfxDevice& gfx = *device;
  TRenderer& renderer = TRenderer::Instance();
  renderer.BackEnd().AdoptDevice(std::move(device));
  renderer.BackEnd().SetTargetSize(kWidth, kHeight);
  renderer.BackEnd().OnDeviceEvent(2);
  renderer.BackEnd().OnDeviceEvent(1);
  renderer.BackEnd().OnDeviceEvent(0);
  renderer.SetOption("initcache", "1");
  renderer.SetOption("fps", "0");
  renderer.PushClipRect(TRect(0, 0, kWidth, kHeight));
  for (auto _ : state) {
    gfx.Clear(true, true, 0xFF000000u, 1.0f);
    renderer.BeginDraw();
    renderer.Begin2d();
    for (int i = 0; i < kQuads; ++i) {
      renderer.DrawVertices(kPrimTriangleFan,
                            TVertexSet::MakeKind2(&scene.quads[static_cast<size_t>(i) * 4], 4));
    }
    renderer.End2d();
    renderer.EndDraw(false);
    TGlReferenceDraw::Finish();
  }
  state.counters["quads"] = kQuads;
  // The one-call figure the draw cache is sized from: the device's own, as
  // the engine's wiring gives it.
  state.counters["max_primitives"] = renderer.BackEnd().MaxPrimitiveCount();
  TRenderer::DestroyInstance();
}
BENCHMARK(BM_FrontEnd10000Quads)->Unit(benchmark::kMillisecond);

void BM_HandWrittenGl10000Quads(benchmark::State& state) {
  TScene& scene = Scene();
  if (!scene.ready) {
    state.SkipWithError("no display or graphics device");
    return;
  }
  scene.framework.Device().BindBackBuffer();
  TGlReferenceDraw reference;
  if (!reference.Init(kWidth, kHeight)) {
    state.SkipWithError("the reference shaders do not build");
    return;
  }
  TGlGfxDevice::THost host;
  host.bindBackBuffer = [&scene] { scene.framework.Device().BindBackBuffer(); };
  host.backBufferSize = [] { return TPoint(kWidth, kHeight); };
  TGlGfxDevice clearer(host);  // clears the same way as the front-end run
  clearer.Init();
  for (auto _ : state) {
    clearer.Clear(true, true, 0xFF000000u, 1.0f);
    reference.Draw(scene.triangles.data(), static_cast<int32_t>(scene.triangles.size()));
    TGlReferenceDraw::Finish();
  }
  state.counters["quads"] = kQuads;
}
BENCHMARK(BM_HandWrittenGl10000Quads)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace RE50
