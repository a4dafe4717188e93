// Sprites and atlas images drawn by OpenGL and read back: the alpha hit test
// reads its pixel through a render target, and a turned atlas image shows
// upright. Runs under Xvfb with Mesa.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/assets/asset_manager.h"
#include "core/image/image_codecs.h"
#include "core/render/effect.h"
#include "core/render/surface_texture.h"
#include "core/sprite/proxy_texture.h"
#include "core/sprite/sprite.h"
#include "core/sprite/texture_atlas.h"
#include "platform/renderer/renderer_impl.h"
#include "tests/image/image_fixture.h"
#include "tests/render/gl_pixel_fixture.h"

namespace RE50 {
namespace {

// The GL pixel fixture's window and device, with an asset manager for the
// textures and a folder of their own.
class SpriteGlTest : public GlPixelTest {
 protected:
  void SetUp() override {
    GlPixelTest::SetUp();
    manager_ = std::make_unique<TAssetManager>();
    RegisterTextureAssetKinds(*manager_);
  }
  void TearDown() override {
    manager_.reset();
    GlPixelTest::TearDown();
  }

  TImageFolder folder_;
  std::unique_ptr<TAssetManager> manager_;
};

TEST_F(SpriteGlTest, TheAlphaHitTestReadsThePixelUnderThePoint) {
  // 8x8: the left half opaque, the right half clear, one pixel at alpha 100
  // (drawn with the normal blend over clear black, it reads back as about
  // 100 * 100 / 255 = 39).
  std::shared_ptr<TSurfaceTexture> image =
      TSurfaceTexture::CreateBlank(8, 8, true, kTexturePlain, false);
  ASSERT_TRUE(image);
  uint32_t* pixels = nullptr;
  int32_t pitch = 0;
  ASSERT_TRUE(image->Lock(pixels, pitch, 2));
  for (int32_t y = 0; y < 8; ++y) {
    for (int32_t x = 0; x < 8; ++x) pixels[y * pitch + x] = x < 4 ? 0xFFFF0000u : 0x00000000u;
  }
  pixels[1 * pitch + 1] = 0x64FF0000u;
  image->Unlock();

  // Placed with its top-left corner at (20, 30).
  std::shared_ptr<TSprite> sprite = TSprite::Create(0, image);
  sprite->GetDrawSpec().flags = kDrawOffset;
  sprite->GetDrawSpec().transform.rows[2] = TVec3(20, 30, 1);
  struct TCase {
    TPoint point;
    int32_t threshold;
    bool hit;
  };
  const std::vector<TCase> cases = {
      {{22, 33}, 1, true},    {{22, 33}, 255, true},  {{26, 33}, 1, false},
      {{26, 33}, -1, true},   {{21, 31}, 30, true},   {{21, 31}, 50, false},
      {{28, 33}, -1, false},  {{19, 33}, 1, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.point.x << "," << c.point.y << " >= " << c.threshold);
    EXPECT_EQ(sprite->HitTest(c.point, TDrawSpec(), c.threshold, -1), c.hit);
  }

  // Inside an open draw block the render target is refused: no hit.
  ASSERT_TRUE(Renderer().BeginDraw());
  EXPECT_FALSE(sprite->HitTest(TPoint(22, 33), TDrawSpec(), 1, -1));
  Renderer().EndDraw(false);
}

TEST_F(SpriteGlTest, ATurnedAtlasImageDrawsUpright) {
  // 50x30 with a distinct colour per pixel, packed alone: it lies turned.
  std::vector<uint32_t> source(50 * 30);
  for (uint32_t y = 0; y < 30; ++y) {
    for (uint32_t x = 0; x < 50; ++x) source[y * 50 + x] = Argb(255, x * 5, y * 8, 200);
  }
  std::vector<uint8_t> png;
  ASSERT_TRUE(EncodePng(source.data(), 50, 30, 50 * 4, png));
  folder_.WriteAsset("tile.png", png);
  std::shared_ptr<TTextureAtlas> atlas = TTextureAtlas::Create("");
  atlas->Data().AddTexture("tile.png");
  // The build runs here, as the loader would run it.
  ASSERT_TRUE(atlas->Load());
  std::shared_ptr<TProxyTexture> tile = FindProxyTexture("tile.png");
  ASSERT_TRUE(tile);
  ASSERT_TRUE(tile->IsRotated());

  device_->Clear(true, true, 0xFF000000u, 1.0f);
  ASSERT_TRUE(Renderer().BeginDraw());
  ASSERT_TRUE(Renderer().Begin2d());
  Renderer().GetDefaultEffect()->filter = 0;
  tile->Draw(TDrawSpec(TVec2(5, 10), 1.0f, 1.0f, kDrawOffset));
  Renderer().End2d();
  Renderer().EndDraw(false);
  std::vector<uint32_t> screen;
  ASSERT_EQ(device_->ReadPixels(TRect(0, 0, kSize, kSize), screen), 0u);
  int32_t wrong = 0;
  for (uint32_t y = 0; y < 30; ++y) {
    for (uint32_t x = 0; x < 50; ++x) {
      if (screen[(10 + y) * kSize + 5 + x] != source[y * 50 + x]) ++wrong;
    }
  }
  EXPECT_EQ(wrong, 0);
  EXPECT_EQ(screen[9 * kSize + 5], 0xFF000000u);
  EXPECT_EQ(screen[10 * kSize + 55], 0xFF000000u);
}

}  // namespace
}  // namespace RE50
