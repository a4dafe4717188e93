// A rigged model of 10,000 triangles a frame, skinned on the CPU, toon-shaded
// and inked through its effect chain (TSkinnedModel::Render: pose, skin,
// effects, draw cache, back end, GL device), against the same triangles in
// their bind pose in one toon draw straight to the back end. The figure to
// read is the ratio of the two frame times. Needs a display: run it under
// xvfb-run.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "core/assets/asset_manager.h"
#include "core/files/asset_index.h"
#include "core/model3d/container_file.h"
#include "core/model3d/model.h"
#include "core/model3d/skin_mesh.h"
#include "core/render/effect_3d.h"
#include "core/render/renderer.h"
#include "core/sprite/key_frame_animation.h"
#include "core/tasks/clock.h"
#include "platform/host/framework/host_framework.h"
#include "platform/host/gfx/gl_gfx_device.h"
#include "platform/host/gfx/gl_reference_draw.h"
#include "platform/renderer/renderer_impl.h"
#include "tools/l3d_dump/l3d_samples.h"

namespace RE50 {
namespace {

// The back buffer size feeds the device settings, the clip rect, the viewport, the host's back
// buffer size callback and the projection's aspect ratio.
constexpr int32_t kWidth = 800;
constexpr int32_t kHeight = 600;
// 50 segments round, 100 ring gaps along: 2 x 50 x 100 triangles.
constexpr int kSegments = 50;
// 101 rings leave 100 gaps between them, so the rig has 2 x 50 x 100 = 10,000 triangles; the
// skinned benchmark's triangle counter uses kRings - 1 for the same reason.
constexpr int kRings = 101;

// xs = 2 x 600 / 800 = 1.5 narrows x against y to undo the 4:3 window; 0.1 and 100 enter as near
// and far in depth = 100 / 99.9, about 1.001, and in the last row's -0.1 x depth.
TMat4 Perspective() {
  constexpr float ys = 2.0f;
  constexpr float xs = ys * kHeight / kWidth;
  constexpr float depth = 100.0f / (100.0f - 0.1f);
  return TMat4(xs, 0, 0, 0, 0, ys, 0, 0, 0, 0, depth, 1, 0, 0, -0.1f * depth, 0);
}

// One window, device, asset manager and rig for the whole program.
struct TScene {
  // Each failed step returns early and leaves ready false, so both benchmarks skip with an error
  // instead of drawing; the steps run in order: window, back buffer, GL device, back end, light,
  // then the rig on disk.
  TScene() {
    if (!framework.Init() || !framework.CreateWindow("model_bench")) {
      return;
    }
    TDeviceSettings settings;
    settings.width = kWidth;
    settings.height = kHeight;
    if (!framework.ChangeDevice(settings)) {
      return;
    }
    framework.Device().BindBackBuffer();
    TGlGfxDevice::THost host;
    // The callbacks capture this; the scene is a function-local static, so its address stays valid
    // for the program's life.
    host.bindBackBuffer = [this] { framework.Device().BindBackBuffer(); };
    host.backBufferDepth = [this](bool make) { return framework.Device().DepthPlanes(make); };
    host.backBufferSize = [] { return TPoint(kWidth, kHeight); };
    auto made = std::make_unique<TGlGfxDevice>(host);
    if (!made->Init()) {
      return;
    }
    // The raw pointer is taken before the unique_ptr is moved into the back end, and is used
    // afterwards only to clear each frame.
    device = made.get();
    TRenderer& renderer = TRenderer::Instance();
    TRendererImpl& backEnd = renderer.BackEnd();
    backEnd.AdoptDevice(std::move(made));
    backEnd.SetTargetSize(kWidth, kHeight);
    backEnd.OnDeviceEvent(2);
    backEnd.OnDeviceEvent(1);
    backEnd.OnDeviceEvent(0);
    renderer.SetOption("initcache", "1");
    renderer.SetOption("fps", "0");
    renderer.PushClipRect(TRect(0, 0, kWidth, kHeight));
    renderer.SetViewport(TRect(0, 0, kWidth, kHeight));
    TLightState light;
    light.diffuse = TColor(1, 1, 1, 1);
    light.direction = TVec3(0.5f, -0.4f, 0.77f);
    backEnd.SetLight(0, light);

    // The rig is written into a fixed folder under the system's temporary folder, which is then
    // scanned so the container loads by the bare name rig.l3d; Front() below needs at least one
    // model and one animation.
    folder = (std::filesystem::temp_directory_path() / "re50_model_bench").string();
    if (!WriteToonRigSample(folder, kSegments, kRings)) {
      return;
    }
    ScanAssetFolder(TString(folder.c_str()), ".");
    file = LoadContainerFile("rig.l3d", true);
    if (!file || file->GetModels().IsEmpty() || file->GetAnimations().IsEmpty()) {
      return;
    }
    model = file->GetModels().Front();
    // The instance reads the shared clock, which the skinned benchmark sets before each frame to
    // pick the pose.
    instances.PushBack(std::make_shared<TWeightedAnimationInstance>(file->GetAnimations().Front(), clock));
    ready = true;
  }
  // Instances, model and file are released before the renderer singleton is destroyed; the folder
  // removal takes an error_code so a failure does not throw.
  ~TScene() {
    instances.Clear();
    model.reset();
    file.reset();
    TRenderer::DestroyInstance();
    std::error_code error;
    std::filesystem::remove_all(folder, error);
  }

  void BeginFrame() {
    // Colour and depth are both cleared each frame, so the depth test in the direct draw starts
    // from an empty depth buffer.
    device->Clear(true, true, 0xFF283040u, 1.0f);
    TRenderer& renderer = TRenderer::Instance();
    renderer.BeginDraw();
    renderer.Begin3d();
    TMat4 view;
    // Only row 3 of the default-built matrix is changed, giving it the translation (0, -1, 4).
    view.Row(3) = TVec4(0.0f, -1.0f, 4.0f, 1.0f);
    renderer.SetViewMatrix(view);
    renderer.SetProjectionMatrix(Perspective());
  }
  void EndFrame() {
    TRenderer& renderer = TRenderer::Instance();
    renderer.End3d();
    renderer.EndDraw(false);
    // Finish waits for the GL work, so the frame time includes the GPU's drawing.
    TGlReferenceDraw::Finish();
  }

  THostFramework framework;
  TAssetManager assets;
  TGlGfxDevice* device = nullptr;
  std::string folder;
  std::shared_ptr<TContainerFile> file;
  std::shared_ptr<TModel> model;
  std::shared_ptr<TClock> clock = TClock::Create();
  TZtLinkList<std::shared_ptr<TAnimationInstance>> instances;
  bool ready = false;
};

TScene& Scene() {
  static TScene scene;
  return scene;
}

void BM_SkinnedToonInkedModel10000Triangles(benchmark::State& state) {
  TScene& scene = Scene();
  if (!scene.ready) {
    state.SkipWithError("no display, graphics device or sample rig");
    return;
  }
  uint32_t time = 0;
  for (auto _ : state) {
    scene.clock->SetTime(time);
    // The time steps by 16 a frame and wraps below 1000: 0, 16, ..., 992, then 1008 % 1000 = 8, so
    // the poses cycle without the time growing.
    time = (time + 16) % 1000;
    scene.BeginFrame();
    scene.model->Render(scene.model->GetMeshList(), scene.instances, TMat4());
    scene.EndFrame();
  }
  state.counters["triangles"] = 2.0 * kSegments * (kRings - 1);
}
BENCHMARK(BM_SkinnedToonInkedModel10000Triangles)->Unit(benchmark::kMillisecond);

void BM_OneToonDrawOfTheSameTriangles(benchmark::State& state) {
  TScene& scene = Scene();
  if (!scene.ready) {
    state.SkipWithError("no display, graphics device or sample rig");
    return;
  }
  // These casts rely on the sample rig's first mesh entry holding a TSkinMesh with a
  // TToonShadingEffect; the inner mesh holds the triangles in their bind pose.
  auto* skin = static_cast<TSkinMesh*>(scene.model->GetMeshList().Front().mesh.get());
  const std::shared_ptr<TMeshImpl>& mesh = skin->GetInnerMesh();
  const auto* toon = static_cast<const TToonShadingEffect*>(scene.model->GetMeshList().Front().effect.get());
  TRenderer& renderer = TRenderer::Instance();
  TRendererImpl& backEnd = renderer.BackEnd();
  for (auto _ : state) {
    scene.BeginFrame();
    // What the toon effect leaves pending, then the vertices straight to the back end.
    backEnd.SetShadingTexture(toon->shadingTexture);
    backEnd.SetBoundTexture(renderer.Data().SetTexture(toon->texture));
    backEnd.SetMaterial(toon->material);
    backEnd.SetShadingMode(kShadingToon);
    backEnd.SetBlendMode(kBlendOpaque);
    backEnd.SetCullMode(3);
    backEnd.SetDepthTest(true);
    backEnd.SetDepthWrite(true);
    // The inner mesh's vertices and indices go to the back end in one indexed triangle-list call,
    // with no pose, skinning or effect pass.
    backEnd.DrawIndexedVertices(kPrimTriangleList, TVertexSet::MakeKind0(mesh->GetLitVertices(), mesh->GetVertexCount()),
                                mesh->GetIndices(), mesh->GetIndexCount());
    scene.EndFrame();
  }
  // Three indices a triangle, so 30,000 indices give the 10,000 triangles the other benchmark
  // reports.
  state.counters["triangles"] = mesh->GetIndexCount() / 3;
}
BENCHMARK(BM_OneToonDrawOfTheSameTriangles)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace RE50
