// 20,000 live particles a frame in an 800x600 back buffer: the scene the
// LÖVE peer runs. Every frame updates the effect by 16 ms (its Lua Update,
// which tops the count back up to 20,000, then the anim stream over every
// particle: motion under gravity, a fade, expiry after a random lifetime) and
// draws every particle as a textured 16x16 quad with additive blending. Each
// frame ends with glFinish, so the time includes the GPU's work; nothing is
// presented, so no vertical sync is waited for. Needs a display: run under
// xvfb-run.
#include <benchmark/benchmark.h>

#include <memory>

#include "bench/support/bench_window.h"
#include "bench/support/peer_run.h"
#include "core/particles/lua_particle_system.h"
#include "core/particles/particle_renderer.h"
#include "core/render/renderer.h"
#include "core/render/surface_texture.h"
#include "platform/host/gfx/gl_reference_draw.h"

namespace RE50 {
namespace {

constexpr int32_t kWidth = 800;
constexpr int32_t kHeight = 600;
constexpr int32_t kParticles = 20000;
constexpr uint32_t kFrameMs = 16;

const char kScene[] =
    "SetNumParticles(20000)\n"
    "SetBlendMode(kBlendAdditiveAlpha)\n"
    "pAge = Allocate(1)\n"
    "pLife = Allocate(1)\n"
    "SetUpGravity(200)\n"
    "pPosition:Init(Vec2(400, 300) + f2dRadius(fRange(0, 250)))\n"
    "pVelocity:Init(f2dRadius(fRange(20, 120)))\n"
    "pLife:Init(fRange(2, 6))\n"
    "pColor:Init(fHsl(Color(fRange(0, 1), 0.8, 0.6, 1)))\n"
    "pPosition:Anim(pPosition + fTimeScale(pVelocity))\n"
    "pAge:Anim(pAge + fTimeScale(1))\n"
    "pColor:Anim(fAlpha(pColor, 1 - pAge / pLife))\n"
    "Anim(fExpire(fLess(pLife, pAge)))\n"
    "function Update(dt) CreateParticles(20000 - GetParticleCount()) end\n";

// A square particle picture of the given side, each pixel from pixel(x, y).
template <class Pixel>
std::shared_ptr<TTexture> MakeTexture(int32_t side, const Pixel& pixel) {
  std::shared_ptr<TSurfaceTexture> texture = TSurfaceTexture::CreateBlank(side, side, true, kTexturePlain, true);
  uint32_t* pixels = nullptr;
  int32_t pitch = 0;
  if (texture && texture->Lock(pixels, pitch, 2)) {
    for (int32_t y = 0; y < side; ++y) {
      for (int32_t x = 0; x < side; ++x) pixels[y * pitch + x] = pixel(x, y);
    }
    texture->Unlock();
  }
  return texture;
}

// A white disc, 16 pixels across.
std::shared_ptr<TTexture> MakeDotTexture() {
  return MakeTexture(16, [](int32_t x, int32_t y) {
    const int32_t dx = 2 * x - 15, dy = 2 * y - 15;
    const uint32_t alpha = dx * dx + dy * dy < 225 ? 0xFFu : 0u;
    return (alpha << 24) | 0x00FFFFFFu;
  });
}

// One frame as the game draws it: the update, then the effect drawn into
// the cleared back buffer, finished.
void UpdateAndDrawFrame(TLuaParticleSystem& system, TGlGfxDevice& gfx) {
  TRenderer& renderer = TRenderer::Instance();
  system.Update(kFrameMs);
  gfx.Clear(true, true, 0xFF000000u, 1.0f);
  renderer.BeginDraw();
  renderer.Begin2d();
  system.Draw(TVec3(0, 0, 0));
  renderer.End2d();
  renderer.EndDraw(false);
  TGlReferenceDraw::Finish();
}

// The effect at its full count before timing starts.
void Prepare(TLuaParticleSystem& system) {
  system.RunLuaText(kScene);
  system.Update(kFrameMs);
}

void BM_Particles20000UpdateAndDraw(benchmark::State& state) {
  TGlGfxDevice* gfx = StartBenchRenderer(state, TBenchWindow::Get("particle_bench", kWidth, kHeight));
  if (gfx == nullptr) {
    return;
  }
  {
    TLuaParticleSystem system;
    system.GetRenderer()->SetTexture(MakeDotTexture());
    Prepare(system);
    for (auto _ : state) UpdateAndDrawFrame(system, *gfx);
    state.counters["particles"] = system.GetParticleCount();
  }
  TRenderer::DestroyInstance();
}
BENCHMARK(BM_Particles20000UpdateAndDraw)->Unit(benchmark::kMillisecond);

// The update alone: the Lua Update and the anim stream, without drawing.
void BM_Particles20000UpdateOnly(benchmark::State& state) {
  TLuaParticleSystem system;
  Prepare(system);
  for (auto _ : state) system.Update(kFrameMs);
  state.counters["particles"] = system.GetParticleCount();
}
BENCHMARK(BM_Particles20000UpdateOnly)->Unit(benchmark::kMillisecond);

// ---------------------------------------------------------------- the peer's scene
// The LÖVE scene as it runs it: one emitter at the screen's centre making
// 10,000 particles a second that live 2 s (20,000 alive), each an 8x8
// white image leaving at 50-150 px/s in any direction under a downward
// pull of 100 px/s², spinning at 0-3 rad/s, shrinking to half its size and
// fading from opaque white to clear orange, blended over the frame. Timing
// starts after 130 frames, when the count has settled, as the peer's does.
const char kPeerScene[] =
    "SetNumParticles(20000)\n"
    "SetBlendMode(kBlendNormal)\n"
    "pAge = Allocate(1)\n"
    "pSpin = Allocate(1)\n"
    "SetUpGravity(100)\n"
    "pPosition:Init(Vec2(400, 300))\n"
    "pVelocity:Init(f2dRadius(fRange(50, 150)))\n"
    "pSpin:Init(fRange(0, 3))\n"
    "pColor:Init(Color(1, 1, 1, 1))\n"
    "pScale:Init(Value(1))\n"
    "pPosition:Anim(pPosition + fTimeScale(pVelocity))\n"
    "pAge:Anim(pAge + fTimeScale(1))\n"
    "pColor:Anim(Color(1, 1, 1, 1) + Color(0, -0.5, -1, -1) * (pAge / 2))\n"
    "pScale:Anim(Value(1) - pAge / 4)\n"
    "pUp:Anim(f2dRotation(pSpin * pAge))\n"
    "Anim(fExpire(fLess(Value(2), pAge)))\n"
    "local emit = NewParticleGenerator()\n"
    "function Update(dt) CreateParticles(emit(10000, dt * 1000)) end\n";

void BM_PeerSceneParticles(benchmark::State& state) {
  TGlGfxDevice* gfx = StartBenchRenderer(state, TBenchWindow::Get("particle_bench", kWidth, kHeight));
  if (gfx == nullptr) {
    return;
  }
  {
    TLuaParticleSystem system;
    system.GetRenderer()->SetTexture(MakeTexture(8, [](int32_t, int32_t) { return 0xFFFFFFFFu; }));
    system.RunLuaText(kPeerScene);
    for (int i = 0; i < 130; ++i) UpdateAndDrawFrame(system, *gfx);
    const TIterationClock clock;
    for (auto _ : state) UpdateAndDrawFrame(system, *gfx);
    KeepFigure("the peer's scene", clock.MillisecondsPer(state));
    state.counters["particles"] = system.GetParticleCount();
  }
  TRenderer::DestroyInstance();
}
BENCHMARK(BM_PeerSceneParticles)->Unit(benchmark::kMillisecond);

// LÖVE's particle system on its scene (20,000 live particles updated and
// drawn a frame) in the same run (RE50_PEERS names the scenes' folder).
void BM_Particles20000Love(benchmark::State& state) {
  RunPeerScene(state, "love-particles", "FRAMES=120 PARTICLES=20000",
               TPeerGoal{"the peer's scene", 0.5});
}
BENCHMARK(BM_Particles20000Love)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

}  // namespace
}  // namespace RE50
