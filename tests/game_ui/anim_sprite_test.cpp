// Animated sprite windows made by screen tables, ticked on a hand-moved
// engine clock with textures the test writes: queues, follow-ups, defaults,
// failing textures, bounds and curves.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <string>
#include <thread>

#include "core/assets/asset.h"
#include "core/assets/asset_manager.h"
#include "core/assets/loader.h"
#include "core/services/manual_timer.h"
#include "game/entry/window_types.h"
#include "game/ui/anim_sprite.h"
#include "tests/ui/widget_harness.h"

namespace RE50 {
namespace {

// An animation sheet of two 20 x 10 frames registered at their centre,
// with a one-shot "main" of 2 x 50 ms.
std::string Sheet(const std::string& image) {
  return "<anim name='s'><img name='" + image +
         "' w='40' h='10'/><framelist>"
         "<frame x='0' y='0' w='20' h='10' regx='10' regy='5'/>"
         "<frame x='20' y='0' w='20' h='10' regx='10' regy='5'/></framelist>"
         "<timeline name='main' frametime='50'><keyframe frame='1'/><keyframe frame='2'/></timeline></anim>";
}

class AnimSpriteTest : public WidgetTest {
 protected:
  void BeforeEngine() override {
    WritePng(AssetsFolder() / "sheet.png", 40, 10, [](int32_t, int32_t) { return 0xffffffffu; });
    WritePng(AssetsFolder() / "still.png", 30, 12, [](int32_t, int32_t) { return 0xff808080u; });
    for (const char* name : {"a.xml", "b.xml", "c.xml", "w0.xml", "w1.xml", "w2.xml"}) {
      WriteFile(AssetsFolder() / name, Sheet("sheet.png"));
    }
    WriteFile(AssetsFolder() / "broken.xml", "<anim name='broken'><framelist><frame");
  }
  void SetUp() override {
    WidgetTest::SetUp();
    RegisterGameWindowTypes(Manager());
  }
  TAnimSprite* Build(const std::string& fields, const std::string& name = "spr") {
    Manager().RunScriptOnWindow(&Screen(),
                                ("MakeDialog{ AnimSprite{ name='" + name + "', " + fields + " } }").c_str());
    auto* sprite = CastToAnimSprite(Screen().FindChild(name.c_str()));
    EXPECT_NE(sprite, nullptr);
    return sprite;
  }
  void Tick(int count = 1) {
    for (int i = 0; i < count; ++i) {
      timer_.Advance(10);
      // What the event pass does before every event.
      GetAssetManager()->PumpLoader();
      Frame();
    }
  }
  // Ticks until the condition holds. The loader thread runs below normal
  // priority, so on a busy machine it may take seconds: the limit is only
  // there to end a test that would otherwise hang.
  bool TickUntil(const std::function<bool()>& done) {
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
      if (std::chrono::steady_clock::now() > limit) {
        return false;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
      Tick();
    }
    return true;
  }
  // Ticks until the texture the sprite waits for has come from the loader
  // thread.
  void WaitForLoads(TAnimSprite* sprite) {
    EXPECT_TRUE(TickUntil([sprite] { return !sprite->IsPending(); }));
  }
  std::string Current(TAnimSprite* sprite) { return sprite->GetCurrentAnimation().CStr(); }

  TManualTimer timer_{1000};
};

TEST_F(AnimSpriteTest, NamesQueuedInOneTickReplaceEachOtherTickByTick) {
  TAnimSprite* sprite = Build("animations={ {key='idle', texture='a.xml'}, {key='x', texture='b.xml'},"
                              " {key='y', texture='c.xml'} }");
  ASSERT_NE(sprite, nullptr);
  EXPECT_EQ(sprite->GetShownSprite(), nullptr) << "nothing shows before the first tick";
  Tick();
  EXPECT_EQ(Current(sprite), "idle");
  EXPECT_TRUE(sprite->IsPlayingDefault());
  sprite->QueueAnimation("x");
  sprite->QueueAnimation("y");
  Tick();
  EXPECT_EQ(Current(sprite), "x");
  EXPECT_FALSE(sprite->IsPlayingDefault());
  Tick();
  EXPECT_EQ(Current(sprite), "y");
  // The one-shot ends and the default comes back.
  WaitForLoads(sprite);
  Tick(20);
  EXPECT_EQ(Current(sprite), "idle");
  EXPECT_TRUE(sprite->IsPlayingDefault());
}

TEST_F(AnimSpriteTest, FollowUpsAndStillTextures) {
  TAnimSprite* sprite = Build("animations={ {key='rest', texture='a.xml'}, {key='idle', texture='b.xml', next='idle'},"
                              " {key='pose', texture='still.png', next='rest'} }");
  ASSERT_NE(sprite, nullptr);
  Tick();
  sprite->QueueAnimation("idle");
  Tick();
  WaitForLoads(sprite);
  // A self-chained animation plays on and on without the default.
  for (int i = 0; i < 5; ++i) {
    Tick(15);
    EXPECT_EQ(Current(sprite), "idle");
    EXPECT_FALSE(sprite->IsPlayingDefault());
  }
  // A still texture counts as animating: its next never comes by itself.
  sprite->QueueAnimation("pose");
  Tick(50);
  EXPECT_EQ(Current(sprite), "pose");
  EXPECT_EQ(sprite->GetRect().Width(), 30);
  // Dropping the sprite lets the follow-up start.
  sprite->DropSprite();
  Tick();
  EXPECT_EQ(Current(sprite), "rest");
}

// On a slow machine an animation's texture may still be loading when the
// next one is queued; the newer one stays when the old texture arrives.
TEST_F(AnimSpriteTest, ATextureStillLoadingDoesNotReplaceALaterAnimation) {
  struct TCase {
    const char* later;
    int32_t width;  // of the window once the old texture has come; -1: hidden
  } const cases[] = {
      {"pose", 30},  // a still texture
      {"gone", -1},  // a texture that does not exist hides the sprite
      {"rest", 20},  // an animated texture already loaded
  };
  int index = 0;
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.later);
    // A sprite and a walking texture of its own for each case, made with
    // the loader held: the sprite asks for its textures as it is made, and
    // on a busy machine the loader thread could bring "walk" at once.
    ASSERT_NE(GetAssetManager()->LoadAsset("a.xml", true, false), nullptr);
    TLoader* loader = TLoader::Get();
    ASSERT_NE(loader, nullptr);
    loader->Pause();
    const std::string walkTexture = "w" + std::to_string(index) + ".xml";
    TAnimSprite* sprite = Build("animations={ {key='rest', texture='a.xml'}, {key='walk', texture='" + walkTexture +
                                    "'}, {key='pose', texture='still.png', next='rest'},"
                                    " {key='gone', texture='nothing.png', next='rest'} }",
                                "spr" + std::to_string(index++));
    ASSERT_NE(sprite, nullptr);
    Tick();
    const std::shared_ptr<TAsset> walk = GetAssetManager()->LoadAsset(walkTexture.c_str(), false, false);
    ASSERT_NE(walk, nullptr);
    ASSERT_NE(walk->GetLoadState(), kAssetLoaded);

    // "walk" waits for its texture while the later one starts.
    sprite->QueueAnimation("walk");
    Tick();
    EXPECT_TRUE(sprite->IsPending());
    sprite->QueueAnimation(c.later);
    Tick();
    loader->Resume();
    EXPECT_TRUE(TickUntil([&walk] { return walk->GetLoadState() == kAssetLoaded; }));
    // Long enough for a one-shot of "walk" to end and start a follow-up.
    Tick(30);
    EXPECT_EQ(Current(sprite), c.later);
    EXPECT_FALSE(sprite->IsPending());
    if (c.width < 0) {
      EXPECT_FALSE(sprite->IsShown());
    } else {
      EXPECT_TRUE(sprite->IsShown());
      EXPECT_EQ(sprite->GetRect().Width(), c.width);
    }
  }
}

TEST_F(AnimSpriteTest, ANewDefaultWaitsForAOneShotButReplacesTheOldDefaultAtOnce) {
  TAnimSprite* sprite = Build("animations={ {key='normal', texture='a.xml'}, {key='hover', texture='b.xml'},"
                              " {key='wave', texture='c.xml'} }");
  ASSERT_NE(sprite, nullptr);
  Tick();
  sprite->SetDefaultAnimation("hover", true);
  Tick();
  EXPECT_EQ(Current(sprite), "hover");

  sprite->QueueAnimation("wave");
  Tick();
  WaitForLoads(sprite);
  sprite->SetDefaultAnimation("normal", true);
  Tick();
  EXPECT_EQ(Current(sprite), "wave");
  WaitForLoads(sprite);
  Tick(20);
  EXPECT_EQ(Current(sprite), "normal");
  EXPECT_TRUE(sprite->IsPlayingDefault());
}

TEST_F(AnimSpriteTest, ATextureThatFailsToLoadLetsTheSpriteGoOn) {
  TAnimSprite* sprite = Build("animations={ {key='idle', texture='a.xml'}, {key='bad', texture='broken.xml'} }");
  ASSERT_NE(sprite, nullptr);
  Tick();
  sprite->QueueAnimation("bad");
  Tick();
  // The loader thread reports the failure in its own time.
  WaitForLoads(sprite);
  Tick(20);
  EXPECT_EQ(Current(sprite), "idle");
  const auto log = Log();
  EXPECT_EQ(std::count_if(log.begin(), log.end(),
                          [](const std::string& line) {
                            return line.find("texture broken.xml failed to load") != std::string::npos;
                          }),
            1);
  // Asked again, the known failure neither waits nor logs again.
  sprite->QueueAnimation("bad");
  Tick(3);
  EXPECT_FALSE(sprite->IsPending());
}

TEST_F(AnimSpriteTest, TheWindowCoversTheTurnedAndScaledSprite) {
  TAnimSprite* sprite = Build("x=100, y=50, animations={ {key='idle', texture='a.xml'} }");
  ASSERT_NE(sprite, nullptr);
  Tick();
  EXPECT_EQ(sprite->GetRect(), TRect(90, 45, 110, 55));
  sprite->SetRotation(3.1415927f / 4);
  sprite->SetScale(2.0f);
  Tick();
  // Corners (+-10, +-5) turned by 45 degrees and doubled: |x|, |y| up to
  // (10 + 5) * sqrt(2) = 21.2, truncated towards zero.
  EXPECT_EQ(sprite->GetRect().Width(), 42);
  EXPECT_EQ(sprite->GetRect().Height(), 42);
  // The sprite's origin stays at the style offset.
  EXPECT_EQ(sprite->GetRect().left + 21, 100);
  EXPECT_EQ(sprite->GetRect().top + 21, 50);
}

TEST_F(AnimSpriteTest, CurvesMoveFadeAndZoomTheSprite) {
  // A still texture: a restarting animation would put the sprite back at
  // its entry's place.
  TAnimSprite* sprite = Build("animations={ {key='idle', texture='still.png'} }");
  ASSERT_NE(sprite, nullptr);
  Tick();
  sprite->StartMove(0, 0, 100, 40, 100);
  sprite->StartFade(1.0f, 0.0f, 100);
  sprite->StartZoom(1.0f, 3.0f, 100);
  Tick(5);
  EXPECT_EQ(sprite->GetSpritePosition().x, 50);
  EXPECT_EQ(sprite->GetSpritePosition().y, 20);
  Tick(6);
  EXPECT_EQ(sprite->GetSpritePosition().x, 100);
  EXPECT_EQ(sprite->GetSpritePosition().y, 40);
  EXPECT_EQ(sprite->GetAlpha(), 0.0f);
  EXPECT_EQ(sprite->GetScale(), 3.0f);
}

TEST_F(AnimSpriteTest, CastsAndUnknownTextures) {
  TAnimSprite* sprite = Build("animations={ {key='idle', texture='nothing.png'} }");
  ASSERT_NE(sprite, nullptr);
  EXPECT_EQ(CastToAnimSprite(&Screen()), nullptr);
  EXPECT_EQ(CastToAnimSprite(nullptr), nullptr);
  Tick();
  EXPECT_FALSE(sprite->IsShown());
  EXPECT_EQ(sprite->GetFlags() & kVisible, 0u);
}

}  // namespace
}  // namespace RE50
