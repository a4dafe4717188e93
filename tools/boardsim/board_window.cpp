#include "tools/boardsim/board_window.h"

#include <cstdio>
#include <deque>
#include <filesystem>
#include <memory>

#include "core/assets/asset_manager.h"
#include "core/assets/asset_map.h"
#include "core/files/asset_index.h"
#include "core/render/renderer.h"
#include "core/render/surface_texture.h"
#include "core/render/texture.h"
#include "core/sprite/animated_texture.h"
#include "core/sprite/sprite.h"
#include "platform/host/framework/host_framework.h"
#include "platform/renderer/renderer_impl.h"
#include "tools/demo_support/demo_renderer.h"

using namespace RE50;

namespace {

constexpr int32_t kWidth = 800;
constexpr int32_t kHeight = 600;
constexpr int kSettleFrames = 60;
constexpr const char* kProgram = "boardsim";

}  // namespace

int RunBoardWindow(TBoardModel& board, const std::function<bool()>& build, const std::string& background,
                   const std::vector<TBoardAction>& actions, const std::string& screenshot) {
  // The index names pictures relative to an asset folder called "assets",
  // read from the folder that holds it.
  const std::filesystem::path folder = std::filesystem::current_path();
  if (folder.filename().string().rfind("assets", 0) != 0) {
    std::fprintf(stderr, "boardsim: --window wants the staged folder named assets, not %s\n", folder.c_str());
    return 2;
  }
  std::filesystem::current_path(folder.parent_path());
  ScanAssetFolder(folder.filename().c_str(), TString());
  THostFramework framework;
  if (!framework.Init() || !framework.CreateWindow("Board")) {
    std::fprintf(stderr, "boardsim: no display\n");
    return 1;
  }
  auto manager = std::make_unique<TAssetManager>();
  RegisterTextureAssetKinds(*manager);
  TAssetMap tokenAssets;
  TAssetMap cellAssets;
  tokenAssets.SetAutoLoad(true);
  cellAssets.SetAutoLoad(true);
  std::shared_ptr<TTexture> picture;
  TBoardPrinter printer(board, stdout);
  // Runs and swaps are cut into single steps, one a frame.
  std::deque<TBoardAction> pending;
  for (const TBoardAction& action : actions) {
    if (action.kind != TBoardAction::kRun) {
      pending.push_back(action);
      continue;
    }
    for (int32_t ms = 0; ms < action.ms; ms += static_cast<int32_t>(TBoardPrinter::kStepMs)) {
      pending.push_back(TBoardAction());
    }
  }
  TRenderer& renderer = TRenderer::Instance();
  TRendererImpl& backEnd = renderer.BackEnd();
  bool built = false;
  int frames = 0;
  bool saved = false;
  THostCallbacks callbacks;
  ConnectDemoRenderer(framework, callbacks, kProgram, [&] {
    picture.reset();
    board.Reset();
  });
  callbacks.frameRender = [&](double, float) {
    if (backEnd.GetDevice() == nullptr || saved) return;
    if (!built) {
      built = true;
      renderer.PushClipRect(TRect(0, 0, kWidth, kHeight));
      renderer.SetViewport(TRect(0, 0, kWidth, kHeight));
      board.SetPictures(&tokenAssets, &cellAssets, nullptr);
      if (!build()) {
        framework.PostQuit(1);
        return;
      }
      if (!background.empty()) picture = TTexture::Get(background.c_str());
      printer.Step();
    }
    manager->PumpLoader();
    while (!pending.empty() && pending.front().kind == TBoardAction::kMessage) {
      printer.Run({pending.front()});
      pending.pop_front();
    }
    if (!pending.empty() && pending.front().kind == TBoardAction::kSwap) {
      board.SetSelectedSlots(pending.front().first, pending.front().second);
      board.SetNextSelectionState(kSelectSwap);
    }
    if (!pending.empty()) pending.pop_front();
    printer.Step();

    TGfxDevice& device = *backEnd.GetDevice();
    device.Clear(true, true, 0xFF101018u, 1.0f);
    if (renderer.BeginDraw()) {
      if (renderer.Begin2d()) {
        if (picture) {
          picture->DrawAt(static_cast<float>(picture->GetWidth()) / 2, static_cast<float>(picture->GetHeight()) / 2,
                          1.0f, 1.0f, 0.0f, 0);
        }
        board.DrawLayers();
        renderer.End2d();
      }
      renderer.EndDraw(false);
    }
    if (!screenshot.empty() && pending.empty() && ++frames >= kSettleFrames) {
      saved = true;
      SaveDemoScreenshotAndQuit(framework, screenshot, kWidth, kHeight, kProgram);
    }
  };
  const int32_t exitCode = RunDemoLoop(framework, std::move(callbacks), kWidth, kHeight, kProgram);
  picture.reset();
  board.Reset();
  manager.reset();
  TRenderer::DestroyInstance();
  return exitCode;
}
