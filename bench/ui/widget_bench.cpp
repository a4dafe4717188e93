// 100 image buttons (a layer image for each of normal, pressed and
// roll-over) drawn per frame through the window tree, against the same 100
// textures drawn straight with the renderer: the tree's overhead per frame
// (visibility, a viewport and a clip per window, the 2D state per image).
// The recording device stands in for the GPU, so both sides measure the
// engine's own work.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/support/bench_screen.h"
#include "core/render/renderer.h"
#include "core/render/texture.h"
#include "core/ui/button.h"
#include "core/ui/image.h"
#include "core/ui/modal_window.h"
#include "core/ui/window_manager.h"

namespace RE50 {
namespace {

constexpr int32_t kWidth = 800;
constexpr int32_t kHeight = 600;
constexpr int kButtons = 100;
constexpr int kColumns = 10;
constexpr int32_t kSide = 48;

struct TButtonScreen {
  TButtonScreen() {
    TScreen* screen = bench.Screen();
    screen->noFill = true;
    for (int i = 0; i < kButtons; ++i) {
      textures.push_back(TTexture::CreateTarget(kSide, kSide, true, kTexturePlain));
      auto* button = new TButton();
      screen->AddChild(button);
      button->SetPosition(Position(i).x, Position(i).y);
      for (int32_t layer = 0; layer < 3; ++layer) {
        auto* image = new TImage(true);
        image->SetTexture(textures.back(), 1.0f);
        button->SelectLayer(layer);
        button->AddChild(image);
      }
      button->FitToChildren();
      button->SetState(TButton::kNormal);
    }
  }

  static TPoint Position(int i) {
    return TPoint((i % kColumns) * (kSide + 8) + 10, (i / kColumns) * (kSide + 8) + 10);
  }

  // Made first, gone last: the windows and the renderer outlive the textures' list.
  TBenchScreen bench{kWidth, kHeight};
  std::vector<std::shared_ptr<TTexture>> textures;
};

TButtonScreen& Buttons() {
  static TButtonScreen buttons;
  return buttons;
}

void BM_ButtonsThroughTheWindowTree(benchmark::State& state) {
  TButtonScreen& buttons = Buttons();
  TRenderer& renderer = TRenderer::Instance();
  for (auto _ : state) {
    renderer.BeginDraw();
    TWindow::DrawTree(buttons.bench.Screen(), 0);
    renderer.EndDraw(true);
    state.PauseTiming();
    buttons.bench.ClearDevice();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kButtons);
}
BENCHMARK(BM_ButtonsThroughTheWindowTree);

void BM_SameTexturesStraightWithTheRenderer(benchmark::State& state) {
  TButtonScreen& buttons = Buttons();
  TRenderer& renderer = TRenderer::Instance();
  for (auto _ : state) {
    renderer.BeginDraw();
    {
      T2dDrawScope scope;
      for (int i = 0; i < kButtons; ++i) {
        const TPoint at = TButtonScreen::Position(i);
        buttons.textures[static_cast<size_t>(i)]->DrawAt(static_cast<float>(at.x), static_cast<float>(at.y), 1.0f,
                                                         1.0f, 0.0f, kDrawOffset);
      }
    }
    renderer.EndDraw(true);
    state.PauseTiming();
    buttons.bench.ClearDevice();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * kButtons);
}
BENCHMARK(BM_SameTexturesStraightWithTheRenderer);

}  // namespace
}  // namespace RE50
