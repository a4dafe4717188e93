// Draws the first model of an L3D or COLLADA file through its effects (toon
// shading and inking in the sample), playing the file's first animation.
//   model_viewer [--sample DIR] [FILE.l3d|FILE.dae] [--screenshot FILE.png] [--frames N] [--time SECONDS]
//                [--fixed-camera]
// --sample DIR first writes DIR/rig.l3d with its texture and ramp PNGs and
// views it when no file is named. With --screenshot the back buffer of frame
// N (default 60) is saved and the program ends. --time holds the animation
// and the turn at that moment, so that two runs draw the same picture.
// The camera frames the model's bounds; --fixed-camera keeps it 4 m in
// front of and 1 m above the origin instead. Textures are looked up by their
// names below the model file's folder (a COLLADA file's in its "textures"
// sub-folder). A model that does not load ends the program with 1 and the
// reason.
#include <google/protobuf/stubs/common.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>

#include "core/assets/asset_manager.h"
#include "core/files/asset_index.h"
#include "core/model3d/collada/dae_file.h"
#include "core/model3d/container_file.h"
#include "core/model3d/model.h"
#include "core/model3d/skeleton.h"
#include "core/render/renderer.h"
#include "core/sprite/key_frame_animation.h"
#include "core/tasks/clock.h"
#include "platform/host/framework/host_framework.h"
#include "platform/renderer/renderer_impl.h"
#include "tools/demo_support/demo_renderer.h"
#include "tools/l3d_dump/l3d_samples.h"
#include "tools/model_viewer/model_framing.h"
#include "tools/tool_usage/tool_usage.h"

using namespace RE50;

namespace {

constexpr int32_t kWidth = 640;
constexpr int32_t kHeight = 480;
constexpr const char* kProgram = "model_viewer";
constexpr float kFieldOfView = 0.9f;

// Direct3D's left-handed perspective for row vectors: depth 0..1 from near to far.
TMat4 Perspective(float fieldOfView, float aspect, float nearZ, float farZ) {
  const float ys = 1.0f / std::tan(fieldOfView * 0.5f);
  const float xs = ys / aspect;
  const float depth = farZ / (farZ - nearZ);
  return TMat4(xs, 0, 0, 0, 0, ys, 0, 0, 0, 0, depth, 1, 0, 0, -nearZ * depth, 0);
}

TMat4 TurnAboutY(float radians) {
  const float c = std::cos(radians);
  const float s = std::sin(radians);
  return TMat4(c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1);
}

// The camera that views the origin from 4 m in front and 1 m above.
struct TViewerCamera {
  TMat4 view;
  float nearZ = 0.1f;
  float farZ = 100.0f;
  TViewerCamera() { view.Row(3) = TVec4(0.0f, -1.0f, 4.0f, 1.0f); }
};

struct TScene {
  std::shared_ptr<TContainerFile> file;
  std::shared_ptr<TModel> model;
  TViewerCamera camera;
  std::shared_ptr<TClock> clock = TClock::Create();
  TZtLinkList<std::shared_ptr<TAnimationInstance>> instances;
};

// The elements of a COLLADA file that its import left out: what of the
// model is missing, and why.
void SaySkipped(const TContainerFile& file, const std::string& path) {
  if (!file.IsKindOf(&TDaeFile::ClassId)) return;
  for (const TString& line : static_cast<const TDaeFile&>(file).Skipped()) {
    std::fprintf(stderr, "%s: %s: left out: %s\n", kProgram, path.c_str(), line.CStr());
  }
}

bool OpenScene(const std::string& path, bool frame, TScene& scene) {
  const std::filesystem::path file(path);
  // The file's folder joins the asset index as a root of its own, so that
  // the names inside the file (the file itself, "textures/wood.png") resolve
  // below it.
  const std::string folder = file.has_parent_path() ? file.parent_path().string() : std::string(".");
  ScanAssetFolder(TString(folder.c_str()), ".");
  scene.file = LoadContainerFile(TString(file.filename().string().c_str()), true);
  if (scene.file) SaySkipped(*scene.file, path);
  if (!scene.file || scene.file->GetLoadState() != kAssetLoaded) {
    std::fprintf(stderr, "%s: %s does not load as a model file\n", kProgram, path.c_str());
    return false;
  }
  if (scene.file->GetModels().IsEmpty()) {
    std::fprintf(stderr, "%s: %s holds no model\n", kProgram, path.c_str());
    return false;
  }
  scene.model = scene.file->GetModels().Front();
  TModelFraming framing;
  if (frame && FrameModel(*scene.model, framing)) {
    FramingView(framing, kFieldOfView, scene.camera.view, scene.camera.nearZ, scene.camera.farZ);
  }
  if (!scene.file->GetAnimations().IsEmpty()) {
    scene.instances.PushBack(
        std::make_shared<TWeightedAnimationInstance>(scene.file->GetAnimations().Front(), scene.clock));
  }
  return true;
}

void DrawScene(TGfxDevice& device, TScene& scene, double seconds) {
  TRenderer& renderer = TRenderer::Instance();
  device.Clear(true, true, 0xFF283040u, 1.0f);
  if (!renderer.BeginDraw()) {
    return;
  }
  if (renderer.Begin3d()) {
    renderer.SetViewMatrix(scene.camera.view);
    renderer.SetProjectionMatrix(Perspective(kFieldOfView, static_cast<float>(kWidth) / kHeight,
                                             scene.camera.nearZ, scene.camera.farZ));
    scene.clock->SetTime(static_cast<uint32_t>(seconds * 1000.0) % 1000u);
    scene.model->Render(scene.model->GetMeshList(), scene.instances, TurnAboutY(static_cast<float>(seconds) * 0.5f));
    renderer.End3d();
  }
  renderer.EndDraw(false);
}

int Usage(bool asked = false) {
  return PrintUsage(
      "usage: model_viewer [--sample DIR] [FILE.l3d|FILE.dae] [--screenshot FILE.png] [--frames N]\n"
      "                    [--time SECONDS] [--fixed-camera]\n"
      "Draws a model file's first model through its effects (toon-shaded and inked in the sample),\n"
      "playing its first animation, in a window.\n"
      "  --sample DIR        first writes a sample rig with its ramp and texture there (and shows\n"
      "                      it when no file is given)\n"
      "  --screenshot FILE   saves frame N (--frames, default 60) as a PNG and ends\n"
      "  --time SECONDS      holds the animation at that time\n"
      "  --fixed-camera      views the origin from 4 m in front and 1 m above instead of framing\n"
      "                      the model\n"
      "Exit code 1, with the reason, when the model does not load.\n",
      asked);
}

}  // namespace

int main(int argc, char** argv) {
  if (AsksForHelp(argc, argv)) return Usage(true);
  std::string modelPath;
  std::string sampleFolder;
  std::string screenshot;
  int frames = 60;
  double heldTime = -1.0;
  bool frameModel = true;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--screenshot") == 0 && i + 1 < argc) {
      screenshot = argv[++i];
    } else if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc) {
      frames = std::max(1, std::atoi(argv[++i]));
    } else if (std::strcmp(argv[i], "--time") == 0 && i + 1 < argc) {
      heldTime = std::max(0.0, std::atof(argv[++i]));
    } else if (std::strcmp(argv[i], "--fixed-camera") == 0) {
      frameModel = false;
    } else if (std::strcmp(argv[i], "--sample") == 0 && i + 1 < argc) {
      sampleFolder = argv[++i];
    } else if (argv[i][0] != '-' && modelPath.empty()) {
      modelPath = argv[i];
    } else {
      return Usage();
    }
  }
  if (!sampleFolder.empty()) {
    if (!WriteToonRigSample(sampleFolder, 24, 25)) {
      std::fprintf(stderr, "%s: cannot write the sample into %s\n", kProgram, sampleFolder.c_str());
      return 1;
    }
    if (modelPath.empty()) {
      modelPath = sampleFolder + "/rig.l3d";
    }
  }
  if (modelPath.empty()) {
    return Usage();
  }

  THostFramework framework;
  if (!framework.Init() || !framework.CreateWindow("Model viewer")) {
    std::fprintf(stderr, "%s: no display\n", kProgram);
    return 1;
  }
  int exitCode = 1;
  {
    TAssetManager assets;
    RegisterColladaAssetKind(assets);
    TScene scene;
    TRenderer& renderer = TRenderer::Instance();
    TRendererImpl& backEnd = renderer.BackEnd();
    int frame = 0;
    bool saved = screenshot.empty();
    bool opened = false;
    THostCallbacks callbacks;
    ConnectDemoRenderer(framework, callbacks, kProgram, [&] { scene = TScene(); });
    callbacks.frameRender = [&](double time, float) {
      if (backEnd.GetDevice() == nullptr) {
        return;
      }
      if (!opened) {
        opened = true;
        renderer.PushClipRect(TRect(0, 0, kWidth, kHeight));
        renderer.SetViewport(TRect(0, 0, kWidth, kHeight));
        // A white light from above left, in front of the model.
        TLightState light;
        light.diffuse = TColor(1.0f, 1.0f, 1.0f, 1.0f);
        light.direction = TVec3(0.5f, -0.4f, 0.77f);
        backEnd.SetLight(0, light);
        if (!OpenScene(modelPath, frameModel, scene)) {
          framework.PostQuit(1);
          return;
        }
      }
      if (!scene.model) {
        return;
      }
      // No window manager hands finished loads back here, so each frame
      // does, as the game's event handling would.
      assets.PumpLoader();
      DrawScene(*backEnd.GetDevice(), scene, heldTime >= 0.0 ? heldTime : time);
      if (!saved && ++frame >= frames) {
        saved = true;
        SaveDemoScreenshotAndQuit(framework, screenshot, kWidth, kHeight, kProgram);
      }
    };
    exitCode = RunDemoLoop(framework, std::move(callbacks), kWidth, kHeight, kProgram);
    scene = TScene();
  }
  TRenderer::DestroyInstance();
  google::protobuf::ShutdownProtobufLibrary();
  return exitCode;
}
