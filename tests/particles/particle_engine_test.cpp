#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/engine/engine.h"
#include "core/engine/engine_main.h"
#include "core/particles/lua_particle_system.h"
#include "core/particles/particle_renderer.h"
#include "core/render/renderer.h"
#include "core/render/texture.h"
#include "core/settings/settings.h"
#include "tests/engine/engine_fixture.h"

namespace RE50 {
namespace {

constexpr int32_t kWidth = 160;
constexpr int32_t kHeight = 120;

bool ParticleGameInit(const char* commandLine) {
  GetEngine()->SetDisplay(kWidth, kHeight, false, false, 0);
  return RecordInit(commandLine);
}

// What one frame of an effect showed.
struct TFrame {
  int32_t particles = 0;
  int32_t lit = 0;  // pixels that are not black
};

// Draws the system into a black render target and counts the lit pixels.
TFrame DrawEffect(TLuaParticleSystem& system) {
  TFrame frame;
  frame.particles = system.GetParticleCount();
  std::shared_ptr<TTexture> target = TTexture::CreateTarget(kWidth, kHeight, true, kTextureRenderTarget);
  TRenderer& renderer = TRenderer::Instance();
  if (!target || !renderer.BeginRenderTarget(target)) return frame;
  renderer.FillRect(TRect(0, 0, kWidth, kHeight), TColor(0, 0, 0, 1), nullptr);
  if (renderer.Begin2d()) {
    system.Draw(TVec3(0, 0, 0));
    renderer.End2d();
  }
  renderer.EndRenderTarget();
  uint32_t* pixels = nullptr;
  int32_t pitch = 0;
  if (target->Lock(pixels, pitch, 1)) {
    for (int32_t y = 0; y < kHeight; ++y) {
      for (int32_t x = 0; x < kWidth; ++x) frame.lit += (pixels[y * pitch + x] & 0x00FFFFFFu) != 0 ? 1 : 0;
    }
    target->Unlock();
  }
  return frame;
}

// The effects of assets/fx, as the game ships them, through the engine's
// start-up: the scripts are found through the asset index of the program's
// assets folder and compiled through the asset cache, their texture loads
// through the asset manager, and the particles draw on the OpenGL device.
TEST_F(EngineTest, EffectScriptsRunAndDrawThroughTheEnginesStartUp) {
  std::filesystem::create_directories(AssetsFolder() / "fx");
  for (const char* name : {"fountain.lua", "sparks.lua", "spark.png"}) {
    std::filesystem::copy_file(std::filesystem::path(RE50_ASSETS_DIR) / "fx" / name, AssetsFolder() / "fx" / name);
  }
  bool fountainLoaded = false;
  bool sparksLoaded = false;
  TVec2 textureSize;
  TFrame fountain;
  TFrame sparks;
  TFrame sparksLater;
  bool sparksDone = false;
  GameRecord().onUpdate = [&] {
    if (GameRecord().updates != 1) return;
    {
      TLuaParticleSystem system;
      system.RunLuaText("gNozzleX = 80 gNozzleY = 110 gGround = 130");
      fountainLoaded = system.Load("fx/fountain.lua");
      textureSize = static_cast<T2dParticleRenderer*>(system.GetRenderer())->GetTextureSize();
      for (int step = 0; step < 100; ++step) system.Update(12);
      fountain = DrawEffect(system);
    }
    TLuaParticleSystem system;
    system.RunLuaText("gCentreX = 80 gCentreY = 60");
    sparksLoaded = system.Load("fx/sparks.lua");
    for (int step = 0; step < 10; ++step) system.Update(12);
    sparks = DrawEffect(system);
    for (int step = 0; step < 200 && !system.IsDone(); ++step) system.Update(12);
    sparksDone = system.IsDone();
    sparksLater = DrawEffect(system);
  };
  GameRecord().quitAfterUpdates = 2;
  LoadSettings();
  ASSERT_EQ(EngineMain("", 1, &ParticleGameInit, &RecordEvent, &RecordDraw, &RecordUpdate, &RecordShutdown, true),
            0);

  EXPECT_TRUE(fountainLoaded);
  EXPECT_TRUE(sparksLoaded);
  EXPECT_EQ(textureSize.x, 16.0f);
  EXPECT_EQ(textureSize.y, 16.0f);
  EXPECT_GT(fountain.particles, 300);
  EXPECT_GT(fountain.lit, 300);
  EXPECT_EQ(sparks.particles, 150);
  EXPECT_GT(sparks.lit, 100);
  EXPECT_TRUE(sparksDone);
  EXPECT_EQ(sparksLater.particles, 0);
  EXPECT_EQ(sparksLater.lit, 0);
  const std::vector<std::string> log = LogMessages();
  EXPECT_EQ(IndexOfPrefix(log, "ERROR"), -1);
  EXPECT_EQ(IndexOfPrefix(log, "Lua"), -1);
}

}  // namespace
}  // namespace RE50
