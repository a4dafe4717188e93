// Runs the particle effects of assets/fx: a fountain, and spark bursts that
// start again each time one has died away.
//   particle_demo [--screenshot FILE.png] [--frames N]
// The effects are copied into a temporary assets folder and read as the
// engine reads them: the scripts through the asset index and the script
// cache, their texture through the asset manager. Each frame advances the
// effects by 16 ms. With --screenshot the back buffer of frame N (default
// 60) is saved as a PNG and the program ends; without it the window stays
// until it is closed.
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "core/assets/asset_manager.h"
#include "core/files/asset_index.h"
#include "core/lua/script.h"
#include "core/particles/lua_particle_system.h"
#include "core/render/renderer.h"
#include "core/render/surface_texture.h"
#include "platform/host/gfx/gfx_device.h"
#include "tools/demo_support/demo_renderer.h"
#include "tools/demo_support/demo_window.h"
#include "tools/tool_usage/tool_usage.h"

using namespace RE50;

namespace {

constexpr int32_t kWidth = 800;
constexpr int32_t kHeight = 600;
constexpr uint32_t kStepMs = 16;

struct TDemoScene {
  std::unique_ptr<TLuaParticleSystem> fountain;
  std::unique_ptr<TLuaParticleSystem> sparks;
  int32_t bursts = 0;

  bool Build() {
    fountain = std::make_unique<TLuaParticleSystem>();
    fountain->RunLuaText("gNozzleX = 400 gNozzleY = 560 gGround = 600");
    if (!fountain->Load("fx/fountain.lua")) {
      std::fprintf(stderr, "particle_demo: fx/fountain.lua did not load\n");
      return false;
    }
    return StartSparks();
  }

  // A new burst at a place that moves round the screen.
  bool StartSparks() {
    static const float kPlaces[4][2] = {{200, 180}, {600, 160}, {640, 380}, {170, 400}};
    const float* place = kPlaces[bursts++ % 4];
    sparks = std::make_unique<TLuaParticleSystem>();
    sparks->RunLuaText(TString::Format("gCentreX = %g gCentreY = %g", static_cast<double>(place[0]),
                                       static_cast<double>(place[1])));
    if (!sparks->Load("fx/sparks.lua")) {
      std::fprintf(stderr, "particle_demo: fx/sparks.lua did not load\n");
      return false;
    }
    return true;
  }

  bool Step() {
    fountain->Update(kStepMs);
    sparks->Update(kStepMs);
    return !sparks->IsDone() || StartSparks();
  }

  void Draw(TGfxDevice& device) {
    TRenderer& renderer = TRenderer::Instance();
    device.Clear(true, true, 0xFF080810u, 1.0f);
    if (!renderer.BeginDraw()) return;
    if (renderer.Begin2d()) {
      fountain->Draw(TVec3(0, 0, 0));
      sparks->Draw(TVec3(0, 0, 0));
      renderer.End2d();
    }
    renderer.EndDraw(false);
  }
};

}  // namespace

constexpr const char* kUsage =
    "usage: particle_demo [--screenshot FILE.png] [--frames N]\n"
    "Plays the game's particle effects (assets/fx: a fountain and spark bursts) at 800x600,\n"
    "advancing them 16 ms a frame.\n"
    "  --screenshot FILE   saves frame N (--frames, default 60) as a PNG and ends; without it the\n"
    "                      window stays until it is closed\n";

int main(int argc, char** argv) {
  if (RE50::AsksForHelp(argc, argv)) return RE50::PrintUsage(kUsage, true);
  TDemoOptions options = ParseDemoOptions(argc, argv, 60);
  TDemoWorkFolder work("particle_demo");
  if (!work.Ok()) {
    return 1;
  }
  std::error_code error;
  std::filesystem::create_directories("assets");
  std::filesystem::copy(std::filesystem::path(RE50_ASSETS_DIR) / "fx", "assets/fx",
                        std::filesystem::copy_options::recursive, error);
  if (error) {
    std::fprintf(stderr, "particle_demo: cannot copy the effects: %s\n", error.message().c_str());
    return 1;
  }
  ScanAssetFolder("assets", TString());

  TDemoWindow window("particle_demo", "Particle demo", kWidth, kHeight);
  if (!window.Ok()) {
    return 1;
  }
  auto manager = std::make_unique<TAssetManager>();
  RegisterTextureAssetKinds(*manager);
  RegisterScriptCodeAssetKind(*manager);
  TDemoScene scene;
  return window.Run(options, {[&] { return scene.Build(); },
                              [&](TGfxDevice& device, double) {
                                manager->PumpLoader();
                                if (!scene.Step()) {
                                  return false;
                                }
                                scene.Draw(device);
                                return true;
                              },
                              [&] { scene = TDemoScene(); }});
}
