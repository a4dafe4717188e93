/*
 * Checks that image and animation files in the assets folder load through the engine's own
 * start-up and draw on the graphics device. Each test writes its files, runs EngineMain with
 * TextureGameInit, and does its work inside the game's update callback, mostly on update 1. It
 * stores what it saw in locals and checks them only after the engine has shut down. DrawnOnATarget
 * is the shared drawing path: it draws a picture at (1, 1) on a cleared 4x4 render target and
 * reads the pixels back, so every expected result is a 4x4 grid with the picture inset by one
 * pixel. The two device-loss tests mark the device lost on update 1 and draw again on update 3,
 * after the platform's next frame step has reset it.
 */
#include <gtest/gtest.h>
#include <lua.hpp>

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
#include "core/sprite/animated_texture.h"
#include "core/sprite/sprite.h"
#include "core/sprite/texture_atlas.h"
#include "core/ui/window_manager.h"
#include "core/ui/window_script.h"
#include "platform/host/framework/host_framework.h"
#include "platform/host/gfx/gfx_device.h"
#include "platform/platform.h"
#include "tests/engine/engine_fixture.h"
#include "tests/image/image_fixture.h"

namespace RE50 {
namespace {

// Asks for a small 64x48 windowed display before handing over to RecordInit, whose answer decides
// whether the main loop runs at all.
bool TextureGameInit(const char* commandLine) {
  GetEngine()->SetDisplay(64, 48, false, false, 0);
  return RecordInit(commandLine);
}

// A 2x2 picture, "art/tile.png" in the assets folder.
constexpr uint32_t kTile[4] = {Argb(255, 255, 0, 0), Argb(255, 0, 255, 0), Argb(255, 0, 0, 255),
                               Argb(255, 10, 20, 30)};
// Returns false only when PNG encoding fails, so the caller's ASSERT stops the test before the
// engine starts; the art folder is created first because WriteBytes is given a path inside it.
bool WriteTile(const std::filesystem::path& assets) {
  std::vector<uint8_t> png;
  if (!EncodePng(kTile, 2, 2, 8, png)) {
    return false;
  }
  std::filesystem::create_directories(assets / "art");
  WriteBytes((assets / "art" / "tile.png").string(), png);
  return true;
}

// The texture drawn at (1, 1) of a cleared 4x4 render target, read back
// (empty when the target could not be made or read).
std::vector<uint32_t> DrawnOnATarget(TTexture& texture, const std::shared_ptr<TTexture>& target) {
  // Stays empty on any failure, so the caller's comparison against a 16-pixel grid fails instead
  // of reading a missing target.
  std::vector<uint32_t> drawn;
  TRenderer& renderer = TRenderer::Instance();
  if (!target || !renderer.BeginRenderTarget(target)) {
    return drawn;
  }
  // Clearing to transparent black makes every pixel the picture does not cover 0, which the
  // expected grids write as o.
  renderer.FillRect(TRect(0, 0, 4, 4), TColor(0, 0, 0, 0), nullptr);
  if (renderer.Begin2d()) {
    // With the offset at (1, 1) and a scale of 1, a 2x2 picture covers pixels (1..2, 1..2). The
    // copy blend writes its ARGB values unchanged over the cleared background.
    TDrawSpec spec(TVec2(1, 1), 1.0f, 1.0f, kDrawOffset);
    spec.blendMode = kBlendCopy;
    texture.Draw(spec);
    renderer.End2d();
  }
  renderer.EndRenderTarget();
  uint32_t* pixels = nullptr;
  int32_t pitch = 0;
  // Pitch is used in pixels, not bytes, since it offsets a uint32_t pointer. Rows are copied four
  // pixels at a time because the pitch may be wider than the 4-pixel target.
  if (target->Lock(pixels, pitch, 1)) {
    for (int32_t y = 0; y < 4; ++y) {
      drawn.insert(drawn.end(), pixels + y * pitch, pixels + y * pitch + 4);
    }
    target->Unlock();
  }
  return drawn;
}

// The image files of the assets folder reach the game through the engine's
// own start-up: the asset kinds, the loader thread, the renderer's mutex and
// the OpenGL device.
TEST_F(EngineTest, ImagesLoadThroughAssetMapsAndDrawOnTheDevice) {
  // Kept as a pointer so the expected grid can index the same values that were encoded.
  const uint32_t* tile = kTile;
  ASSERT_TRUE(WriteTile(AssetsFolder()));
  WriteBytes((AssetsFolder() / "art" / "hero.jpg").string(),
             MakeSolidJpeg(4, 4, Argb(255, 128, 128, 128)));
  // Every mask value is 66, and the test later expects 66 as the hero's alpha: the mask file
  // beside hero.jpg supplies the JPEG's alpha channel.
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
    // Only the first update does the work; quitAfterUpdates = 2 then ends the run one frame later.
    if (GameRecord().updates != 1) {
      return;
    }
    TAssetMap map;
    map.SetAutoLoad(true);
    // With auto-load on, the names are given without their extension: "art/tile" finds tile.png
    // and "art/hero" finds hero.jpg.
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
      // The top byte of an ARGB pixel is its alpha.
      heroAlpha = pixels[0] >> 24;
      hero->Unlock();
    }
    std::shared_ptr<TTexture> target = TTexture::CreateTarget(4, 4, true, kTextureRenderTarget);
    if (!target) {
      return;
    }
    drawn = DrawnOnATarget(*texture, target);
    // Clearing a render target fills it on the device.
    target->Clear();
    if (target->Lock(pixels, pitch, 1)) {
      cleared.assign(pixels, pixels + 16);
      target->Unlock();
    }
  };
  GameRecord().quitAfterUpdates = 2;
  // The settings file is written and loaded before EngineMain, so start-up reads "noflipcenter"
  // and the test expects the flip flag to be on.
  WriteFile(AssetsFolder() / "settings.xml", "<settings><noflipcenter>1</noflipcenter></settings>");
  LoadSettings();
  EXPECT_EQ(EngineMain("", 1, &TextureGameInit, &RecordEvent, &RecordDraw, &RecordUpdate,
                       &RecordShutdown, true),
            0);

  const std::vector<std::string> log = LogMessages();
  EXPECT_EQ(IndexOfPrefix(log, "ERROR"), -1);
  EXPECT_TRUE(isSurfaceTexture);
  EXPECT_TRUE(flipsInPlace);  // "noflipcenter" switched the flip rule at start-up
  // The flip flag is static on TTexture, so it is put back here to keep it from carrying into
  // later tests.
  TTexture::SetFlipFlag(false);
  EXPECT_TRUE(heroHasAlpha);
  EXPECT_EQ(heroAlpha, 66u);
  // o stands for a cleared pixel; each commented row of the grid is one row of the 4x4 target.
  const uint32_t o = 0;
  EXPECT_EQ(drawn, (std::vector<uint32_t>{o, o, o, o,                //
                                          o, tile[0], tile[1], o,    //
                                          o, tile[2], tile[3], o,    //
                                          o, o, o, o}));
  EXPECT_EQ(cleared, std::vector<uint32_t>(16, 0u));
}

// A picture of a file keeps no CPU copy once the device holds it (the device
// reads it back for a lock; a lost device loads it from its file again),
// while a blank texture, which nothing could load again, keeps its own.
TEST_F(EngineTest, DrawnFilePicturesKeepNoCpuCopyAndComeBackAfterADeviceLoss) {
  const uint32_t* tile = kTile;
  ASSERT_TRUE(WriteTile(AssetsFolder()));
  auto drawnOnANewTarget = [](TTexture& texture) {
    return DrawnOnATarget(texture, TTexture::CreateTarget(4, 4, true, kTextureRenderTarget));
  };

  std::shared_ptr<TTexture> texture;
  std::shared_ptr<TTexture> blank;
  auto cpuCopy = [](const std::shared_ptr<TTexture>& t) {
    // A missing texture or device texture counts as having no CPU copy.
    TGfxTexture* device = t ? t->GetDeviceTexture() : nullptr;
    return device != nullptr && device->HasCpuPixels();
  };
  std::vector<uint32_t> drawnFirst;
  std::vector<uint32_t> locked;
  std::vector<uint32_t> drawnAfterTheLoss;
  bool copyBeforeTheDraw = false;
  // Starts true so that a run which never reaches the check fails the EXPECT_FALSE below.
  bool copyAfterTheDraw = true;
  bool blankKeepsItsCopy = false;
  GameRecord().onUpdate = [&] {
    if (GameRecord().updates == 1) {
      TAssetMap map;
      map.SetAutoLoad(true);
      texture = map.GetTexture("art/tile");
      blank = TTexture::CreateTarget(2, 2, true, kTexturePlain);
      if (!texture || !blank) {
        return;
      }
      // The value is unused; the call only blocks until the loader thread has filled the texture,
      // so the first cpuCopy sees the loaded state.
      texture->GetWidth();  // waits for the load
      copyBeforeTheDraw = cpuCopy(texture);
      drawnFirst = drawnOnANewTarget(*texture);
      // The blank texture is drawn too, so its device copy exists before the test asks whether it
      // kept its CPU pixels.
      drawnOnANewTarget(*blank);
      copyAfterTheDraw = cpuCopy(texture);
      blankKeepsItsCopy = cpuCopy(blank);
      uint32_t* pixels = nullptr;
      int32_t pitch = 0;
      if (texture->Lock(pixels, pitch, 1)) {
        // pixels[pitch] is the first pixel of the second row, so the four values come in the same
        // order as kTile.
        locked = {pixels[0], pixels[1], pixels[pitch], pixels[pitch + 1]};
        texture->Unlock();
      }
      // Lost now, reset by the next frame's step.
      GetEngine()->GetPlatform()->Framework().SetDeviceLost();
    } else if (GameRecord().updates == 3 && texture) {
      drawnAfterTheLoss = drawnOnANewTarget(*texture);
    }
  };
  GameRecord().quitAfterUpdates = 4;
  EXPECT_EQ(EngineMain("", 1, &TextureGameInit, &RecordEvent, &RecordDraw, &RecordUpdate,
                       &RecordShutdown, true),
            0);
  // The update callback's captures keep both textures alive past the run; releasing them here ends
  // them before the checks.
  texture.reset();
  blank.reset();

  EXPECT_EQ(IndexOfPrefix(LogMessages(), "ERROR"), -1);
  const uint32_t o = 0;
  const std::vector<uint32_t> drawn = {o, o,       o,       o,  //
                                       o, tile[0], tile[1], o,  //
                                       o, tile[2], tile[3], o,  //
                                       o, o,       o,       o};
  const std::vector<uint32_t> picture(tile, tile + 4);
  EXPECT_TRUE(copyBeforeTheDraw) << "filled on the CPU until the device takes it";
  EXPECT_EQ(drawnFirst, drawn);
  EXPECT_FALSE(copyAfterTheDraw) << "the device's copy alone";
  EXPECT_TRUE(blankKeepsItsCopy);
  EXPECT_EQ(locked, picture) << "read back from the device";
  EXPECT_EQ(drawnAfterTheLoss, drawn) << "loaded again from its file";
}

// An animation definition in the assets folder reaches the game through the
// engine's asset kinds: its frames are packed into an atlas on the loader
// thread, an animated sprite plays its timeline as it draws, and a Lua key
// frame runs in the root script.
TEST_F(EngineTest, AnimationsLoadThroughAssetMapsPlayAndRunTheirLuaKeyFrames) {
  // Two 2x2 frames side by side: red, then green.
  const uint32_t red = Argb(255, 255, 0, 0);
  const uint32_t green = Argb(255, 0, 255, 0);
  // Row by row, the 4x2 strip reads red red green green, so the frame at x=0 is red and the frame
  // at x=2 is green.
  const uint32_t strip[8] = {red, red, green, green, red, red, green, green};
  std::vector<uint8_t> png;
  ASSERT_TRUE(EncodePng(strip, 4, 2, 16, png));
  std::filesystem::create_directories(AssetsFolder() / "anims");
  WriteBytes((AssetsFolder() / "anims" / "spin.png").string(), png);
  // The only key frame shows frame 2 at time 100 and runs "SpinHit = 7" in Lua. The test expects
  // both the green frame and SpinHit = 7, that is, the key frame has been reached by the time the
  // sprite draws.
  WriteFile(AssetsFolder() / "anims" / "spin.xml",
            "<anim name='spin'><img name='spin.png'/><framelist>"
            "<frame x='0' y='0' w='2' h='2'/><frame x='2' y='0' w='2' h='2'/></framelist>"
            "<timeline name='main' totaltime='100'>"
            "<keyframe frame='2' time='100' lua='SpinHit = 7'/></timeline></anim>");

  bool animated = false;
  int32_t frames = 0;
  double spinHit = 0;
  std::vector<uint32_t> drawn;
  GameRecord().onUpdate = [&] {
    if (GameRecord().updates != 1) {
      return;
    }
    TAssetMap map;
    map.SetAutoLoad(true);
    std::shared_ptr<TAnimatedTexture> spin = map.GetAnimatedTexture("anims/spin");
    if (!spin) {
      return;
    }
    animated = true;
    // Packs the frames into the atlas now, so FrameCount and the draw below see both frames.
    spin->EnsureLoadedWithAtlas();
    frames = spin->FrameCount();
    std::shared_ptr<TAnimatedSprite> sprite = TAnimatedSprite::Create(0);
    sprite->SetDrawable(spin);
    sprite->PlayAnimationByName("main");
    std::shared_ptr<TTexture> target = TTexture::CreateTarget(4, 4, true, kTextureRenderTarget);
    TRenderer& renderer = TRenderer::Instance();
    if (!target || !renderer.BeginRenderTarget(target)) {
      return;
    }
    renderer.FillRect(TRect(0, 0, 4, 4), TColor(0, 0, 0, 0), nullptr);
    if (renderer.Begin2d()) {
      TDrawSpec spec(TVec2(1, 1), 1.0f, 1.0f, kDrawOffset);
      spec.blendMode = kBlendCopy;
      sprite->Draw(spec, -1);
      renderer.End2d();
    }
    renderer.EndRenderTarget();
    uint32_t* pixels = nullptr;
    int32_t pitch = 0;
    if (target->Lock(pixels, pitch, 1)) {
      drawn.assign(pixels, pixels + 16);
      target->Unlock();
    }
    // Reads the global from the root script's state; lua_tonumber yields 0 if the key frame never
    // ran, and the pop restores the stack.
    lua_State* state = GetWindowManager(GetEngine())->GetScript()->GetState();
    lua_getglobal(state, "SpinHit");
    spinHit = lua_tonumber(state, -1);
    lua_pop(state, 1);
  };
  GameRecord().quitAfterUpdates = 2;
  LoadSettings();
  EXPECT_EQ(EngineMain("", 1, &TextureGameInit, &RecordEvent, &RecordDraw, &RecordUpdate,
                       &RecordShutdown, true),
            0);
  EXPECT_EQ(IndexOfPrefix(LogMessages(), "ERROR"), -1);
  EXPECT_TRUE(animated);
  EXPECT_EQ(frames, 2);
  EXPECT_EQ(spinHit, 7.0);
  const uint32_t o = 0;
  // Green in the inset square shows the sprite drew frame 2, not the red first frame.
  EXPECT_EQ(drawn, (std::vector<uint32_t>{o, o, o, o,             //
                                          o, green, green, o,     //
                                          o, green, green, o,     //
                                          o, o, o, o}));
}

// An atlas page keeps no CPU copy once the device holds it: the atlas reads
// its pages back from the device when the device is lost and puts them back
// after the reset.
TEST_F(EngineTest, AtlasPagesKeepNoCpuCopyAndComeBackAfterADeviceLoss) {
  const uint32_t red = Argb(255, 255, 0, 0);
  const uint32_t blue = Argb(255, 0, 0, 255);
  // Each row is red blue blue red, so the first frame (x 0..1) is red then blue on both rows, as
  // firstFrame expects.
  const uint32_t strip[8] = {red, blue, blue, red, red, blue, blue, red};
  std::vector<uint8_t> png;
  ASSERT_TRUE(EncodePng(strip, 4, 2, 16, png));
  std::filesystem::create_directories(AssetsFolder() / "anims");
  WriteBytes((AssetsFolder() / "anims" / "flag.png").string(), png);
  WriteFile(AssetsFolder() / "anims" / "flag.xml",
            "<anim name='flag'><img name='flag.png'/><framelist>"
            "<frame x='0' y='0' w='2' h='2'/><frame x='2' y='0' w='2' h='2'/></framelist></anim>");

  std::shared_ptr<TAnimatedTexture> flag;
  std::vector<uint32_t> drawnFirst;
  std::vector<uint32_t> drawnAfterTheLoss;
  // Starts true so a run that never reaches the check fails the EXPECT_FALSE below.
  bool pageCopyAfterTheDraw = true;
  GameRecord().onUpdate = [&] {
    if (GameRecord().updates == 1) {
      TAssetMap map;
      map.SetAutoLoad(true);
      flag = map.GetAnimatedTexture("anims/flag");
      if (!flag) {
        return;
      }
      flag->EnsureLoadedWithAtlas();
      drawnFirst = DrawnOnATarget(*flag, TTexture::CreateTarget(4, 4, true, kTextureRenderTarget));
      const std::shared_ptr<TTextureAtlas>& atlas = flag->Data().atlas;
      // The first atlas page's device texture, or null when there is no atlas or it has no pages.
      TGfxTexture* page = atlas && !atlas->Data().Pages().empty() ? atlas->Data().Pages()[0]->GetDeviceTexture()
                                                                  : nullptr;
      // A missing page counts as having a copy, so that case fails the expectation instead of
      // passing.
      pageCopyAfterTheDraw = page == nullptr || page->HasCpuPixels();
      // Drawing again on update 3 then checks that the atlas restored its pages after the reset.
      GetEngine()->GetPlatform()->Framework().SetDeviceLost();
    } else if (GameRecord().updates == 3 && flag) {
      drawnAfterTheLoss = DrawnOnATarget(*flag, TTexture::CreateTarget(4, 4, true, kTextureRenderTarget));
    }
  };
  GameRecord().quitAfterUpdates = 4;
  EXPECT_EQ(EngineMain("", 1, &TextureGameInit, &RecordEvent, &RecordDraw, &RecordUpdate,
                       &RecordShutdown, true),
            0);
  flag.reset();

  EXPECT_EQ(IndexOfPrefix(LogMessages(), "ERROR"), -1);
  const uint32_t o = 0;
  const std::vector<uint32_t> firstFrame = {o, o,   o,    o,  //
                                            o, red, blue, o,  //
                                            o, red, blue, o,  //
                                            o, o,   o,    o};
  EXPECT_EQ(drawnFirst, firstFrame);
  EXPECT_FALSE(pageCopyAfterTheDraw) << "the device's copy alone";
  EXPECT_EQ(drawnAfterTheLoss, firstFrame) << "saved from the device and put back";
}

}  // namespace
}  // namespace RE50
