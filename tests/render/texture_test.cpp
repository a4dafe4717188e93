/*
 * Exercises surface textures against the recording graphics device. It covers quad geometry for
 * draw flags, name resolution, loading through the asset manager and asset maps, load options and
 * masks, size limits, drawing and culling, power-of-two padding, locks, copies, saving, device
 * loss and reset, and release from another thread. SetUp gives each test a new asset manager with
 * the texture kinds registered. TearDown drops that manager, then restores the global flip flag
 * and the autoslow setting, which some tests change. The PNG helper writes pixels that are a known
 * function of their position, so read-back pixels can be checked against Pixel(x, y).
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/assets/asset_manager.h"
#include "core/assets/asset_map.h"
#include "core/image/image_codecs.h"
#include "core/log/dx_error_text.h"
#include "core/render/effect.h"
#include "core/render/surface_texture.h"
#include "core/settings/settings.h"
#include "platform/host/gfx/gfx_device.h"
#include "platform/renderer/renderer_impl.h"
#include "tests/image/image_fixture.h"
#include "tests/render/render_fixture.h"

namespace RE50 {
namespace {

// The renderer on the recording device, an asset manager that loads image
// files as textures on its loader thread, and a fresh assets folder.
class TextureTest : public RecordingRendererTest {
 protected:
  // The base fixture's setup runs first; then each test gets its own manager, so no texture
  // registered by one test is found by the next.
  void SetUp() override {
    RecordingRendererTest::SetUp();
    manager = std::make_unique<TAssetManager>();
    RegisterTextureAssetKinds(*manager);
  }
  void TearDown() override {
    // The manager goes before the base teardown runs, so textures it still holds are released
    // while the recording renderer is still in place.
    manager.reset();
    // Both globals are changed by tests: the flip flag by the quad cases, autoslow by the
    // wide-image test.
    TTexture::SetFlipFlag(false);
    SetConfig("autoslow", "0");
    RecordingRendererTest::TearDown();
  }

  // An RGBA PNG whose pixel (x, y) is Pixel(x, y).
  static uint32_t Pixel(uint32_t x, uint32_t y) { return Argb(200, x & 0xFF, y & 0xFF, 7); }
  // Pixels are laid out row by row with a stride of width, and the encoder gets a pitch of width *
  // 4 bytes; a 3x2 image is 6 pixels with a 12-byte pitch.
  void WritePng(const std::string& name, uint32_t width, uint32_t height) {
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    for (uint32_t y = 0; y < height; ++y) {
      for (uint32_t x = 0; x < width; ++x) pixels[y * width + x] = Pixel(x, y);
    }
    std::vector<uint8_t> bytes;
    // An ASSERT in a void helper ends only the helper, so a failed encode leaves the asset
    // unwritten and the test's later checks fail instead.
    ASSERT_TRUE(EncodePng(pixels.data(), width, height, width * 4, bytes));
    folder.WriteAsset(name, bytes);
  }
  // A grey mask PNG of a level.
  void WriteMask(const std::string& name, uint32_t width, uint32_t height, uint8_t level) {
    TPngSpec spec;
    spec.width = width;
    spec.height = height;
    // Colour type 0 is greyscale in PNG, so every pixel of the mask carries the one level given.
    spec.colorType = 0;
    spec.rows.assign(height, std::vector<uint8_t>(width, level));
    folder.WriteAsset(name, MakePng(spec));
  }
  // Returns null only when Create does; otherwise EnsureReady is called first, so callers read a
  // settled state, loaded or failed.
  static std::shared_ptr<TSurfaceTexture> Loaded(const TString& name) {
    std::shared_ptr<TSurfaceTexture> texture = TSurfaceTexture::Create(name, false);
    if (texture) {
      texture->EnsureReady();
    }
    return texture;
  }
  // Lock mode 1 is the read-only mode used throughout these tests. The pitch it reports counts
  // pixels, not bytes, so padded surfaces must be indexed by pitch.
  static std::vector<uint32_t> ReadAll(TTexture& texture, int32_t* pitchOut = nullptr) {
    uint32_t* pixels = nullptr;
    int32_t pitch = 0;
    // A refused lock gives an empty vector, so indexing the result then fails visibly rather than
    // reading stale pixels.
    if (!texture.Lock(pixels, pitch, 1)) {
      return {};
    }
    // Copies whole rows including any padding columns; max(height, 1) keeps at least one row for a
    // zero height.
    std::vector<uint32_t> copy(pixels, pixels + static_cast<size_t>(pitch) *
                                                    std::max<uint32_t>(texture.GetHeight(), 1));
    // Unlocked at once, because a held lock keeps the renderer from starting a frame, as the lock
    // test shows.
    texture.Unlock();
    if (pitchOut != nullptr) *pitchOut = pitch;
    return copy;
  }

  TImageFolder folder;
  std::unique_ptr<TAssetManager> manager;
};

// Both overloads give the same pair type, so a surface size and an expected size compare and print
// alike in EXPECT_EQ.
std::pair<int32_t, int32_t> Size(const TPoint& point) { return {point.x, point.y}; }
std::pair<int32_t, int32_t> Size(int32_t x, int32_t y) { return {x, y}; }

// One draw-flag case: the expected corners of the quad in order, and the top-left and bottom-right
// texture coordinates.
struct TQuadCase {
  const char* label;
  int32_t flags;
  TVec2 offset;
  TRect source;
  bool flipMode;
  TVec2 corners[4];
  TVec2 texCoords[2];
};

// On the 40x20 texture with no flags, the quad is centred on the position: x from -20 to 20, y
// from -10 to 10.
TEST_F(TextureTest, QuadsFollowOffsetsSourceRectanglesFlipsAndTheQuarterTurn) {
  std::shared_ptr<TSurfaceTexture> texture =
      TSurfaceTexture::CreateBlank(40, 20, true, kTexturePlain, true);
  ASSERT_TRUE(texture);
  // With offset (5, 5) the anchor is moved into the texture, so x spans -5..35 and y spans -5..15.
  // The source rectangle {10, 0, 30, 10} is 20x10 and centred at ±10, ±5; its coordinates are
  // 10/40 = 0.25 to 30/40 = 0.75 across and 0 to 10/20 = 0.5 down. The quarter turn lays the 10x20
  // source as 20 wide by 10 high.
  const std::vector<TQuadCase> cases = {
      {"centred", 0, {}, {}, false, {{-20, -10}, {20, -10}, {20, 10}, {-20, 10}}, {{0, 0}, {1, 1}}},
      {"offset", kDrawOffset, {5, 5}, {}, false, {{-5, -5}, {35, -5}, {35, 15}, {-5, 15}},
       {{0, 0}, {1, 1}}},
      {"mirror about the anchor", kDrawOffset | kDrawFlipHorizontal, {0, 0}, {}, false,
       {{0, 0}, {-40, 0}, {-40, 20}, {0, 20}}, {{0, 0}, {1, 1}}},
      {"flip inside the rectangle", kDrawOffset | kDrawFlipHorizontal | kDrawFlipInPlace, {0, 0},
       {}, false, {{40, 0}, {0, 0}, {0, 20}, {40, 20}}, {{0, 0}, {1, 1}}},
      {"flip mode makes every flip stay inside", kDrawOffset | kDrawFlipVertical, {0, 0}, {}, true,
       {{0, 20}, {40, 20}, {40, 0}, {0, 0}}, {{0, 0}, {1, 1}}},
      {"vertical mirror", kDrawOffset | kDrawFlipVertical, {0, 0}, {}, false,
       {{0, 0}, {40, 0}, {40, -20}, {0, -20}}, {{0, 0}, {1, 1}}},
      {"source rectangle", kDrawSourceRect, {}, {10, 0, 30, 10}, false,
       {{-10, -5}, {10, -5}, {10, 5}, {-10, 5}}, {{0.25f, 0}, {0.75f, 0.5f}}},
      {"quarter turn", kDrawSourceRect | kDrawQuarterTurn | kDrawOffset, {0, 0}, {0, 0, 10, 20},
       false, {{20, 0}, {20, 10}, {0, 10}, {0, 0}}, {{0, 0}, {0.25f, 1}}},
  };
  for (const TQuadCase& c : cases) {
    SCOPED_TRACE(c.label);
    // The flip flag is global; with it set, every flip stays inside the rectangle instead of
    // mirroring about the anchor.
    TTexture::SetFlipFlag(c.flipMode);
    // The first float is the alpha and the second the scale, as the checks further down show.
    TDrawSpec spec(TVec2(0, 0), 1.0f, 1.0f, c.flags);
    spec.offset = c.offset;
    spec.sourceRect = c.source;
    TVec2 corners[4];
    TVec2 texCoords[2];
    texture->GetQuad(spec, corners, texCoords);
    for (int i = 0; i < 4; ++i) {
      EXPECT_FLOAT_EQ(corners[i].x, c.corners[i].x) << i;
      EXPECT_FLOAT_EQ(corners[i].y, c.corners[i].y) << i;
    }
    for (int i = 0; i < 2; ++i) {
      EXPECT_FLOAT_EQ(texCoords[i].x, c.texCoords[i].x) << i;
      EXPECT_FLOAT_EQ(texCoords[i].y, c.texCoords[i].y) << i;
    }
  }
  // The transform places, scales and turns the quad after all that.
  TTexture::SetFlipFlag(false);
  TVec2 corners[4];
  // With scale 2 the centred quad spans ±40 by ±20 about (100, 50): corner 0 has x = 100 - 40 = 60
  // and corner 2 has y = 50 + 20 = 70. Null texture coordinates are accepted.
  texture->GetQuad(TDrawSpec(TVec2(100, 50), 1.0f, 2.0f, 0), corners, nullptr);
  EXPECT_FLOAT_EQ(corners[0].x, 60.0f);
  EXPECT_FLOAT_EQ(corners[2].y, 70.0f);
}

TEST_F(TextureTest, NamesWithoutAnImageFileGiveNothingAndRegisterNothing) {
  EXPECT_FALSE(TTexture::Get("nowhere"));
  EXPECT_FALSE(manager->FindAsset("nowhere"));
  folder.WriteAsset("notes.txt", {'x'});
  // A file that exists but is no image resolves to an empty name.
  EXPECT_TRUE(TSurfaceTexture::ResolveFile("notes.txt").IsEmpty());
  WritePng("art/logo.png", 2, 2);
  // For a name without an extension, the image file's extension is found and the options after "?"
  // move behind it.
  EXPECT_EQ(TSurfaceTexture::ResolveFile("art/logo?alpha"), TString("art/logo.png?alpha"));
  EXPECT_EQ(TSurfaceTexture::ResolveFile("art/logo.png?slow"), TString("art/logo.png?slow"));
}

TEST_F(TextureTest, TexturesLoadOnTheLoaderThroughTheAssetManagerAndAssetMaps) {
  WritePng("art/logo.png", 3, 2);
  std::shared_ptr<TAsset> asset = manager->LoadAsset("art/logo", true, false);
  ASSERT_TRUE(asset);
  ASSERT_TRUE(asset->IsKindOf(&TSurfaceTexture::ClassId));
  EXPECT_EQ(asset->GetLoadState(), kAssetLoaded);
  auto texture = std::static_pointer_cast<TTexture>(asset);
  EXPECT_EQ(texture->GetWidth(), 3u);
  EXPECT_EQ(texture->GetHeight(), 2u);
  EXPECT_TRUE(texture->HasAlpha());
  // Row 1, column 2 of the 3-wide image; no padding applies here, so the index is 1 * 3 + 2.
  EXPECT_EQ(ReadAll(*texture)[1 * 3 + 2], Pixel(2, 1));

  TAssetMap map;
  map.SetAutoLoad(true);
  // The backslash form names the same asset, so the map hands back the manager's own texture, not
  // a second load.
  std::shared_ptr<TTexture> mapped = map.GetTexture("art\\logo");
  EXPECT_EQ(mapped, texture);
  EXPECT_EQ(TTexture::Get("art/logo"), texture);
  // A failed load stays in the map, in the failed state.
  folder.WriteAsset("broken.png", {1, 2, 3});
  // A three-byte file still gives the map a texture object; the failure only shows once it is
  // ready.
  std::shared_ptr<TTexture> broken = map.GetTexture("broken.png");
  ASSERT_TRUE(broken);
  broken->EnsureReady();
  EXPECT_EQ(broken->GetLoadState(), kAssetFailed);
}

struct TOptionCase {
  const char* name;
  bool alpha, mipmap, slow;
  const char* mask;
};

TEST_F(TextureTest, LoadOptionsSetTheirFlags) {
  WritePng("img.png", 4, 4);
  WriteMask("m.png", 4, 4, 9);
  // An RGBA PNG has alpha by default. "noalpha" turns it off even when "alpha" follows it.
  // "simple" sets the slow flag, and a mask option records the mask's name.
  const std::vector<TOptionCase> cases = {
      {"img.png", true, false, false, ""},
      {"img.png?alpha,mipmap", true, true, false, ""},
      {"img.png?noalpha,alpha", false, false, false, ""},
      {"img.png?simple", true, false, true, ""},
      {"img.png?mask=m.png,slow", true, false, true, "m.png"},
  };
  for (const TOptionCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::shared_ptr<TSurfaceTexture> texture = Loaded(c.name);
    ASSERT_TRUE(texture);
    ASSERT_EQ(texture->GetLoadState(), kAssetLoaded);
    const TTextureData& data = texture->Data();
    EXPECT_EQ(data.Has(TTextureData::kAlpha), c.alpha);
    EXPECT_EQ(data.Has(TTextureData::kMipmap), c.mipmap);
    EXPECT_EQ(data.Has(TTextureData::kSlow), c.slow);
    EXPECT_EQ(std::string(data.maskName.CStr()), c.mask);
  }
}

TEST_F(TextureTest, AJpegTakesItsAlphaFromTheMaskBesideIt) {
  folder.WriteAsset("hero.jpg", MakeSolidJpeg(8, 8, Argb(255, 250, 250, 250)));
  WriteMask("hero.mask.png", 8, 8, 77);
  // Loaded by the bare name: the JPEG is found, and the mask named after it beside it supplies the
  // alpha.
  std::shared_ptr<TSurfaceTexture> texture = Loaded("hero");
  ASSERT_EQ(texture->GetLoadState(), kAssetLoaded);
  EXPECT_TRUE(texture->HasAlpha());
  // Pixel 9 is row 1, column 1 of the 8-wide image; the top byte holds the alpha, taken from the
  // mask level 77.
  EXPECT_EQ(ReadAll(*texture)[9] >> 24, 77u);
  EXPECT_EQ(std::string(texture->Data().maskName.CStr()), "hero.mask.png");

  std::shared_ptr<TSurfaceTexture> opaque = Loaded("hero.jpg?noalpha");
  ASSERT_EQ(opaque->GetLoadState(), kAssetLoaded);
  EXPECT_FALSE(opaque->HasAlpha());
  // Merged all the same, but a texture without alpha keeps none.
  EXPECT_EQ(ReadAll(*opaque)[9] >> 24, 255u);
}

TEST_F(TextureTest, ASmallerMaskSetsTheOverlapAndSaysSo) {
  WritePng("big.png", 4, 3);
  WriteMask("small.png", 2, 2, 5);
  // The 2x2 mask covers only the top-left of the 4x3 image. There the alpha is the mask's 5, for
  // example at (0, 0) and (1, 1). Outside it the image keeps Pixel's alpha of 200, as at (2, 1)
  // and (0, 2).
  std::shared_ptr<TSurfaceTexture> texture = TSurfaceTexture::CreateMasked("big.png", "small.png", true);
  ASSERT_TRUE(texture);
  // The masked texture is registered under the image name with the mask option added.
  EXPECT_EQ(manager->FindAsset("big.png?mask=small.png"), texture);
  const std::vector<uint32_t> pixels = ReadAll(*texture);
  EXPECT_EQ(pixels[0] >> 24, 5u);
  EXPECT_EQ(pixels[1 * 4 + 1] >> 24, 5u);
  EXPECT_EQ(pixels[1 * 4 + 2] >> 24, 200u);
  EXPECT_EQ(pixels[2 * 4 + 0] >> 24, 200u);
  EXPECT_TRUE(folder.LogHas("ERROR: Attempting to merge two textures that don't have identical "
                            "dimensions! [big.png][small.png]"));
  // A missing mask file gives no texture at all.
  EXPECT_FALSE(TSurfaceTexture::CreateMasked("big.png", "absent.png", true));
}

TEST_F(TextureTest, ImagesWiderThan2048LoadOnlyAsSlowTextures) {
  WritePng("wide.png", 2049, 1);
  WritePng("edge.png", 2048, 1);
  // 2048 is the widest a texture loads; 2049 fails unless the load is slow.
  EXPECT_EQ(Loaded("edge.png")->GetLoadState(), kAssetLoaded);
  EXPECT_EQ(Loaded("wide.png")->GetLoadState(), kAssetFailed);
  // Refused by the decoder from the header, before the pixels exist.
  EXPECT_TRUE(folder.LogHas("is 2049x1, larger than 2048"));
  std::shared_ptr<TSurfaceTexture> slow = Loaded("wide.png?slow");
  EXPECT_EQ(slow->GetLoadState(), kAssetLoaded);
  EXPECT_TRUE(slow->IsSlow());
  // With autoslow on, a too-wide image becomes slow without asking. The name below was not loaded
  // earlier in the test, so it is loaded under the new setting.
  SetConfig("autoslow", "1");
  std::shared_ptr<TSurfaceTexture> automatic = Loaded("wide.png?noqueue");
  EXPECT_EQ(automatic->GetLoadState(), kAssetLoaded);
  EXPECT_TRUE(automatic->IsSlow());
}

TEST_F(TextureTest, PvrImagesAreRefusedWithTheirMessage) {
  folder.WriteAsset("old.pvr", {1, 2, 3, 4});
  // The log line names the colour file and an empty alpha name after the tab.
  EXPECT_EQ(Loaded("old.pvr")->GetLoadState(), kAssetFailed);
  EXPECT_TRUE(folder.LogHas("PVR textures can not be loaded on devices other than iPhone. "
                            "Color = old.pvr\tAlpha = "));
}

TEST_F(TextureTest, DrawSendsOneTexturedQuadAndSlowTexturesNone) {
  WritePng("tile.png", 10, 10);
  std::shared_ptr<TSurfaceTexture> texture = Loaded("tile.png");
  std::shared_ptr<TSurfaceTexture> slow = Loaded("tile.png?slow");
  ASSERT_TRUE(Renderer().BeginDraw());
  ASSERT_TRUE(Renderer().Begin2d());
  // Alpha 0.5 and scale 1 at (100, 50). The additive blend is given for this draw only, as the
  // check on the default effect below shows.
  TDrawSpec spec(TVec2(100, 50), 0.5f, 1.0f, 0);
  spec.blendMode = kBlendAdditiveAlpha;
  texture->Draw(spec);
  // A slow texture sends nothing to the device, which is why only one draw is expected.
  slow->Draw(TDrawSpec(TVec2(10, 10)));
  EXPECT_EQ(Renderer().GetDefaultEffect()->blendMode, kBlendNormal);
  Renderer().End2d();
  Renderer().EndDraw(false);
  ASSERT_EQ(device.Draws().size(), 1u);
  const TRecordedDraw& draw = device.Draws()[0];
  EXPECT_EQ(draw.texture, texture->GetDeviceTexture());
  // Six vertices: the quad is sent as two triangles.
  ASSERT_EQ(draw.vertexCount, 6u);
  TColorVertex vertices[6];
  std::memcpy(vertices, draw.vertices.data(), sizeof vertices);
  // The 10x10 tile centred on (100, 50) starts at 100 - 5 = 95 and 50 - 5 = 45; vertex 2 is the
  // far corner at x = 105 with u = 1.
  EXPECT_FLOAT_EQ(vertices[0].x, 95.0f);
  EXPECT_FLOAT_EQ(vertices[0].y, 45.0f);
  EXPECT_FLOAT_EQ(vertices[2].x, 105.0f);
  EXPECT_FLOAT_EQ(vertices[2].u, 1.0f);
  EXPECT_EQ(vertices[0].color >> 24, 127u);  // 0.5 of 255, cut toward zero
  // Outside the 2D state nothing is drawn.
  device.ClearCalls();
  // Called outside Begin2d and End2d, so the cleared device must record no draw.
  texture->DrawAt(1, 1, 1, 1, 0, 0);
  EXPECT_TRUE(device.Draws().empty());
}

TEST_F(TextureTest, SoftwareCullingSkipsQuadsOutsideTheClipRectangle) {
  WritePng("tile.png", 10, 10);
  std::shared_ptr<TSurfaceTexture> texture = Loaded("tile.png");
  SetConfig("softwaretextureculling", "1");
  ASSERT_TRUE(Renderer().BeginDraw());
  ASSERT_TRUE(Renderer().Begin2d());
  texture->Draw(TDrawSpec(TVec2(700, 100)));  // wholly right of the 640-wide clip
  // This tile spans x 638..648, so its left edge lies inside the 640-wide clip.
  texture->Draw(TDrawSpec(TVec2(643, 100)));  // reaches in by two pixels
  Renderer().End2d();
  Renderer().EndDraw(false);
  // Reset before the asserts, because an ASSERT that fails returns at once and would leave culling
  // on for later tests.
  SetConfig("softwaretextureculling", "0");
  ASSERT_EQ(device.Draws().size(), 1u);
  EXPECT_EQ(device.Draws()[0].vertexCount, 6u);
}

TEST_F(TextureTest, DevicesThatNeedPowersOfTwoGetPaddedSurfacesWithTheEdgeRepeated) {
  // The first rule asks for power-of-two sides; the second, set further down, asks for square
  // surfaces as well.
  device.SetTextureSizeRules(true, false);
  WritePng("pad.png", 100, 30);
  std::shared_ptr<TSurfaceTexture> padded = Loaded("pad.png");
  // 100x30 pads to the next powers of two, 128x32, and the texture coordinates shrink to 100/128 =
  // 0.78125 and 30/32 = 0.9375.
  EXPECT_EQ(Size(padded->GetSurfaceSize()), Size(128, 32));
  TTexCoordRect rect;
  bool rotated = true;
  ASSERT_TRUE(padded->GetTexCoordRect(rect, rotated));
  EXPECT_FLOAT_EQ(rect.uScale, 100.0f / 128.0f);
  EXPECT_FLOAT_EQ(rect.vScale, 30.0f / 32.0f);
  EXPECT_FALSE(rotated);
  int32_t pitch = 0;
  const std::vector<uint32_t> pixels = ReadAll(*padded, &pitch);
  EXPECT_EQ(pitch, 128);
  // Column 100 is the first padding column and repeats column 99; column 101 stays zero.
  EXPECT_EQ(pixels[5 * 128 + 100], Pixel(99, 5));  // the last column once more
  EXPECT_EQ(pixels[5 * 128 + 101], 0u);
  // A slow texture keeps the image's own size, unpadded.
  EXPECT_EQ(Size(Loaded("pad.png?slow")->GetSurfaceSize()), Size(100, 30));
  // Drawn, the quad's texture coordinates reach only the image's part.
  ASSERT_TRUE(Renderer().BeginDraw());
  ASSERT_TRUE(Renderer().Begin2d());
  padded->Draw(TDrawSpec(TVec2(60, 20)));
  Renderer().End2d();
  Renderer().EndDraw(false);
  ASSERT_EQ(device.Draws().size(), 1u);
  TColorVertex vertices[6];
  std::memcpy(vertices, device.Draws()[0].vertices.data(), sizeof vertices);
  EXPECT_FLOAT_EQ(vertices[2].u, 100.0f / 128.0f);
  EXPECT_FLOAT_EQ(vertices[2].v, 30.0f / 32.0f);

  device.SetTextureSizeRules(true, true);
  // With square surfaces required, 100x30 becomes 128x128.
  EXPECT_EQ(Size(Loaded("pad.png?noqueue")->GetSurfaceSize()), Size(128, 128));

  device.SetTextureSizeRules(true, false);
  folder.WriteAsset("dot.png", MakePng({1, 1, 8, 2, {{9, 8, 7}}, {}, {}, false, 0}));
  std::shared_ptr<TSurfaceTexture> dot = Loaded("dot.png");
  // The 1x1 image gets a 2x2 surface. Its pixel is repeated once to the right and once below, and
  // the corner stays zero.
  EXPECT_EQ(Size(dot->GetSurfaceSize()), Size(2, 2));
  std::vector<uint32_t> surface;
  dot->GetDeviceTexture()->ReadPixels(surface);
  const uint32_t value = Argb(255, 9, 8, 7);
  EXPECT_EQ(surface, (std::vector<uint32_t>{value, value, value, 0u}));
}

TEST_F(TextureTest, LocksHoldTheRendererAndRefuseWhatTheyCannotDo) {
  std::shared_ptr<TTexture> target = TTexture::CreateTarget(4, 4, true, kTextureRenderTarget);
  ASSERT_TRUE(target);
  uint32_t* pixels = nullptr;
  int32_t pitch = 0;
  // A render target refuses modes 0 and 2 and accepts only the read-only mode 1; its pitch is its
  // width, 4.
  EXPECT_FALSE(target->Lock(pixels, pitch, 0));
  EXPECT_FALSE(target->Lock(pixels, pitch, 2));
  ASSERT_TRUE(target->Lock(pixels, pitch, 1));
  EXPECT_EQ(pitch, 4);
  target->Unlock();

  std::shared_ptr<TSurfaceTexture> blank = TSurfaceTexture::CreateBlank(3, 2, true, kTexturePlain, false);
  ASSERT_TRUE(blank->Lock(pixels, pitch, 2));
  EXPECT_TRUE(blank->IsLocked());
  uint32_t* again = nullptr;
  // A texture that is already locked refuses a second lock until it is unlocked.
  EXPECT_FALSE(blank->Lock(again, pitch, 1));
  pixels[4] = 0x11223344;
  blank->Unlock();
  blank->Unlock();  // a second unlock does nothing
  EXPECT_FALSE(blank->IsLocked());
  EXPECT_EQ(ReadAll(*blank)[4], 0x11223344u);
  // A write-only lock that writes one pixel keeps the others.
  ASSERT_TRUE(blank->Lock(pixels, pitch, 2));
  // Mode 2 is the write-only mode, yet the pixels come back as they were, so writing only pixel 0
  // leaves pixel 4 as it was.
  pixels[0] = 5;
  blank->Unlock();
  EXPECT_EQ(ReadAll(*blank)[4], 0x11223344u);
  // A read-only lock never writes back.
  ASSERT_TRUE(blank->Lock(pixels, pitch, 1));
  pixels[4] = 0;
  blank->Unlock();
  EXPECT_EQ(ReadAll(*blank)[4], 0x11223344u);
  // The renderer's mutex was given back every time: a frame can begin.
  ASSERT_TRUE(Renderer().BeginDraw());
  Renderer().EndDraw(false);
}

TEST_F(TextureTest, CopyToClampsTheRegionToBothTextures) {
  std::shared_ptr<TSurfaceTexture> source = TSurfaceTexture::CreateBlank(4, 4, true, kTexturePlain, true);
  std::shared_ptr<TSurfaceTexture> destination =
      TSurfaceTexture::CreateBlank(3, 3, true, kTexturePlain, true);
  uint32_t* pixels = nullptr;
  int32_t pitch = 0;
  ASSERT_TRUE(source->Lock(pixels, pitch, 2));
  // The source holds 1..16 row by row, so pixel (x, y) is 4y + x + 1.
  for (int i = 0; i < 16; ++i) pixels[i] = static_cast<uint32_t>(i + 1);
  source->Unlock();
  // x = -1 moves the region's left by one; the destination cuts the rest.
  const TRect region(0, 0, 4, 4);
  // The region is placed at destination (-1, 1). Source column 0 falls left of the edge, and only
  // two rows fit below row 1. Destination row 1 gets source row 0, columns 1..3 (2, 3, 4), row 2
  // gets 6, 7, 8, and row 0 stays zero.
  ASSERT_TRUE(source->CopyTo(-1, 1, &region, destination));
  EXPECT_EQ(ReadAll(*destination), (std::vector<uint32_t>{0, 0, 0, 2, 3, 4, 6, 7, 8}));
  // Not while the renderer draws.
  ASSERT_TRUE(Renderer().BeginDraw());
  // A null region asks for the whole texture, but any copy is refused while a frame is being
  // drawn.
  EXPECT_FALSE(source->CopyTo(0, 0, nullptr, destination));
  Renderer().EndDraw(false);
}

TEST_F(TextureTest, SaveWritesPngAndJpegAndRefusesOtherNames) {
  WritePng("tile.png", 5, 4);
  std::shared_ptr<TSurfaceTexture> texture = Loaded("tile.png");
  EXPECT_FALSE(texture->Save("user:shot.bmp", 1.0f));
  EXPECT_TRUE(folder.LogHas("TSurfaceTexture::Save only supports .jpg and .png files"));
  // The "shots" folder is created as needed. The PNG keeps exact pixels, so one is compared.
  ASSERT_TRUE(texture->Save("user:shots/shot.png", 1.0f));
  TDecodedImage image;
  ASSERT_TRUE(LoadPng("user:shots/shot.png", image));
  EXPECT_EQ(image.width, 5u);
  EXPECT_EQ(image.pixels[3 * 5 + 4], Pixel(4, 3));
  // JPEG is lossy, so only the decoded size is checked.
  ASSERT_TRUE(texture->Save("user:shot.jpg", 0.9f));
  ASSERT_TRUE(LoadJpeg("user:shot.jpg", image));
  EXPECT_EQ(image.height, 4u);
}

TEST_F(TextureTest, DeviceResetsBringTexturesBack) {
  std::shared_ptr<TSurfaceTexture> blank =
      TSurfaceTexture::CreateBlank(64, 64, true, kTexturePlain, false);
  // A 1x1, 8-bit, three-component JPEG 2000 image made through a scratch file.
  folder.WriteAsset("kept.jp2", MakeJpeg2000({1, 1, 8, false, false, {{1}, {2}, {3}}},
                                             folder.Root() + "/scratch.jp2"));
  std::shared_ptr<TSurfaceTexture> kept = Loaded("kept.jp2");
  WritePng("named.png", 2, 2);
  std::shared_ptr<TSurfaceTexture> named = Loaded("named.png");
  uint32_t* pixels = nullptr;
  int32_t pitch = 0;
  ASSERT_TRUE(blank->Lock(pixels, pitch, 2));
  pixels[0] = 0xFFFFFFFF;
  blank->Unlock();

  // Loss releases every device texture, blank or loaded.
  manager->OnDeviceLost();
  EXPECT_EQ(blank->GetDeviceTexture(), nullptr);
  EXPECT_EQ(kept->GetDeviceTexture(), nullptr);
  manager->OnDeviceReset();
  ASSERT_NE(blank->GetDeviceTexture(), nullptr);
  EXPECT_EQ(Size(blank->GetSurfaceSize()), Size(64, 64));
  // The blank texture comes back at its old size but without the pixel written to it.
  EXPECT_EQ(ReadAll(*blank)[0], 0u);
  // The JPEG 2000 texture comes back with its own pixel.
  EXPECT_EQ(ReadAll(*kept), (std::vector<uint32_t>{Argb(255, 1, 2, 3)}));
  // A named image without kept pixels loads again from its file.
  named->EnsureReady();
  EXPECT_EQ(named->GetLoadState(), kAssetLoaded);
  EXPECT_EQ(ReadAll(*named)[3], Pixel(1, 1));
}

TEST_F(TextureTest, TexturesMadeWhileTheDeviceIsLostWaitForTheReset) {
  BackEnd().OnDeviceEvent(4);
  // BeginScene reporting device loss makes the frame fail and marks the device not OK.
  device.SetBeginSceneResult(DxResult::kDeviceLost);
  ASSERT_FALSE(Renderer().BeginDraw());
  ASSERT_FALSE(BackEnd().IsDeviceOk());
  // Made while the device is lost, the texture exists but has no device texture yet.
  std::shared_ptr<TSurfaceTexture> blank =
      TSurfaceTexture::CreateBlank(8, 8, true, kTexturePlain, false);
  ASSERT_TRUE(blank);
  EXPECT_EQ(blank->GetDeviceTexture(), nullptr);
  // A reset while the device is still not OK creates nothing. Only after the events below restore
  // it does the next reset create the device texture.
  manager->OnDeviceReset();
  EXPECT_EQ(blank->GetDeviceTexture(), nullptr);
  device.SetBeginSceneResult(0);
  BackEnd().OnDeviceEvent(0);
  manager->OnDeviceReset();
  EXPECT_NE(blank->GetDeviceTexture(), nullptr);
}

// Only the main thread may free what the device made for a texture; a
// texture whose last owner lets go on another thread is freed later, on the
// main thread (ASan sees any use after free or double free).
TEST_F(TextureTest, TexturesDroppedOnAnotherThreadAreFreedOnTheMainThread) {
  WritePng("tile.png", 2, 2);
  // A name not loaded before in this test, so this texture has no earlier owners from another
  // load.
  std::shared_ptr<TSurfaceTexture> texture = Loaded("tile.png?noqueue");
  ASSERT_TRUE(Renderer().BeginDraw());
  ASSERT_TRUE(Renderer().Begin2d());
  texture->Draw(TDrawSpec(TVec2(5, 5)));
  Renderer().End2d();
  Renderer().EndDraw(false);
  ASSERT_EQ(device.Draws().size(), 1u);
  // Every renderer-side reference to the drawn texture is cleared, so the thread below holds the
  // last owner.
  Renderer().GetDefaultEffect()->SetTexture(nullptr);
  Renderer().Data().SetTexture(nullptr);
  BackEnd().SetBoundTexture(nullptr);
  BackEnd().ResetAppliedState();
  manager->PumpLoader();  // the loader's finished list lets go too
  // A weak pointer, so the test can see the texture end without keeping it alive.
  std::weak_ptr<TSurfaceTexture> watch = texture;
  // The last owner is moved into the thread, so the texture is released on that thread, not the
  // main one.
  std::thread([moved = std::move(texture)]() mutable { moved.reset(); }).join();
  ASSERT_TRUE(watch.expired());
  // A frame follows on the main thread, where the deferred free can happen; its draw must still
  // bind the new texture.
  std::shared_ptr<TSurfaceTexture> next = TSurfaceTexture::CreateBlank(2, 2, true, kTexturePlain, true);
  ASSERT_TRUE(Renderer().BeginDraw());
  ASSERT_TRUE(Renderer().Begin2d());
  next->Draw(TDrawSpec(TVec2(5, 5)));
  Renderer().End2d();
  Renderer().EndDraw(false);
  EXPECT_EQ(device.Draws().back().texture, next->GetDeviceTexture());
}

}  // namespace
}  // namespace RE50
