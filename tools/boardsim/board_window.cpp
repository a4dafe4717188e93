/*
 * Opens a window and plays a board in it one step per frame, with the host loop's callbacks doing
 * all the work. Before the loop it leaves the staged asset folder for its parent, indexes the
 * folder, creates the window and the auto-loading picture maps, and flattens the actions into a
 * queue where each run becomes one empty entry per 16 ms step. The first rendered frame builds the
 * board, because the device exists only then. Each later frame applies queued messages, arms and
 * clicks at once, consumes at most one swap or run step, advances the printer one step and draws
 * background, board and overlay.
 */
#include "tools/boardsim/board_window.h"

#include <cstdio>
#include <deque>
#include <filesystem>
#include <memory>
#include <vector>

#include "core/assets/asset_manager.h"
#include "core/assets/asset_map.h"
#include "core/files/asset_index.h"
#include "core/render/renderer.h"
#include "core/render/surface_texture.h"
#include "core/render/texture.h"
#include "core/sprite/animated_texture.h"
#include "core/lua/window_style.h"
#include "core/render/draw_spec.h"
#include "core/sprite/sprite.h"
#include "game/fx/fx_sprite.h"
#include "game/fx/game_sparkle.h"
#include "game/fx/upgrade_effects.h"
#include "game/ui/game_message.h"
#include "platform/host/events/host_message.h"
#include "platform/host/framework/host_framework.h"
#include "platform/renderer/renderer_impl.h"
#include "tools/demo_support/demo_renderer.h"

using namespace RE50;

namespace {

constexpr int32_t kWidth = 800;
constexpr int32_t kHeight = 600;
// After the queue empties, this many frames pass before the screenshot, so that pictures loaded on
// demand have arrived.
constexpr int kSettleFrames = 60;
constexpr const char* kProgram = "boardsim";

// The overlay on this loop's time: there is no screen to give it a clock.
class TLoopEffects : public TUpgradeEffects {
 public:
  // Keeps a reference to the screen part's counter rather than a copy, so the overlay sees each
  // advance made by Frame; the counter must outlive this object.
  explicit TLoopEffects(const uint32_t& now) : m_now(now) {}

 protected:
  uint32_t StepTime() override { return m_now; }

 private:
  const uint32_t& m_now;
};

// The level screen's part in two rules: the use of an upgrade starts the
// overlay's effect, and a matched token flies a sparkle to the corner.
class TLevelScreenPart {
 public:
  // The overlay gets a style over null and both init passes here, so it is ready before the first
  // message can reach OnMessage.
  TLevelScreenPart() {
    const TWindowStyle noStyle(nullptr);
    effects.Init(noStyle);
    effects.PostChildrenInit(noStyle);
  }
  void OnMessage(const TString& text, int32_t value, int32_t value2, const TString& text2, TPoint point) {
    if (text == "upgrade-trigger") {
      SendGeneralMsg(&effects, "ue-start", value, value2, text2);
    } else if (text == "add-sparkle") {
      auto sparkle = std::make_unique<TGameSparkle>();
      // Negative values count as 0 and others wrap, so with three scripts a value of 7 picks
      // script 1.
      const size_t kind = static_cast<size_t>(value >= 0 ? value : 0) % TGameSparkle::kScripts.size();
      // The effects run on this loop's own task: there is no engine.
      sparkle->SetSprite(CreateFxSprite(TGameSparkle::kLayer, TGameSparkle::kScripts[kind], &fxTask));
      sparkle->Reset();
      sparkle->SetStart(point);
      sparkle->SetEnd(TPoint(0, 0));
      sparkle->Launch();
      sparkles.push_back(std::move(sparkle));
    }
  }
  void Frame(uint32_t elapsed) {
    // The counter moves before the overlay animates, so StepTime answers this frame's time.
    now += elapsed;
    effects.OnTaskAnimate();
    for (auto& sparkle : sparkles) {
      sparkle->Update(elapsed);
      // A sparkle that has stopped moving has reached the corner; once deactivated it stops
      // running and the erase below drops it.
      if (sparkle->IsActive() && !sparkle->IsMoving()) sparkle->Deactivate();
    }
    std::erase_if(sparkles, [](const auto& sparkle) { return !sparkle->IsRunning(); });
    fxTask.Run();
  }
  // Inside the frame's 2D block.
  void DrawSparkles() {
    for (const auto& sparkle : sparkles) {
      if (sparkle->GetSprite()) sparkle->GetSprite()->Draw(TDrawSpec(), -1);
    }
  }
  // Opens its own 2D block.
  void DrawEffects() { effects.Draw(); }

 private:
  // Starts above 0, which the overlay reads as "no step yet".
  uint32_t now = 1;
  // Declared after now, so now is constructed first and the reference above binds to a live value.
  TLoopEffects effects{now};
  TFxSpriteAnimTask fxTask;
  std::vector<std::unique_ptr<TGameSparkle>> sparkles;
};

}  // namespace

int RunBoardWindow(TBoardModel& board, const std::function<bool()>& build, const std::string& background,
                   const std::vector<TBoardAction>& actions, const std::string& screenshot, bool overlay) {
  // The index names pictures relative to an asset folder called "assets",
  // read from the folder that holds it.
  const std::filesystem::path folder = std::filesystem::current_path();
  // A prefix test: any folder name beginning with "assets", such as "assets2", passes.
  if (folder.filename().string().rfind("assets", 0) != 0) {
    std::fprintf(stderr, "boardsim: --window wants the staged folder named assets, not %s\n", folder.c_str());
    return 2;
  }
  // From the parent, the index's names beginning with the folder name resolve against the working
  // directory.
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
  std::unique_ptr<TLevelScreenPart> screenPart;
  if (overlay) {
    screenPart = std::make_unique<TLevelScreenPart>();
    // Captures screenPart by reference; both it and the printer live until the loop has ended.
    printer.onMessage = [&](const TString& text, int32_t value, int32_t value2, const TString& text2, TPoint point) {
      screenPart->OnMessage(text, value, value2, text2, point);
    };
  }
  // Runs and swaps are cut into single steps, one a frame.
  std::deque<TBoardAction> pending;
  for (const TBoardAction& action : actions) {
    if (action.kind != TBoardAction::kRun) {
      pending.push_back(action);
      continue;
    }
    // A run of N ms becomes ceil(N / 16) empty steps: 40 ms gives three (at 0, 16 and 32), 0 ms
    // gives none.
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
  // The callback drops the background picture and clears the board.
  ConnectDemoRenderer(framework, callbacks, kProgram, [&] {
    picture.reset();
    board.Reset();
  });
  const auto closeHandler = callbacks.message;
  // The handler already installed is kept and called first, so its own handling of each message
  // still happens.
  callbacks.message = [&, closeHandler](const THostMessage& message) {
    closeHandler(message);
    // Before the board is built there is no grid to hover or press.
    if (!built) return;
    // The board stands at the window's origin: window pixels are board
    // coordinates.
    const TPoint point(message.x, message.y);
    if (message.kind == THostMessageKind::MouseMove) {
      board.OnMouseMove(point);
    } else if (message.kind == THostMessageKind::ButtonDown && message.button == kHostButtonLeft) {
      board.OnMouseDown(point);
    } else if (message.kind == THostMessageKind::ButtonUp && message.button == kHostButtonLeft) {
      board.OnMouseUp(point);
    }
  };
  callbacks.frameRender = [&](double, float) {
    // Once the screenshot is taken, further frames draw nothing.
    if (backEnd.GetDevice() == nullptr || saved) return;
    if (!built) {
      built = true;
      renderer.PushClipRect(TRect(0, 0, kWidth, kHeight));
      renderer.SetViewport(TRect(0, 0, kWidth, kHeight));
      board.SetPictures(&tokenAssets, &cellAssets, nullptr);
      if (!build()) {
        // A failed build ends the loop with exit code 1.
        framework.PostQuit(1);
        return;
      }
      if (!background.empty()) picture = TTexture::Get(background.c_str());
      // The first step settles the freshly built board before any action.
      printer.Step();
    }
    manager->PumpLoader();
    // Messages, arms and clicks take no board time, so every one at the front of the queue is
    // applied within this frame.
    while (!pending.empty() && (pending.front().kind == TBoardAction::kMessage ||
                                pending.front().kind == TBoardAction::kArm ||
                                pending.front().kind == TBoardAction::kClick)) {
      if (pending.front().kind == TBoardAction::kClick) {
        printer.Click(pending.front().first);
      } else {
        printer.Run({pending.front()});
      }
      pending.pop_front();
    }
    if (!pending.empty() && pending.front().kind == TBoardAction::kSwap) {
      // A swap is only requested here; the board carries it out during the step below.
      board.SetSelectedSlots(pending.front().first, pending.front().second);
      board.SetNextSelectionState(kSelectSwap);
    }
    // Pops the swap or one run step, so each frame consumes at most one timed entry.
    if (!pending.empty()) pending.pop_front();
    printer.Step();
    if (screenPart) screenPart->Frame(TBoardPrinter::kStepMs);

    TGfxDevice& device = *backEnd.GetDevice();
    device.Clear(true, true, 0xFF101018u, 1.0f);
    if (renderer.BeginDraw()) {
      if (renderer.Begin2d()) {
        if (picture) {
          picture->DrawAt(static_cast<float>(picture->GetWidth()) / 2, static_cast<float>(picture->GetHeight()) / 2,
                          1.0f, 1.0f, 0.0f, 0);
        }
        board.DrawLayers();
        if (screenPart) screenPart->DrawSparkles();
        renderer.End2d();
        // Drawn after End2d because the effects open their own 2D block.
        if (screenPart) screenPart->DrawEffects();
      }
      renderer.EndDraw(false);
    }
    // The && stops evaluation while actions remain, so frames are counted only from the moment the
    // queue is empty.
    if (!screenshot.empty() && pending.empty() && ++frames >= kSettleFrames) {
      saved = true;
      SaveDemoScreenshotAndQuit(framework, screenshot, kWidth, kHeight, kProgram);
    }
  };
  const int32_t exitCode = RunDemoLoop(framework, std::move(callbacks), kWidth, kHeight, kProgram);
  // Picture, screen part and board are released before the asset manager, and the renderer
  // instance is destroyed last.
  picture.reset();
  screenPart.reset();
  board.Reset();
  manager.reset();
  TRenderer::DestroyInstance();
  return exitCode;
}
