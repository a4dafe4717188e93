#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/assets/asset_manager.h"
#include "core/assets/asset_map.h"
#include "core/engine/engine.h"
#include "core/engine/engine_main.h"
#include "core/image/image_codecs.h"
#include "core/render/renderer.h"
#include "core/render/surface_texture.h"
#include "core/services/engine_services.h"
#include "core/settings/settings.h"
#include "tests/engine/engine_fixture.h"
#include "tests/image/image_fixture.h"

namespace RE50 {
namespace {

bool TextureGameInit(const char* commandLine) {
  GetEngine()->SetDisplay(64, 48, false, false, 0);
  return RecordInit(commandLine);
}

// The image files of the assets folder reach the game through the engine's
// own start-up: the asset kinds, the loader thread, the renderer's mutex and
// the OpenGL device.
TEST_F(EngineTest, ImagesLoadThroughAssetMapsAndDrawOnTheDevice) {
  const uint32_t tile[4] = {Argb(255, 255, 0, 0), Argb(255, 0, 255, 0), Argb(255, 0, 0, 255),
                            Argb(255, 10, 20, 30)};
  std::vector<uint8_t> png;
  ASSERT_TRUE(EncodePng(tile, 2, 2, 8, png));
  std::filesystem::create_directories(AssetsFolder() / "art");
  WriteBytes((AssetsFolder() / "art" / "tile.png").string(), png);
  WriteBytes((AssetsFolder() / "art" / "hero.jpg").string(),
             MakeSolidJpeg(4, 4, Argb(255, 128, 128, 128)));
  TPngSpec mask{4, 4, 8, 0, std::vector<std::vector<uint8_t>>(4, std::vector<uint8_t>(4, 66)),
                {}, {}, false, 0};
  WriteBytes((AssetsFolder() / "art" / "hero.mask.png").string(), MakePng(mask));

  bool isSurfaceTexture = false;
  bool flipsInPlace = false;
  uint32_t heroAlpha = 0;
  bool heroHasAlpha = false;
  std::vector<uint32_t> drawn;
  std::vector<uint32_t> cleared;
  GameRecord().onUpdate = [&] {
    if (GameRecord().updates != 1) {
      return;
    }
    TAssetMap map;
    map.SetAutoLoad(true);
    std::shared_ptr<TTexture> texture = map.GetTexture("art/tile");
    std::shared_ptr<TTexture> hero = map.GetTexture("art/hero");
    if (!texture || !hero) {
      return;
    }
    isSurfaceTexture = texture->IsKindOf(&TSurfaceTexture::ClassId);
    flipsInPlace = TTexture::GetFlipFlag();
    heroHasAlpha = hero->HasAlpha();
    uint32_t* pixels = nullptr;
    int32_t pitch = 0;
    if (hero->Lock(pixels, pitch, 1)) {
      heroAlpha = pixels[0] >> 24;
      hero->Unlock();
    }
    // Drawn at (1, 1) of a cleared render target, then read back.
    std::shared_ptr<TTexture> target = TTexture::CreateTarget(4, 4, true, kTextureRenderTarget);
    TRenderer& renderer = TRenderer::Instance();
    if (!target || !renderer.BeginRenderTarget(target)) {
      return;
    }
    renderer.FillRect(TRect(0, 0, 4, 4), TColor(0, 0, 0, 0), nullptr);
    if (renderer.Begin2d()) {
      TDrawSpec spec(TVec2(1, 1), 1.0f, 1.0f, kDrawOffset);
      spec.blendMode = kBlendCopy;
      texture->Draw(spec);
      renderer.End2d();
    }
    renderer.EndRenderTarget();
    if (target->Lock(pixels, pitch, 1)) {
      drawn.assign(pixels, pixels + 16);
      target->Unlock();
    }
    // Clearing a render target fills it on the device.
    target->Clear();
    if (target->Lock(pixels, pitch, 1)) {
      cleared.assign(pixels, pixels + 16);
      target->Unlock();
    }
  };
  GameRecord().quitAfterUpdates = 2;
  WriteFile(AssetsFolder() / "settings.xml", "<settings><noflipcenter>1</noflipcenter></settings>");
  LoadSettings();
  EXPECT_EQ(EngineMain("", 1, &TextureGameInit, &RecordEvent, &RecordDraw, &RecordUpdate,
                       &RecordShutdown, true),
            0);

  const std::vector<std::string> log = LogMessages();
  EXPECT_EQ(IndexOfPrefix(log, "ERROR"), -1);
  EXPECT_TRUE(isSurfaceTexture);
  EXPECT_TRUE(flipsInPlace);  // "noflipcenter" switched the flip rule at start-up
  TTexture::SetFlipFlag(false);
  EXPECT_TRUE(heroHasAlpha);
  EXPECT_EQ(heroAlpha, 66u);
  const uint32_t o = 0;
  EXPECT_EQ(drawn, (std::vector<uint32_t>{o, o, o, o,                //
                                          o, tile[0], tile[1], o,    //
                                          o, tile[2], tile[3], o,    //
                                          o, o, o, o}));
  EXPECT_EQ(cleared, std::vector<uint32_t>(16, 0u));
}

}  // namespace
}  // namespace RE50
