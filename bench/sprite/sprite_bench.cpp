// 10,000 textured 32x32 sprites a frame in an 800x600 back buffer, one draw
// each, as children of one root sprite: the scene the LÖVE peer draws. Each
// frame ends with glFinish, so the time includes the GPU's work; nothing is
// presented, so no vertical sync is waited for. Needs a display: run under
// xvfb-run.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/support/bench_window.h"
#include "bench/support/peer_run.h"
#include "core/render/renderer.h"
#include "core/render/surface_texture.h"
#include "core/render/vertex_set.h"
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

// Draws the tree every iteration, each frame finished; the time per frame
// is kept under `figure` for the peer's labels.
void DrawFrames(benchmark::State& state, TGlGfxDevice& gfx, TSprite& root, const char* figure) {
  TRenderer& renderer = TRenderer::Instance();
  root.SortChildren();
  const TIterationClock clock;
  for (auto _ : state) {
    gfx.Clear(true, true, 0xFF000000u, 1.0f);
    renderer.BeginDraw();
    renderer.Begin2d();
    root.Draw(TDrawSpec(), -1);
    renderer.End2d();
    renderer.EndDraw(false);
    TGlReferenceDraw::Finish();
  }
  KeepFigure(figure, clock.MillisecondsPer(state));
  state.counters["sprites"] = kSprites;
}

// The figures kept for the peer's labels.
constexpr char kTwoTextures[] = "two textures";
constexpr char kPeerScene[] = "the peer's scene";

// Draws the tree every iteration; textureCount textures alternate between
// neighbouring sprites (1: every draw joins one batch). sampleAll: a batch of
// several textures samples every one of them, as on drivers other than llvmpipe.
void RunScene(benchmark::State& state, int textureCount, bool sampleAll = false) {
  TGlGfxDevice* gfx = StartBenchRenderer(state, TBenchWindow::Get("sprite_bench", kWidth, kHeight));
  if (gfx == nullptr) {
    return;
  }
  gfx->SelectUnitPerPrimitive(!sampleAll);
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
    DrawFrames(state, *gfx, *root,
               textureCount == 1 ? "one texture" : sampleAll ? "two textures, each sampled" : kTwoTextures);
  }
  TRenderer::DestroyInstance();
}

void BM_Sprites10000OneTexture(benchmark::State& state) { RunScene(state, 1); }
BENCHMARK(BM_Sprites10000OneTexture)->Unit(benchmark::kMillisecond);

// The worst case for the draw cache: every draw changes the texture.
void BM_Sprites10000TwoTexturesAlternating(benchmark::State& state) { RunScene(state, 2); }
BENCHMARK(BM_Sprites10000TwoTexturesAlternating)->Unit(benchmark::kMillisecond);

// The same with both textures sampled for every pixel.
void BM_Sprites10000TwoTexturesEachSampled(benchmark::State& state) { RunScene(state, 2, true); }
BENCHMARK(BM_Sprites10000TwoTexturesEachSampled)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- the peer's scene
// The LÖVE scene as it draws it: one 32x32 image (red rising to the right,
// green downwards, half blue, opaque), 10,000 sprites at scattered places,
// each tinted (1, (i mod 7) / 7, 1) at half opacity, blended over the frame.

constexpr int32_t kPeerSide = 32;

std::vector<uint32_t> PeerPixels() {
  std::vector<uint32_t> pixels(static_cast<size_t>(kPeerSide) * kPeerSide);
  for (int32_t y = 0; y < kPeerSide; ++y) {
    for (int32_t x = 0; x < kPeerSide; ++x) {
      const uint32_t r = static_cast<uint32_t>(x * 255 / (kPeerSide - 1));
      const uint32_t g = static_cast<uint32_t>(y * 255 / (kPeerSide - 1));
      pixels[static_cast<size_t>(y) * kPeerSide + x] = 0xFF000000u | (r << 16) | (g << 8) | 0x80u;
    }
  }
  return pixels;
}

// The sprites' top-left corners, scattered over the frame as the peer's are
// (its random numbers are its own; the spread is the same).
std::vector<TVec2> PeerPlaces() {
  std::vector<TVec2> places;
  uint32_t seed = 7;
  const auto next = [&seed](uint32_t range) {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>((seed >> 8) % (range + 1));
  };
  for (int i = 0; i < kSprites; ++i) {
    const float x = next(kWidth - kPeerSide);
    places.emplace_back(x, next(kHeight - kPeerSide));
  }
  return places;
}

TColor PeerTint(int i) { return TColor(1.0f, static_cast<float>(i % 7) / 7.0f, 1.0f, 1.0f); }

void BM_PeerScene10000TintedSprites(benchmark::State& state) {
  TGlGfxDevice* gfx = StartBenchRenderer(state, TBenchWindow::Get("sprite_bench", kWidth, kHeight));
  if (gfx == nullptr) {
    return;
  }
  {
    std::shared_ptr<TSurfaceTexture> texture =
        TSurfaceTexture::CreateBlank(kPeerSide, kPeerSide, true, kTexturePlain, true);
    uint32_t* pixels = nullptr;
    int32_t pitch = 0;
    if (texture && texture->Lock(pixels, pitch, 2)) {
      const std::vector<uint32_t> image = PeerPixels();
      for (int32_t y = 0; y < kPeerSide; ++y) {
        for (int32_t x = 0; x < kPeerSide; ++x) {
          pixels[y * pitch + x] = image[static_cast<size_t>(y) * kPeerSide + x];
        }
      }
      texture->Unlock();
    }
    std::shared_ptr<TSprite> root = TSprite::Create(0, nullptr);
    const std::vector<TVec2> places = PeerPlaces();
    for (int i = 0; i < kSprites; ++i) {
      std::shared_ptr<TSprite> sprite = TSprite::Create(0, texture);
      TDrawSpec& spec = sprite->GetDrawSpec();
      // The image is drawn about its centre.
      spec.transform.rows[2] = TVec3(places[static_cast<size_t>(i)].x + kPeerSide / 2,
                                     places[static_cast<size_t>(i)].y + kPeerSide / 2, 1.0f);
      spec.colour = PeerTint(i);
      spec.alpha = 0.5f;
      root->AddChild(sprite, true);
    }
    DrawFrames(state, *gfx, *root, kPeerScene);
  }
  TRenderer::DestroyInstance();
}
BENCHMARK(BM_PeerScene10000TintedSprites)->Unit(benchmark::kMillisecond);

// The same quads in one hand-written OpenGL draw: the limit on this renderer.
void BM_PeerSceneHandWrittenGl(benchmark::State& state) {
  TBenchWindow& window = TBenchWindow::Get("sprite_bench", kWidth, kHeight);
  if (!window.Ready()) {
    state.SkipWithError("no display or graphics device");
    return;
  }
  window.Framework().Device().BindBackBuffer();
  TGlReferenceDraw reference;
  if (!reference.Init(kWidth, kHeight)) {
    state.SkipWithError("the reference shaders do not build");
    return;
  }
  const std::vector<uint32_t> image = PeerPixels();
  reference.SetTexture(image.data(), kPeerSide, kPeerSide);
  const std::vector<TVec2> places = PeerPlaces();
  std::vector<TColorVertex> triangles(static_cast<size_t>(kSprites) * 6);
  for (int i = 0; i < kSprites; ++i) {
    const TVec2 at = places[static_cast<size_t>(i)];
    const float side = static_cast<float>(kPeerSide);
    const TVec2 corners[4] = {at, {at.x + side, at.y}, {at.x + side, at.y + side},
                              {at.x, at.y + side}};
    const TVec2 uv[2] = {{0, 0}, {1, 1}};
    TColorVertex quad[4];
    MakeQuad(quad, corners, uv, 0.5f, PeerTint(i));
    static constexpr int kOrder[6] = {0, 1, 2, 0, 2, 3};
    for (int k = 0; k < 6; ++k) {
      triangles[static_cast<size_t>(i) * 6 + k] = quad[kOrder[k]];
    }
  }
  TGlGfxDevice clearer(window.DeviceHost());  // clears the same way as the engine's run
  clearer.Init();
  const TIterationClock clock;
  for (auto _ : state) {
    clearer.Clear(true, true, 0xFF000000u, 1.0f);
    reference.Draw(triangles.data(), static_cast<int32_t>(triangles.size()));
    TGlReferenceDraw::Finish();
  }
  state.SetLabel(BesideGoal(TPeerGoal{kPeerScene, 1.15}, "hand-written GL", clock.MillisecondsPer(state)));
  state.counters["sprites"] = kSprites;
}
BENCHMARK(BM_PeerSceneHandWrittenGl)->Unit(benchmark::kMillisecond);

// LÖVE on its own scene in the same run (RE50_PEERS names the scenes' folder).
void BM_PeerSceneLove(benchmark::State& state) {
  RunPeerScene(state, "love-sprites", "FRAMES=120 SPRITES=" + std::to_string(kSprites),
               TPeerGoal{kPeerScene, 0.75});
}
BENCHMARK(BM_PeerSceneLove)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

// LÖVE on the scene of two textures taken in turn (BM_Sprites10000TwoTexturesAlternating).
void BM_PeerSceneLoveTwoTextures(benchmark::State& state) {
  RunPeerScene(state, "love-sprites-two", "FRAMES=100 SPRITES=" + std::to_string(kSprites),
               TPeerGoal{kTwoTextures, 0.75});
}
BENCHMARK(BM_PeerSceneLoveTwoTextures)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(1);

}  // namespace
}  // namespace RE50
