// 10,000 textured 32x32 sprites a frame in an 800x600 back buffer, one draw
// each, as children of one root sprite: the scene the LÖVE peer draws. Each
// frame ends with glFinish, so the time includes the GPU's work; nothing is
// presented, so no vertical sync is waited for. Needs a display: run under
// xvfb-run.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/support/bench_window.h"
#include "core/render/renderer.h"
#include "core/render/surface_texture.h"
#include "core/sprite/sprite.h"
#include "platform/host/gfx/gl_reference_draw.h"

namespace RE50 {
namespace {

constexpr int32_t kWidth = 800;
constexpr int32_t kHeight = 600;
constexpr int kSprites = 10000;

std::shared_ptr<TTexture> MakeTexture(uint32_t tint) {
  std::shared_ptr<TSurfaceTexture> texture =
      TSurfaceTexture::CreateBlank(32, 32, true, kTexturePlain, true);
  uint32_t* pixels = nullptr;
  int32_t pitch = 0;
  if (texture && texture->Lock(pixels, pitch, 2)) {
    for (int32_t y = 0; y < 32; ++y) {
      for (int32_t x = 0; x < 32; ++x) {
        pixels[y * pitch + x] = ((x / 4 + y / 4) % 2) != 0 ? 0xFFFFFFFFu : tint;
      }
    }
    texture->Unlock();
  }
  return texture;
}

// Draws the tree every iteration; textureCount textures alternate between
// neighbouring sprites (1: every draw joins one batch).
void RunScene(benchmark::State& state, int textureCount) {
  TGlGfxDevice* gfx = StartBenchRenderer(state, TBenchWindow::Get("sprite_bench", kWidth, kHeight));
  if (gfx == nullptr) {
    return;
  }
  TRenderer& renderer = TRenderer::Instance();
  {
    std::vector<std::shared_ptr<TTexture>> textures;
    for (int i = 0; i < textureCount; ++i) {
      textures.push_back(MakeTexture(0xFF000000u | (0x402000u * static_cast<uint32_t>(i + 1))));
    }
    std::shared_ptr<TSprite> root = TSprite::Create(0, nullptr);
    for (int i = 0; i < kSprites; ++i) {
      std::shared_ptr<TSprite> sprite =
          TSprite::Create(0, textures[static_cast<size_t>(i % textureCount)]);
      sprite->GetDrawSpec().transform.rows[2] =
          TVec3(static_cast<float>(16 + (i * 37) % (kWidth - 32)),
                static_cast<float>(16 + (i * 53) % (kHeight - 32)), 1.0f);
      root->AddChild(sprite, true);
    }
    root->SortChildren();
    for (auto _ : state) {
      gfx->Clear(true, true, 0xFF000000u, 1.0f);
      renderer.BeginDraw();
      renderer.Begin2d();
      root->Draw(TDrawSpec(), -1);
      renderer.End2d();
      renderer.EndDraw(false);
      TGlReferenceDraw::Finish();
    }
    state.counters["sprites"] = kSprites;
  }
  TRenderer::DestroyInstance();
}

void BM_Sprites10000OneTexture(benchmark::State& state) { RunScene(state, 1); }
BENCHMARK(BM_Sprites10000OneTexture)->Unit(benchmark::kMillisecond);

// The worst case for the draw cache: every draw changes the texture.
void BM_Sprites10000TwoTexturesAlternating(benchmark::State& state) { RunScene(state, 2); }
BENCHMARK(BM_Sprites10000TwoTexturesAlternating)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace RE50
