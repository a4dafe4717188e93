// 10,000 coloured quads a frame: through the renderer front end (effects,
// draw cache, back end state diff, GL device) against the same quads in one
// hand-written OpenGL draw. Needs a display: run under xvfb-run.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <vector>

#include "bench/support/bench_window.h"
#include "core/render/effect.h"
#include "core/render/renderer.h"
#include "platform/host/gfx/gl_reference_draw.h"
#include "platform/renderer/renderer_impl.h"

namespace RE50 {
namespace {

constexpr int32_t kWidth = 800;
constexpr int32_t kHeight = 600;
constexpr int kQuads = 10000;

// The quads, made once for the whole program.
struct TScene {
  TScene() {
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
  }

  std::vector<TColorVertex> quads;
  std::vector<TColorVertex> triangles;
};

TScene& Scene() {
  static TScene scene;
  return scene;
}

TBenchWindow& Window() { return TBenchWindow::Get("render_bench", kWidth, kHeight); }

void BM_FrontEnd10000Quads(benchmark::State& state) {
  TGlGfxDevice* gfx = StartBenchRenderer(state, Window());
  if (gfx == nullptr) {
    return;
  }
  TScene& scene = Scene();
  TRenderer& renderer = TRenderer::Instance();
  for (auto _ : state) {
    gfx->Clear(true, true, 0xFF000000u, 1.0f);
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
  TBenchWindow& window = Window();
  if (!window.Ready()) {
    state.SkipWithError("no display or graphics device");
    return;
  }
  TScene& scene = Scene();
  window.Framework().Device().BindBackBuffer();
  TGlReferenceDraw reference;
  if (!reference.Init(kWidth, kHeight)) {
    state.SkipWithError("the reference shaders do not build");
    return;
  }
  TGlGfxDevice clearer(window.DeviceHost());  // clears the same way as the front-end run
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
