// 200 animated sprite windows (the pipeline-made green button playing its
// looping "hover" look) ticked and drawn per frame through the window
// manager, against the same 200 animated sprites drawn bare with the
// renderer: the window layer's share, and the frame against the 16.7 ms
// budget. Runs in the engine's own window (a display is needed; Xvfb will do).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/support/bench_engine.h"
#include "core/engine/engine.h"
#include "core/render/draw_spec.h"
#include "core/render/renderer.h"
#include "core/sprite/animated_texture.h"
#include "core/sprite/sprite.h"
#include "core/ui/modal_window.h"
#include "core/ui/window_manager.h"
#include "game/entry/window_types.h"
#include "game/ui/anim_sprite.h"

namespace RE50 {
namespace {

constexpr int32_t kWidth = 800;
constexpr int32_t kHeight = 600;
constexpr int kSprites = 200;
constexpr int kColumns = 20;
constexpr const char* kSheet = "widgets/button-green";

// A grid of 20 columns, 38 px apart across and 56 px down, offset by (8, 16): sprite 45 is column
// 5, row 2, so it sits at (198, 128). The bare sprites use this so they land where the windows do.
TPoint Position(int i) { return TPoint((i % kColumns) * 38 + 8, (i / kColumns) * 56 + 16); }

// Filled once by MakeSprites and read by both benchmarks: the sprite windows found under the
// screen, and the sprites drawn straight through the renderer.
struct TSprites {
  TModalWindow* dialog = nullptr;
  std::vector<TAnimSprite*> windows;
  std::vector<std::shared_ptr<TAnimatedSprite>> bare;
};

TSprites gSprites;

// Prints the reason and returns false when a sprite window or the sheet is missing, or the windows
// never finish loading.
bool MakeSprites() {
  TWindowManager* manager = GetWindowManager(GetEngine());
  RegisterGameWindowTypes(*manager);
  // Subtracting i % 20 before dividing makes the script's row a whole number, matching Position's
  // integer division.
  std::string lua = "local t = { name = 'sprites' } for i = 0, " + std::to_string(kSprites - 1) +
                    " do t[#t + 1] = AnimSprite{ name = 's' .. i, x = (i % " + std::to_string(kColumns) +
                    ") * 38 + 8, y = ((i - i % " + std::to_string(kColumns) + ") / " + std::to_string(kColumns) +
                    ") * 56 + 16, animations = { { key = 'main', texture = '" + kSheet +
                    "', animation = 'hover' } } } end MakeDialog(t)";
  manager->RunScriptOnWindow(manager->GetScreen(), lua.c_str());
  for (int i = 0; i < kSprites; ++i) {
    // Looks each window up by the name 's0' to 's199' that the script gave it.
    TAnimSprite* sprite = CastToAnimSprite(manager->GetScreen()->FindChild(("s" + std::to_string(i)).c_str()));
    if (sprite == nullptr) {
      std::fprintf(stderr, "no sprite window s%d\n", i);
      return false;
    }
    gSprites.windows.push_back(sprite);
  }
  // All 200 bare sprites share this one texture object.
  std::shared_ptr<TAnimatedTexture> texture = TAnimatedTexture::Get(kSheet, true);
  if (!texture) {
    std::fprintf(stderr, "no sheet %s\n", kSheet);
    return false;
  }
  for (int i = 0; i < kSprites; ++i) {
    auto sprite = TAnimatedSprite::Create(0);
    sprite->SetDrawable(texture);
    sprite->PlayAnimationByName("hover");
    gSprites.bare.push_back(sprite);
  }
  // Until every window shows its sheet (they load in the background).
  for (int frame = 0; frame < 600; ++frame) {
    EngineFrame();
    bool shown = true;
    // A window counts only once it has a shown sprite and nothing pending; a single unready window
    // keeps the loop going, for up to 600 frames.
    for (TAnimSprite* sprite : gSprites.windows) shown = shown && sprite->GetShownSprite() && !sprite->IsPending();
    if (shown) return true;
  }
  std::fprintf(stderr, "the sprite windows never showed their sheet\n");
  return false;
}

void BM_AnimSpriteWindowsTickedAndDrawn(benchmark::State& state) {
  const TFrameClock clock(state);
  for (auto _ : state) {
    // Each iteration is a whole engine frame, so it times ticking and drawing every window on the
    // screen, not only the sprites.
    EngineFrame();
  }
  state.SetItemsProcessed(state.iterations() * kSprites);
}
BENCHMARK(BM_AnimSpriteWindowsTickedAndDrawn)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_SameSpritesDrawnBare(benchmark::State& state) {
  TRenderer& renderer = TRenderer::Instance();
  const TFrameClock clock(state);
  for (auto _ : state) {
    // When BeginDraw fails, the benchmark is skipped and the loop left, so EndDraw is never called
    // without a matching BeginDraw.
    if (!renderer.BeginDraw()) {
      state.SkipWithError("the renderer does not draw");
      break;
    }
    {
      // The scope closes before EndDraw, so all 200 draws happen inside it.
      T2dDrawScope scope;
      for (int i = 0; i < kSprites; ++i) {
        const TPoint at = Position(i);
        gSprites.bare[static_cast<size_t>(i)]->Draw(
            TDrawSpec(TVec2(static_cast<float>(at.x), static_cast<float>(at.y))), -1);
      }
    }
    renderer.EndDraw(true);
  }
  state.SetItemsProcessed(state.iterations() * kSprites);
}
BENCHMARK(BM_SameSpritesDrawnBare)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace RE50

int main(int argc, char** argv) {
  // MakeSprites is handed over as the setup step; both benchmarks index gSprites and so depend on
  // it having filled both vectors.
  return RE50::RunBenchmarksInEngine(argc, argv, RE50::kWidth, RE50::kHeight, &RE50::MakeSprites);
}
