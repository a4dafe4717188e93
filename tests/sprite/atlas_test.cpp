#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/assets/asset_manager.h"
#include "core/assets/loader.h"
#include "core/image/image_codecs.h"
#include "core/render/renderer.h"
#include "core/render/surface_texture.h"
#include "core/render/texture_tracker.h"
#include "core/settings/settings.h"
#include "core/sprite/animated_texture.h"
#include "core/sprite/atlas_packer.h"
#include "core/sprite/proxy_texture.h"
#include "core/sprite/sprite.h"
#include "core/sprite/texture_atlas.h"
#include "core/tasks/clock.h"
#include "tests/image/image_fixture.h"
#include "tests/render/render_fixture.h"

namespace RE50 {
namespace {

// ---------------------------------------------------------------- packing

struct TPackCase {
  const char* label;
  TRect page;
  std::vector<TPoint> sizes;
  int32_t placed;
  // In the order the packer leaves the placed records.
  std::vector<std::pair<TRect, bool>> placements;
};

TEST(AtlasPackingTest, ImagesLandWhereTheTreeSplitsPutThem) {
  const std::vector<TPackCase> cases = {
      {"two 63x63 share a 128x64 page", TRect(0, 0, 128, 64), {{63, 63}, {63, 63}}, 2,
       {{TRect(0, 0, 63, 63), false}, {TRect(64, 0, 127, 63), false}}},
      {"a lone 50x30 lies turned", TRect(0, 0, 128, 64), {{50, 30}}, 1,
       {{TRect(0, 0, 30, 50), true}}},
      {"100x50 and 30x20 share a page, the small one turned", TRect(0, 0, 128, 64),
       {{30, 20}, {100, 50}}, 2,
       {{TRect(0, 0, 100, 50), false}, {TRect(101, 0, 121, 30), true}}},
      {"three 64x64 do not fit 128x128 with the gaps", TRect(0, 0, 128, 128),
       {{64, 64}, {64, 64}, {64, 64}}, 1, {{TRect(0, 0, 64, 64), false}}},
      {"three 64x64 lie in a row on 256x128", TRect(0, 0, 256, 128),
       {{64, 64}, {64, 64}, {64, 64}}, 3,
       {{TRect(0, 0, 64, 64), false}, {TRect(65, 0, 129, 64), false},
        {TRect(130, 0, 194, 64), false}}},
      {"a 2048x2048 image fills the largest page", TRect(0, 0, 2048, 2048), {{2048, 2048}}, 1,
       {{TRect(0, 0, 2048, 2048), false}}},
      {"an image too large for the page is refused", TRect(0, 0, 128, 64), {{129, 10}}, 0, {}},
      {"an empty image still gets a place", TRect(0, 0, 128, 64), {{0, 0}}, 1,
       {{TRect(0, 0, 0, 0), false}}},
  };
  for (const TPackCase& c : cases) {
    SCOPED_TRACE(c.label);
    TImageInfoList records;
    for (const TPoint& size : c.sizes) records.push_back(std::make_unique<TImageInfo>(size.x, size.y));
    EXPECT_EQ(PackImages(c.page, records), c.placed);
    ASSERT_EQ(records.size(), c.sizes.size());
    for (size_t i = 0; i < c.placements.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(records[i]->placement, c.placements[i].first);
      EXPECT_EQ(records[i]->rotated, c.placements[i].second);
    }
  }
}

// ------------------------------------------------------------ atlas builds

// The renderer on the recording device, an asset manager with its loader
// thread that loads images and animations, and a fresh assets folder.
class AtlasTest : public RecordingRendererTest {
 protected:
  void SetUp() override {
    RecordingRendererTest::SetUp();
    manager = std::make_unique<TAssetManager>();
    RegisterTextureAssetKinds(*manager);
    RegisterAnimationAssetKinds(*manager);
  }
  void TearDown() override {
    manager.reset();
    RecordingRendererTest::TearDown();
  }

  // A PNG whose pixel (x, y) is Pixel(seed, x, y).
  static uint32_t Pixel(uint32_t seed, uint32_t x, uint32_t y) {
    return Argb(255, seed & 0xFF, x & 0xFF, y & 0xFF);
  }
  void WritePng(const std::string& name, uint32_t width, uint32_t height, uint32_t seed) {
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    for (uint32_t y = 0; y < height; ++y) {
      for (uint32_t x = 0; x < width; ++x) pixels[y * width + x] = Pixel(seed, x, y);
    }
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(EncodePng(pixels.data(), width, height, width * 4, bytes));
    folder.WriteAsset(name, bytes);
  }
  static std::vector<uint32_t> ReadPage(TSurfaceTexture& page, int32_t& pitch) {
    uint32_t* pixels = nullptr;
    if (!page.Lock(pixels, pitch, 1)) return {};
    std::vector<uint32_t> copy(pixels, pixels + static_cast<size_t>(pitch) * page.GetHeight());
    page.Unlock();
    return copy;
  }
  // Every pixel of the image where the proxy says it lies, turned or not.
  static void ExpectImageOnPage(TProxyTexture& proxy, uint32_t seed, int32_t sourceLeft = 0) {
    int32_t pitch = 0;
    const std::vector<uint32_t> page = ReadPage(*proxy.GetPage(), pitch);
    ASSERT_FALSE(page.empty());
    const TRect r = proxy.GetRegion();
    const int32_t w = static_cast<int32_t>(proxy.GetWidth());
    const int32_t h = static_cast<int32_t>(proxy.GetHeight());
    int32_t wrong = 0;
    for (int32_t i = 0; i < h; ++i) {
      for (int32_t k = 0; k < w; ++k) {
        const int32_t x = proxy.IsRotated() ? r.left + i : r.left + k;
        const int32_t y = proxy.IsRotated() ? r.top + w - 1 - k : r.top + i;
        if (page[static_cast<size_t>(y) * pitch + x] !=
            Pixel(seed, static_cast<uint32_t>(sourceLeft + k), static_cast<uint32_t>(i))) {
          ++wrong;
        }
      }
    }
    EXPECT_EQ(wrong, 0) << proxy.GetName().CStr();
  }
  std::shared_ptr<TTextureAtlas> Build(const std::vector<std::string>& names) {
    std::shared_ptr<TTextureAtlas> atlas = TTextureAtlas::Create("");
    for (const std::string& name : names) atlas->Data().AddTexture(name.c_str());
    atlas->Complete(true);
    atlas->EnsureLoaded();
    return atlas;
  }

  TImageFolder folder;
  std::unique_ptr<TAssetManager> manager;
};

TEST_F(AtlasTest, ImagesPackIntoPagesAndAreFoundAsProxiesWithTheirPixels) {
  WritePng("art/square.png", 63, 63, 1);
  WritePng("art/wide.png", 50, 30, 2);
  WritePng("art/small.png", 5, 7, 3);
  std::shared_ptr<TTextureAtlas> atlas = Build({"art/square.png", "art/wide.png", "art/small.png"});
  ASSERT_EQ(atlas->GetLoadState(), kAssetLoaded);
  EXPECT_FLOAT_EQ(atlas->GetProgress(), 1.0f);
  ASSERT_EQ(atlas->Data().Pages().size(), 1u);
  EXPECT_EQ(atlas->Data().Proxies().size(), 3u);

  // The plain names find the proxies.
  std::shared_ptr<TProxyTexture> square = FindProxyTexture("art/square.png");
  std::shared_ptr<TProxyTexture> wide = FindProxyTexture("art/wide.png");
  ASSERT_TRUE(square && wide);
  EXPECT_EQ(TTexture::Get("art/wide.png"), wide);
  EXPECT_EQ(TTexture::Get("art/wide"), wide);
  EXPECT_EQ(wide->GetWidth(), 50u);
  EXPECT_EQ(wide->GetHeight(), 30u);
  ExpectImageOnPage(*square, 1);
  ExpectImageOnPage(*wide, 2);
  ExpectImageOnPage(*FindProxyTexture("art/small.png"), 3);

  // Simulated device losses and resets bring the pages back: a second loss
  // before the reset, and a second round after the first restore.
  int32_t pitch = 0;
  const std::vector<uint32_t> before = ReadPage(*atlas->Data().Pages()[0], pitch);
  for (int losses : {1, 2, 1}) {
    SCOPED_TRACE(losses);
    // As the renderer's device events do: the loader waits meanwhile (the
    // source pictures may still be loading on its thread).
    TLoader* loader = TLoader::Get();
    if (loader != nullptr) loader->Pause();
    for (int k = 0; k < losses; ++k) manager->OnDeviceLost();
    EXPECT_EQ(atlas->Data().Pages()[0]->GetDeviceTexture(), nullptr);
    manager->OnDeviceReset();
    if (loader != nullptr) loader->Resume();
    EXPECT_EQ(ReadPage(*atlas->Data().Pages()[0], pitch), before);
    ExpectImageOnPage(*wide, 2);
  }
}

TEST_F(AtlasTest, ARotatedImageDrawsUprightAndItsSourceRectanglesFindTheRightPixels) {
  WritePng("art/lone.png", 50, 30, 4);
  std::shared_ptr<TTextureAtlas> atlas = Build({"art/lone.png"});
  std::shared_ptr<TProxyTexture> lone = FindProxyTexture("art/lone.png");
  ASSERT_TRUE(lone);
  ASSERT_TRUE(lone->IsRotated());
  EXPECT_EQ(lone->GetRegion(), TRect(0, 0, 30, 50));

  // Draw the whole image and its right half: the quads are upright, and the
  // texture coordinates of the top-left corners name the image's pixels.
  struct TCase {
    const char* label;
    int32_t flags;
    TRect source;
    TRect screen;    // least and greatest corner
    TPoint topLeft;  // page pixel under the top-left screen corner
  };
  const std::vector<TCase> cases = {
      {"whole", kDrawOffset, TRect(), TRect(0, 0, 50, 30), TPoint(0, 50)},
      {"right half", kDrawOffset | kDrawSourceRect, TRect(25, 0, 50, 30), TRect(0, 0, 25, 30),
       TPoint(0, 25)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.label);
    device.ClearCalls();
    ASSERT_TRUE(Renderer().BeginDraw());
    ASSERT_TRUE(Renderer().Begin2d());
    TDrawSpec spec;
    spec.flags = c.flags;
    spec.sourceRect = c.source;
    lone->Draw(spec);
    Renderer().End2d();
    Renderer().EndDraw(false);
    ASSERT_EQ(device.Draws().size(), 1u);
    const TRecordedDraw& draw = device.Draws()[0];
    EXPECT_EQ(draw.texture, lone->GetPage()->GetDeviceTexture());
    const auto* v = reinterpret_cast<const TColorVertex*>(draw.vertices.data());
    float minX = 1e9f, minY = 1e9f, maxX = -1e9f, maxY = -1e9f;
    const TColorVertex* topLeft = nullptr;
    for (int i = 0; i < 6; ++i) {
      minX = std::min(minX, v[i].x);
      minY = std::min(minY, v[i].y);
      maxX = std::max(maxX, v[i].x);
      maxY = std::max(maxY, v[i].y);
      if (v[i].x == static_cast<float>(c.screen.left) && v[i].y == static_cast<float>(c.screen.top)) {
        topLeft = &v[i];
      }
    }
    EXPECT_EQ(TRect(static_cast<int32_t>(minX), static_cast<int32_t>(minY),
                    static_cast<int32_t>(maxX), static_cast<int32_t>(maxY)),
              c.screen);
    ASSERT_NE(topLeft, nullptr);
    const TPoint surface = lone->GetPage()->GetSurfaceSize();
    EXPECT_FLOAT_EQ(topLeft->u * static_cast<float>(surface.x), static_cast<float>(c.topLeft.x));
    EXPECT_FLOAT_EQ(topLeft->v * static_cast<float>(surface.y), static_cast<float>(c.topLeft.y));
  }
}

TEST_F(AtlasTest, AnImageLargerThanAPageIsLeftOutWithALogLine) {
  WritePng("art/huge.png", 2049, 2, 5);
  WritePng("art/fine.png", 4, 4, 6);
  std::shared_ptr<TTextureAtlas> atlas = Build({"art/huge.png", "art/fine.png"});
  EXPECT_EQ(atlas->GetLoadState(), kAssetLoaded);
  EXPECT_EQ(atlas->Data().Pages().size(), 1u);
  EXPECT_TRUE(FindProxyTexture("art/fine.png"));
  EXPECT_FALSE(FindProxyTexture("art/huge.png"));
  EXPECT_TRUE(folder.LogHas("larger than the largest atlas page"));
}

TEST_F(AtlasTest, ABuildAskedToStopFailsWithItsLogLine) {
  WritePng("art/late.png", 4, 4, 8);
  std::shared_ptr<TTextureAtlas> atlas = TTextureAtlas::Create("late");
  atlas->Data().AddTexture("art/late.png");
  // Stopped and joined, so no load is left running when the test ends.
  manager->GetLoader().Stop();
  manager->GetLoader().RequestStop();
  // The build as the loader would run it, after the stop request.
  EXPECT_FALSE(atlas->Load());
  EXPECT_TRUE(folder.LogHas("TTextureAtlasData::Process: Error! Aborting the build!"));
  EXPECT_TRUE(atlas->Data().QueuedTextures().empty());
  EXPECT_TRUE(atlas->Data().Pages().empty());
}

// A strip of three 8x8 frames, each with its own seed colour.
class AnimatedAtlasTest : public AtlasTest {
 protected:
  void SetUp() override {
    AtlasTest::SetUp();
    std::vector<uint32_t> pixels(24 * 8);
    for (uint32_t y = 0; y < 8; ++y) {
      for (uint32_t x = 0; x < 24; ++x) pixels[y * 24 + x] = Pixel(7, x, y);
    }
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(EncodePng(pixels.data(), 24, 8, 24 * 4, bytes));
    folder.WriteAsset("anims/strip.png", bytes);
    const std::string xml =
        "<anim name='strip'><img name='strip.png'/><framelist>"
        "<frame x='0' y='0' w='8' h='8' regx='4' regy='4'/>"
        "<frame x='8' y='0' w='8' h='8'/><frame x='16' y='0' w='8' h='8'/></framelist>"
        "<timeline name='loop' totaltime='300'><keyframe frame='1' name='a' time='100'/>"
        "<keyframe frame='2' time='100'/><keyframe frame='3' time='100'/>"
        "<keyframe frame='1' time='0' jumpto='a'/></timeline>"
        "<timeline name='hop' totaltime='10'><keyframe frame='3' time='50'/>"
        "<keyframe time='0' switchtotimeline='anims/strip&lt;loop&gt;'/></timeline>"
        "<timeline name='lost' totaltime='10'><keyframe frame='2' time='50'/>"
        "<keyframe frame='2' time='0' switchtotimeline='anims/strip&lt;nothing&gt;'/>"
        "<keyframe frame='3' time='50'/></timeline>"
        "<timeline name='ping' totaltime='10'>"
        "<keyframe frame='1' time='0' switchtotimeline='anims/strip&lt;pong&gt;'/></timeline>"
        "<timeline name='pong' totaltime='10'>"
        "<keyframe frame='2' time='0' switchtotimeline='anims/strip&lt;ping&gt;'/></timeline>"
        "</anim>";
    folder.WriteAsset("anims/strip.xml", std::vector<uint8_t>(xml.begin(), xml.end()));
  }
};

TEST_F(AnimatedAtlasTest, FramesComeFromAnAtlasOfTheirOwn) {
  std::shared_ptr<TAnimatedTexture> strip = TAnimatedTexture::Get("anims/strip", true);
  ASSERT_TRUE(strip);
  ASSERT_EQ(strip->GetLoadState(), kAssetLoaded);
  ASSERT_EQ(strip->FrameCount(), 3);
  EXPECT_EQ(strip->GetTotalBounds(), TRect(-4, -4, 4, 4));
  // Definition files are found in any letter case, as all files are.
  EXPECT_EQ(ResolveAnimationFile("ANIMS/Strip?keepsurface"), "anims/strip.xml?keepsurface");
  for (int32_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    strip->SetCurrentFrame(i);
    std::shared_ptr<TTexture> frame = strip->GetCurrentFrameTexture();
    ASSERT_TRUE(frame && frame->IsKindOf(&TProxyTexture::ClassId));
    ExpectImageOnPage(static_cast<TProxyTexture&>(*frame), 7, 8 * i);
  }
  strip->SetCurrentFrame(-2);
  strip->SetCurrentFrame(3);
  EXPECT_EQ(strip->GetCurrentFrame(), 2);
  // Timeline names in any letter case.
  EXPECT_TRUE(strip->GetAnimation("LOOP"));
  EXPECT_FALSE(strip->GetAnimation("nothing"));
}

// An animation whose atlas was never built (the program closed first)
// holds its atlas, which holds it to be built from: both go with the asset
// manager.
TEST_F(AnimatedAtlasTest, AnAtlasNeverBuiltGoesWithTheAssetManager) {
  std::weak_ptr<TAnimatedTexture> left;
  {
    manager->GetLoader().Pause();
    std::shared_ptr<TAnimatedTexture> strip = TAnimatedTexture::Get("anims/strip", false);
    ASSERT_NE(strip, nullptr);
    left = strip;
  }
  EXPECT_FALSE(left.expired()) << "held by its atlas, waiting to be built";
  manager.reset();  // the loader still paused: nothing is built before

  EXPECT_TRUE(left.expired());
}

TEST_F(AnimatedAtlasTest, AnimatedSpritesPlayTheirTimelinesAsTheyDraw) {
  std::shared_ptr<TAnimatedTexture> strip = TAnimatedTexture::Get("anims/strip", true);
  ASSERT_TRUE(strip);
  std::shared_ptr<TClock> clock = TClock::Create();
  std::shared_ptr<TAnimatedSprite> sprite = TAnimatedSprite::Create(0);
  sprite->SetClock(clock);
  sprite->SetDrawable(strip);
  auto frameAt = [&](uint32_t t) {
    clock->SetTime(t);
    EXPECT_TRUE(Renderer().BeginDraw());
    EXPECT_TRUE(Renderer().Begin2d());
    sprite->Draw(TDrawSpec(), -1);
    Renderer().End2d();
    Renderer().EndDraw(false);
    return sprite->GetFrame();
  };
  sprite->PlayAnimationByName("loop");
  EXPECT_EQ(frameAt(0), 0);
  EXPECT_EQ(frameAt(100), 1);
  EXPECT_EQ(frameAt(250), 2);
  EXPECT_EQ(frameAt(300), 0);  // the jump back to "a"
  EXPECT_TRUE(sprite->IsAnimating(0));

  // A switch-to command moves the instance to another timeline.
  sprite->PlayAnimationByName("hop");
  EXPECT_EQ(frameAt(300), 2);
  EXPECT_EQ(frameAt(350), 0);
  EXPECT_EQ(AsT2dInstance(sprite->GetInstance())->GetAnimation(), strip->GetAnimation("loop"));

  // A switch to a timeline that does not exist is named and passed over.
  sprite->PlayAnimationByName("lost");
  EXPECT_EQ(frameAt(350), 1);
  EXPECT_EQ(frameAt(400), 2);
  EXPECT_TRUE(folder.LogHas(
      "Animation switch-to command has invalid target animation anims/strip<nothing>"));

  // Timelines that switch to each other at once stop instead of switching
  // for ever.
  sprite->PlayAnimationByName("ping");
  frameAt(500);
  EXPECT_FALSE(sprite->IsAnimating(0));
  EXPECT_TRUE(folder.LogHas("switch back and forth"));

  // An unknown name stops the sprite's animation; frames past the count are
  // kept by the sprite but not shown.
  sprite->PlayAnimationByName("missing");
  EXPECT_FALSE(sprite->IsAnimating(0));
  sprite->SetFrame(2);
  sprite->SetFrame(-2);
  EXPECT_EQ(sprite->GetFrame(), 2);
  sprite->SetFrame(5);
  EXPECT_EQ(sprite->GetFrame(), 5);
  EXPECT_EQ(strip->GetCurrentFrame(), 2);
}

TEST_F(AnimatedAtlasTest, BoundsOfAFrameFollowItsRegistrationPointAndTransform) {
  std::shared_ptr<TAnimatedTexture> strip = TAnimatedTexture::Get("anims/strip", true);
  ASSERT_TRUE(strip);
  std::shared_ptr<TAnimatedSprite> sprite = TAnimatedSprite::Create(0);
  sprite->SetDrawable(strip);
  sprite->GetDrawSpec().transform.rows[2] = TVec3(100, 100, 1);
  EXPECT_EQ(sprite->GetBounds(TDrawSpec(), 0), TRect(96, 96, 104, 104));
  // A frame transform that doubles the frame, applied as drawing applies it:
  // in front of the sprite's own translation.
  strip->Data().frames[0].transform[0] = 2.0f;
  strip->Data().frames[0].transform[3] = 2.0f;
  EXPECT_EQ(sprite->GetBounds(TDrawSpec(), 0), TRect(92, 92, 108, 108));
  // No frame shows: nothing of the sprite's own counts.
  sprite->SetFrame(-1);
  EXPECT_EQ(sprite->GetBounds(TDrawSpec(), 0), TSprite::EmptyBounds());
  sprite->SetFrame(7);
  EXPECT_EQ(sprite->GetBounds(TDrawSpec(), 0), TSprite::EmptyBounds());
}

// Frames that reach past their 16x16 image: cut to it when the definition is
// read with its image, left out when nothing of them is inside, so a few
// hundred bytes of definition neither read beside the image nor make pages
// for pixels that do not exist.
TEST_F(AtlasTest, FramesOutsideTheirImageAreCutToItOrLeftOut) {
  WritePng("anims/tiny.png", 16, 16, 9);
  std::string xml =
      "<anim name='tiny'><img name='tiny.png'/><framelist>"
      "<frame x='0' y='-100000000' w='50' h='30'/>"
      "<frame x='0' y='0' w='50' h='30' regx='2' regy='3'/>"
      "<frame x='-4' y='-6' w='10' h='10' regx='1' regy='1'/>";
  for (int i = 0; i < 8; ++i) xml += "<frame x='0' y='0' w='2048' h='2048'/>";
  xml += "</framelist></anim>";
  folder.WriteAsset("anims/tiny.xml", std::vector<uint8_t>(xml.begin(), xml.end()));
  std::shared_ptr<TAnimatedTexture> tiny = TAnimatedTexture::Get("anims/tiny", true);
  ASSERT_TRUE(tiny);
  ASSERT_EQ(tiny->GetLoadState(), kAssetLoaded);
  // Frame numbers hold for the timelines: the empty frame stays, empty.
  ASSERT_EQ(tiny->FrameCount(), 11);
  EXPECT_EQ(tiny->GetFrameSourceRect(0), TRect(0, 0, 0, 0));
  EXPECT_TRUE(folder.LogHas("Animation anims/tiny: frame 1 lies outside its image and is left out"));
  EXPECT_FALSE(FindProxyTexture("anims/tiny[0]"));
  EXPECT_EQ(tiny->GetFrameSourceRect(1), TRect(0, 0, 16, 16));
  EXPECT_TRUE(folder.LogHas("Animation anims/tiny: frame 2 reaches outside its image and is cut to it"));
  // The registration point stays on its image pixel.
  EXPECT_EQ(tiny->GetFrameSourceRect(2), TRect(0, 0, 6, 4));
  EXPECT_EQ(tiny->GetRegPoint(2).x, -3);
  EXPECT_EQ(tiny->GetRegPoint(2).y, -5);
  for (int32_t i = 3; i < 11; ++i) EXPECT_EQ(tiny->GetFrameSourceRect(i), TRect(0, 0, 16, 16));
  ASSERT_EQ(tiny->Data().atlas->Data().Pages().size(), 1u);
  EXPECT_LE(tiny->Data().atlas->Data().Pages()[0]->GetWidth(), 128u);
  std::shared_ptr<TProxyTexture> cut = FindProxyTexture("anims/tiny[1]");
  ASSERT_TRUE(cut);
  ExpectImageOnPage(*cut, 9);
}

// A rectangle the atlas is handed past its image (here changed after the
// definition was read) is copied only where the image has pixels, turned or
// upright.
TEST_F(AtlasTest, ARotatedCopyReadsOnlyInsideItsImage) {
  WritePng("anims/small.png", 16, 16, 10);
  const std::string xml =
      "<anim name='small'><img name='small.png'/><framelist>"
      "<frame x='0' y='0' w='16' h='16'/></framelist></anim>";
  folder.WriteAsset("anims/small.xml", std::vector<uint8_t>(xml.begin(), xml.end()));
  auto small = std::make_shared<TAnimatedTexture>("anims/small");
  ASSERT_TRUE(small->Load());
  small->SetLoadState(kAssetLoaded);
  small->Data().frames[0].w = 50;
  small->Data().frames[0].h = 30;
  std::shared_ptr<TTextureAtlas> atlas = TTextureAtlas::Create("");
  atlas->Data().AddAsset(small);
  atlas->Complete(true);
  atlas->EnsureLoaded();
  ASSERT_EQ(atlas->GetLoadState(), kAssetLoaded);
  std::shared_ptr<TProxyTexture> frame = FindProxyTexture("anims/small[0]");
  ASSERT_TRUE(frame);
  ASSERT_TRUE(frame->IsRotated());
  // The image's 16x16 pixels land where the turned frame starts.
  int32_t pitch = 0;
  const std::vector<uint32_t> page = ReadPage(*frame->GetPage(), pitch);
  const TRect r = frame->GetRegion();
  int32_t wrong = 0;
  for (int32_t i = 0; i < 16; ++i) {
    for (int32_t k = 0; k < 16; ++k) {
      const size_t at = static_cast<size_t>(r.top + 50 - 1 - k) * pitch + static_cast<size_t>(r.left + i);
      if (page[at] != Pixel(10, static_cast<uint32_t>(k), static_cast<uint32_t>(i))) ++wrong;
    }
  }
  EXPECT_EQ(wrong, 0);
}

// -------------------------------------------------------------- tracker

class TrackerTest : public AtlasTest {
 protected:
  void TearDown() override {
    SetConfig("virtualvram", "");
    AtlasTest::TearDown();
  }
  // One frame drawing each texture once; answers the frame's bytes.
  int32_t Frame(const std::vector<std::shared_ptr<TTexture>>& textures) {
    EXPECT_TRUE(Renderer().BeginDraw());
    EXPECT_TRUE(Renderer().Begin2d());
    for (const std::shared_ptr<TTexture>& texture : textures) texture->Draw(TDrawSpec());
    Renderer().End2d();
    Renderer().EndDraw(false);
    return TTextureTracker::Instance().GetFrameBytes();
  }
  static std::shared_ptr<TTexture> Blank(uint32_t side) {
    return TSurfaceTexture::CreateBlank(side, side, true, kTexturePlain, false);
  }
};

TEST_F(TrackerTest, TheFrameCountsTheBytesThatEnterTheSimulatedMemory) {
  SetConfig("virtualvram", "54525952");
  std::shared_ptr<TTexture> big = Blank(1024);
  EXPECT_EQ(Frame({big}), 4194304);
  EXPECT_EQ(Frame({big, big}), 0);
  EXPECT_EQ(Renderer().Data().thrash[(Renderer().Data().frameIndex + 59) % 60], 0);

  // Two textures that do not fit together leave and enter every frame.
  SetConfig("virtualvram", "20000000");
  std::shared_ptr<TTexture> a = Blank(2048);
  std::shared_ptr<TTexture> b = Blank(2048);
  EXPECT_EQ(Frame({a, b}), 2 * 16777216);
  EXPECT_EQ(Frame({a, b}), 2 * 16777216);

  // A new budget empties the memory; a budget of 0 keeps nothing.
  SetConfig("virtualvram", "54525952");
  EXPECT_EQ(Frame({big}), 4194304);
  SetConfig("virtualvram", "0");
  EXPECT_EQ(Frame({big}), 4194304);
  EXPECT_EQ(Frame({big}), 4194304);
  EXPECT_EQ(TTextureTracker::Instance().GetResidentBytes(), 0);
}

// The simulated memory keeps no texture alive: one the game lets go of is
// freed, and leaves the memory at the next frame.
TEST_F(TrackerTest, ATextureLetGoIsFreedAndLeavesTheSimulatedMemory) {
  SetConfig("virtualvram", "54525952");
  std::shared_ptr<TTexture> kept = Blank(64);
  std::shared_ptr<TTexture> dropped = Blank(128);
  // The last texture drawn stays bound in the renderer: the kept one.
  EXPECT_EQ(Frame({dropped, kept}), 64 * 64 * 4 + 128 * 128 * 4);
  const std::weak_ptr<TTexture> watch = dropped;
  dropped.reset();
  EXPECT_TRUE(watch.expired());
  EXPECT_EQ(Frame({kept}), 0);
  EXPECT_EQ(TTextureTracker::Instance().GetResidentBytes(), 64 * 64 * 4);
  // Drawn again, a new texture of the same size enters as new.
  dropped = Blank(128);
  EXPECT_EQ(Frame({dropped, kept}), 128 * 128 * 4);
}

TEST_F(TrackerTest, ImagesOfOneAtlasPageCountThePageOnce) {
  SetConfig("virtualvram", "54525952");
  WritePng("art/one.png", 10, 10, 1);
  WritePng("art/two.png", 10, 10, 2);
  std::shared_ptr<TTextureAtlas> atlas = Build({"art/one.png", "art/two.png"});
  ASSERT_EQ(atlas->Data().Pages().size(), 1u);
  const int32_t pageBytes = TTextureTracker::TextureBytes(atlas->Data().Pages()[0]);
  EXPECT_EQ(pageBytes, 128 * 64 * 4);
  std::shared_ptr<TTexture> one = TTexture::Get("art/one");
  std::shared_ptr<TTexture> two = TTexture::Get("art/two");
  EXPECT_EQ(Frame({one, two, one}), pageBytes);
  EXPECT_EQ(Frame({two}), 0);
}

}  // namespace
}  // namespace RE50
